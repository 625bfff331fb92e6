#pragma once

// Internal to the store: the copy kept before the engine folds a log left by
// an earlier run into the main file (a -wal), or rolls a hot journal back into
// it (a -journal, which the sqlcipher shell leaves in its default mode). That
// log may not belong to the file beside it (a backup copied back after a
// crash): whatever the engine makes of the pair, the user keeps both as they
// were, and is told once where they are.

#include <QString>
#include <optional>

namespace Store::detail {

struct CopiaDiRecupero {
    QString file; // the main file as it was
    QString registro; // its log as it was
    QString originale; // the log beside the main file that was copied
};

// How many pairs of copies are kept beside the database: the newest.
inline constexpr int copieTenute = 3;

// When `percorso`-journal is a hot journal, or `percorso`-wal holds a committed
// transaction, and no program has the file open (a run that ended without
// closing it left them), copies the file and the log beside them, as
// "Vildaro-recupero-<date>-<time>.dat" and the same name with the log's
// suffix, both on disk before it returns, and keeps only the newest
// `copieTenute` pairs. `percorso` is the file itself, a link already resolved.
// nullopt when there is nothing to recover; an earlier copy of the very same
// pair (a start that failed on it) is named again rather than made twice.
// Raises ErroreDiArchivio, changing nothing, when the copies cannot be made or
// would not fit on the disk.
std::optional<CopiaDiRecupero> copiaSeDaRecuperare(const QString& percorso);

// After a recovery that failed: the file and its log get back the bytes they
// had, and the engine's index beside them goes.
void rimetti(const CopiaDiRecupero& copia, const QString& percorso);

// The sentence for the user after a failed recovery: where the copies are.
QString doveSonoLeCopie(const CopiaDiRecupero& copia, const QString& percorso);

// The notice for the user after a recovery that changed the file: what
// happened, where the copies are, how to go back.
QString avvisoDiRecupero(const CopiaDiRecupero& copia, const QString& percorso);

} // namespace Store::detail
