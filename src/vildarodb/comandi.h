#pragma once

#include <QString>

// The commands of the installation tool. Each returns the exit status: 0 when
// done, 1 when refused, with the reason on standard error. Only create and
// mostraChiave print the password, as the recovery key, on standard output.
namespace VildaroDb {

// Makes a new database in `cartella` with a new random password, stores the
// password setting and says where each went. Refuses when the folder already
// holds a database, which it leaves untouched, and, unless
// `sostituisciPassword`, when a password setting for it exists already: a
// database moved away or a backup would no longer open. What an interrupted
// run left (its half-made files, and a setting that only its own leftover
// database opens) is cleaned up first.
int crea(const QString& cartella, bool sostituisciPassword = false);

// Hands the existing database in `cartella` over to this installation: reads
// its password from the first line of standard input, checks that it opens
// the file and only then stores it as the setting.
int impostaPassword(const QString& cartella);

// Opens the database with the stored setting as the program does and reports
// the number of appointments and the settings row.
int controlla(const QString& cartella);

// As controlla, but prints the number of appointments alone, for scripts.
int conta(const QString& cartella);

// Shows the recovery key of the database in `cartella` (its password, in groups) once the
// stored setting has opened the file.
int mostraChiave(const QString& cartella);

// Writes a copy of the database in `cartella` to `file`, through the engine's online backup,
// while the program may be running; refuses an existing file or a link there.
int copiaDiSicurezza(const QString& cartella, const QString& file);

// One message on stdout or stderr, as UTF-8 whatever the locale; in a Windows console as the
// console's own text, so that « » and accents show in cmd.
void scrivi(bool errore, const QString& testo);

} // namespace VildaroDb
