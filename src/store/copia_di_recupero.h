#pragma once

// Internal to the store: the copy kept before the engine folds a log left by
// an earlier run into the main file. That log may not belong to the file
// beside it (a backup copied back after a crash): whatever the engine makes of
// the pair, the user keeps both as they were.

#include <QString>
#include <optional>

namespace Store::detail {

struct CopiaDiRecupero {
    QString file; // the main file as it was
    QString registro; // its -wal as it was
};

// When `percorso`-wal holds pages and no program has the file open (a run that
// ended without closing it left them), copies the file and the log beside
// them, as "Vildaro-recupero-<date>-<time>.dat" and the same name with
// "-wal", both on disk before it returns. nullopt when there is nothing to
// recover; an earlier copy of the very same pair (a start that failed on it)
// is named again rather than made twice. Raises ErroreDiArchivio, copying nothing,
// when the copies cannot be made.
std::optional<CopiaDiRecupero> copiaSeDaRecuperare(const QString& percorso);

// After a recovery that failed: the file and its log get back the bytes they
// had, and the engine's index beside them goes.
void rimetti(const CopiaDiRecupero& copia, const QString& percorso);

// The sentence for the user: where the copies are.
QString doveSonoLeCopie(const CopiaDiRecupero& copia, const QString& percorso);

} // namespace Store::detail
