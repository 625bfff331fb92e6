#include "store/chiave_derivata.h"

namespace Store::detail {

void chiaveGrezza(QByteArrayView password, QByteArrayView sale, ByteRiservati& chiave)
{
    // Both buffers are sized before anything is written, so no reallocation
    // leaves a copy of the key behind, and both are wiped when they go.
    ByteRiservati derivata(QByteArray(lunghezzaChiave, '\0'));
    pbkdf2(password, sale, derivata);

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
