#pragma once

#include <QString>
#include <QStringList>

class QLockFile;
class frmMain;

namespace Avvio {

// The lock that marks a running instance: one per program folder, in the
// user's runtime folder when it is private, otherwise ".Vildaro.lock" in the
// program's folder. A lock left by a crashed instance is taken over.
QString percorsoBlocco(const QString& cartellaProgramma);

// Takes the lock if it is free (or stale); the flag "another instance was
// already running" is the opposite of the result. A lock that cannot be made
// at all counts as free. The lock lives as long as
// `blocco`.
bool prendiBlocco(QLockFile& blocco);

// The program from the first pass to the end of its event loop, for an
// application object that exists already: Italian standard buttons, the fonts,
// the context, Main, and either the event loop or the end. Returns the exit
// status. A failure of the first pass is reported (standard error and a
// critical box titled "Vildaro") and ends with a non-zero status before any
// window is shown.
int esegui(const QString& cartellaProgramma, const QStringList& argomenti, bool istanzaPrecedente);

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
