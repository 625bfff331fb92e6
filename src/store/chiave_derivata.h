#pragma once

// Internal to the store: the key of an existing file, derived from its password
// the way SQLCipher derives it (PBKDF2-HMAC-SHA1, 64,000 iterations, the salt in
// the file's first 16 bytes, 32 bytes), in a fraction of the engine's own time.
// The engine is then given the key itself, so the file, its format and the
// work an attacker has to do for each guess stay what they were. The key opens
// the file without any derivation: it is never kept beyond the open that uses it.

#include "store/memoria_riservata.h"

#include <QByteArray>
#include <QByteArrayView>

namespace Store::detail {

inline constexpr int lunghezzaSale = 16;
inline constexpr unsigned iterazioniChiave = 64'000;
inline constexpr int lunghezzaChiave = 32;

// The raw key for `password` (its UTF-8 bytes) and `sale`, in the form the
// engine's key call takes it: "x'" followed by 64 hex digits and "'". `chiave`
// is overwritten.
void chiaveGrezza(QByteArrayView password, QByteArrayView sale, ByteRiservati& chiave);

// PBKDF2-HMAC-SHA1 of `password` and `sale` with the engine's iterations into `derivata`, which
// holds lunghezzaChiave bytes already. One file per backend, picked by CMake: nettle here, the
// engine's own OpenSSL on Windows, where no nettle is built.
void pbkdf2(QByteArrayView password, QByteArrayView sale, ByteRiservati& derivata);

} // namespace Store::detail
