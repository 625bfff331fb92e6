#include "store/chiave_derivata.h"

#include <nettle/hmac.h>
#include <nettle/memxor.h>

#include <cstring>
#include <string.h> // explicit_bzero
#include <system_error>
#include <thread>

namespace Store::detail {

namespace {

// One block of PBKDF2-HMAC-SHA1 (the `indice`th, counted from 1): the password's HMAC state
// in `chiaveHmac`, already set. Each digest leaves the context back at the key's own state,
// so the 64,000 rounds hash only their 20 bytes.
void partePbkdf2(const hmac_sha1_ctx& chiaveHmac, QByteArrayView sale, uint32_t indice,
    uint8_t* uscita, size_t lunghezza)
{
    hmac_sha1_ctx ctx = chiaveHmac;
    uint8_t u[SHA1_DIGEST_SIZE];
    uint8_t t[SHA1_DIGEST_SIZE];
    const uint8_t contatore[4]
        = { uint8_t(indice >> 24), uint8_t(indice >> 16), uint8_t(indice >> 8), uint8_t(indice) };
    hmac_sha1_update(&ctx, size_t(sale.size()), reinterpret_cast<const uint8_t*>(sale.data()));
    hmac_sha1_update(&ctx, sizeof contatore, contatore);
    hmac_sha1_digest(&ctx, SHA1_DIGEST_SIZE, u);
    std::memcpy(t, u, sizeof t);
    for (unsigned giro = 1; giro < iterazioniChiave; ++giro) {
        hmac_sha1_update(&ctx, sizeof u, u);
        hmac_sha1_digest(&ctx, SHA1_DIGEST_SIZE, u);
        memxor(t, u, sizeof t);
    }
    std::memcpy(uscita, t, lunghezza);
    explicit_bzero(u, sizeof u);
    explicit_bzero(t, sizeof t);
    explicit_bzero(&ctx, sizeof ctx);
}

} // namespace

void pbkdf2(QByteArrayView password, QByteArrayView sale, ByteRiservati& derivata)
{
    // The key is two blocks of SHA-1's 20 bytes, each 64,000 rounds that need nothing of the
    // other's: the second is derived on a thread of its own, which halves the wait wherever
    // a second core is free. The result is PBKDF2's, byte for byte.
    static_assert(lunghezzaChiave > SHA1_DIGEST_SIZE && lunghezzaChiave <= 2 * SHA1_DIGEST_SIZE);
    hmac_sha1_ctx chiaveHmac;
    hmac_sha1_set_key(
        &chiaveHmac, size_t(password.size()), reinterpret_cast<const uint8_t*>(password.data()));
    auto* uscita = reinterpret_cast<uint8_t*>(derivata.dati().data());
    const auto secondaParte = [&] {
        partePbkdf2(chiaveHmac, sale, 2, uscita + SHA1_DIGEST_SIZE,
            size_t(lunghezzaChiave - SHA1_DIGEST_SIZE));
    };
    std::thread secondo;
    try {
        secondo = std::thread(secondaParte);
    } catch (const std::system_error&) {
        // No thread to be had: both blocks here, one after the other.
    }
    partePbkdf2(chiaveHmac, sale, 1, uscita, SHA1_DIGEST_SIZE);
    if (secondo.joinable())
        secondo.join();
    else
        secondaParte();
    explicit_bzero(&chiaveHmac, sizeof chiaveHmac);
}

} // namespace Store::detail
