#pragma once

// The appointments as iCalendar (RFC 5545), out and in, over libical. Export gives every row of
// Impegni as one event; import reads a whole file before it writes, and writes in one
// transaction, so a refused file leaves the database as it was.

#include "calendario/lettura_ics.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

namespace Store {
class Database;
}

namespace Calendario {

// The largest file that import reads.
inline constexpr qint64 dimensioneMassima = 20 * 1024 * 1024;

struct Esportazione {
    QByteArray ics;
    int eventi = 0;
    // One line per row that could not go out whole (no date, a time that names none).
    QStringList note;
};

// Every appointment of `db` as one VEVENT; a row without a date becomes a VTODO, so that its
// text is not lost. `identità` tells this database apart from others in the events' UIDs.
Esportazione esporta(const Store::Database& db, const QString& identità);

struct Importazione {
    QStringList aggiunti;
    QStringList giàPresenti;
    QStringList passati; // events over before `oggi`, left out unless asked for
    QStringList ricorrenti; // also in aggiunti or giàPresenti
    QStringList annullati; // STATUS:CANCELLED events and occurrences passed over
    QStringList rifiutati; // each with its reason
    QStringList avvisi; // what was left out of an event that came in all the same
    QDate oggi;
};

// Reads `dati` whole and adds each event that no appointment matches (same date, times and
// description), in one transaction; with `prova` it writes nothing. `oggi` is the day from which
// a recurring event takes its next occurrence; an event that is over before it is left out,
// unless `anchePassati`. Bad input raises ErroreCalendario before anything is written.
Importazione importa(const Store::Database& db, const QByteArray& dati, const QDate& oggi,
    bool prova, bool anchePassati = false);

// The summary the tool prints.
QStringList riepilogo(const Importazione& importazione, bool prova);

} // namespace Calendario
