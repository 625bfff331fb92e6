#pragma once

#include "store/database.h"
#include "store/recordset.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace Generale {

// The handles every window reads and writes. Each refresh pass replaces them
// one by one as it goes, so a pass that fails half-way leaves what it had
// assigned up to that point. A replaced handle is only dropped: a view kept
// from an earlier pass keeps its connection alive and stays usable.
extern Store::Database dbImpegni;
extern Store::Recordset rsImpegni; // the whole table Impegni
extern Store::Recordset rsConfig; // the settings row
extern Store::Recordset rsVista; // the due view or the full view
extern bool ComandoLetto; // the command line has been acted on

// The four handles a pass fills, one by one: the shared ones above, or a start's own while it
// makes its first pass on a thread of its own (see preparaApertura).
struct Maniglie {
    Store::Database& db;
    Store::Recordset& impegni;
    Store::Recordset& config;
    Store::Recordset& vista;
};

// Drops every handle (the database closes once nothing holds it any more).
void rilasciaManiglie();

// Opens the database and the two tables, and puts the settings cursor on its
// first row.
void apriDatabase(const QString& percorso, const QString& password);
// The same into `m`, with the connection text already made from the password.
void apriDatabase(const Maniglie& m, const QString& percorso, const QString& connessione);

// Brings every row's Differenza up to date and purges past rows by the stored
// policy, all in one transaction; a repeating row moves to its next occurrence
// when the purge would take it as a plain row (see avanzaRipetizioni): a crash in the middle leaves
// every row as it was. Rows without a readable date get no count and are never purged. Does nothing
// on an empty table. With `soloRighe` only the rows of those keys are counted and purged: after a
// save on the day of the last pass, no other row's count can have changed.
void aggiornaConteggi(
    const QDate& oggi, const std::optional<QList<qint64>>& soloRighe = std::nullopt);
void aggiornaConteggi(const Maniglie& m, const QDate& oggi,
    const std::optional<QList<qint64>>& soloRighe = std::nullopt);

// Opens the full view or the due view. Returns whether "Mostra tutti" should
// be enabled: with the full view it keeps its state (nullopt); with the due
// view exactly when some appointments are not due.
std::optional<bool> scegliVista(bool tutti);
std::optional<bool> scegliVista(const Maniglie& m, bool tutti);

} // namespace Generale
