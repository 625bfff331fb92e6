#include "store/chiave_derivata.h"

#ifdef _WIN32
// No nettle is built for Windows; the engine's own OpenSSL derives the same key there.
#include <openssl/evp.h>
#else
#include <nettle/pbkdf2.h>
#endif

namespace Store::detail {

void chiaveGrezza(QByteArrayView password, QByteArrayView sale, ByteRiservati& chiave)
{
    // Both buffers are sized before anything is written, so no reallocation
    // leaves a copy of the key behind, and both are wiped when they go.
    ByteRiservati derivata(QByteArray(lunghezzaChiave, '\0'));
#ifdef _WIN32
    PKCS5_PBKDF2_HMAC_SHA1(password.data(), int(password.size()),
        reinterpret_cast<const unsigned char*>(sale.data()), int(sale.size()),
        int(iterazioniChiave), lunghezzaChiave,
        reinterpret_cast<unsigned char*>(derivata.dati().data()));
#else
    pbkdf2_hmac_sha1(size_t(password.size()), reinterpret_cast<const uint8_t*>(password.data()),
        iterazioniChiave, size_t(sale.size()), reinterpret_cast<const uint8_t*>(sale.data()),
        size_t(lunghezzaChiave), reinterpret_cast<uint8_t*>(derivata.dati().data()));
#endif

    static constexpr char cifre[] = "0123456789abcdef";
    QByteArray& testo = chiave.dati();
    cancella(testo);
    testo.resize(2 * lunghezzaChiave + 3);
    char* d = testo.data();
    *d++ = 'x';
    *d++ = '\'';
    for (const char byte : derivata.dati()) {
        *d++ = cifre[(static_cast<unsigned char>(byte) >> 4) & 0xf];
        *d++ = cifre[static_cast<unsigned char>(byte) & 0xf];
    }
    *d = '\'';
}

} // namespace Store::detail
