#pragma once

#include <QString>
#include <QStringList>

class frmMain;

namespace Os {
class File;
}

namespace Avvio {

// The lock that marks a running instance: a kernel lock on ".Vildaro.lock" in the program's
// folder, which is the database's, so that every start on one database meets it whatever its
// environment (a session's runtime folder, a login shell, cron). The system drops it when the
// process ends, however it ends: no lock is ever stale.
QString percorsoBlocco(const QString& cartellaProgramma);

// Takes the lock if no other process holds it. A lock that cannot be taken at all (its name is a
// link, a folder, a file of another user, or no file can be made there) says nothing about
// another instance, so it is no free lock either: `rifiuto` then receives the message that
// refuses the start. The lock lives as long as `blocco`.
enum class EsitoBlocco { Preso, Occupato, Impossibile };
EsitoBlocco prendiBlocco(
    const QString& cartellaProgramma, Os::File& blocco, QString* rifiuto = nullptr);

// The folder of the running executable, from every byte of the path the system gives for it;
// empty when the system does not say or when no text names exactly that folder.
QString cartellaDelProgramma();
// The message for that case.
QString rifiutoCartellaSenzaNome();

// Why the program must not start from `cartella`, or nothing: a folder that another user may
// write, or that is not this user's, lets that user plant the lock, the database or its
// companions. The database beside the program must be the user's own.
QString rifiutoCartella(const QString& cartellaProgramma);

// A start refused before anything else: the message on standard error and in a critical box
// titled "Vildaro", then the end. Returns the exit status.
int rifiutaAvvio(const QString& messaggio);

// The program from the first pass to the end of its event loop, for an
// application object that exists already: Italian standard buttons, the fonts,
// the context, Main, and either the event loop or the end. Returns the exit
// status. A failure of the first pass is reported (standard error and a
// critical box titled "Vildaro") and ends with a non-zero status before any
// window is shown.
int esegui(const QString& cartellaProgramma, const QStringList& argomenti, bool istanzaPrecedente);

// Before the application object: begins the database's open as esegui would, when the password
// is in the key file beside it (nothing else is read without an application); esegui then
// takes it over.
void preparaAperturaDalFileChiave(
    const QString& cartellaProgramma, const QStringList& argomenti, bool istanzaPrecedente);

// The program's arguments after its name, as the system passed them.
QStringList argomentiDelProgramma(int argc, const char* const* argv);

// Qt's own Italian for the standard buttons ("Sì", "No", "OK").
void caricaTraduzioni();

// Hands module Generale the program's windows (frmMain, the message boxes). esegui does it;
// a test that runs Main by itself calls it first.
void collega();

// The main window once a pass has created it.
frmMain* finestraSeEsiste();

} // namespace Avvio
