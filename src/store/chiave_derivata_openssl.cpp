#include "store/chiave_derivata.h"

// No nettle is built for Windows; the engine's own OpenSSL derives the same key there.
#include <openssl/evp.h>

namespace Store::detail {

void pbkdf2(QByteArrayView password, QByteArrayView sale, ByteRiservati& derivata)
{
    PKCS5_PBKDF2_HMAC_SHA1(password.data(), int(password.size()),
        reinterpret_cast<const unsigned char*>(sale.data()), int(sale.size()),
        int(iterazioniChiave), lunghezzaChiave,
        reinterpret_cast<unsigned char*>(derivata.dati().data()));
}

} // namespace Store::detail
