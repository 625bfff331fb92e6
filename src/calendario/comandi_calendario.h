#pragma once

// The installation tool's export and import commands on a program folder's database, opened
// with its password setting as the program opens it.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

namespace Calendario {

// What a command says, for the tool to print: exit status 0 when done, 1 when refused.
struct Resoconto {
    int stato = 0;
    QStringList uscita; // standard output
    QStringList errori; // standard error
    QByteArray calendario; // the export, when no file was named
};

// The appointments of `cartella`'s database as iCalendar, into `file` (made owner-only when
// new; an existing file only with `sovrascrivi`, replaced whole; never through a link) or, when
// `file` is empty, into Resoconto::calendario.
Resoconto esportaCartella(const QString& cartella, const QString& file, bool sovrascrivi = false);

// Adds the events of `file` to `cartella`'s database in one transaction (none with `prova`);
// those over before `oggi` only with `anchePassati`.
Resoconto importaCartella(const QString& cartella, const QString& file, bool prova,
    const QDate& oggi, bool anchePassati = false);

} // namespace Calendario
