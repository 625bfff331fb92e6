#pragma once

#include "base/orologio.h"
#include "generale/interfaccia.h"
#include "generale/passata_di_aggiornamento.h"
#include "store/errori.h"

#include <QDate>
#include <QString>

// Module Generale: the program's entry (Main, which is also the refresh pass
// that every change calls) and the shared handles of passata_di_aggiornamento.h.
namespace Generale {

// What the program learns when it starts.
struct Contesto {
    QString cartella; // the program's folder, where Vildaro.dat lives
    QString comando; // the arguments, joined by single blanks
    bool istanzaPrecedente = false; // another instance held the lock at start
    Base::Orologio orologio = Base::dataDiSistema; // the program's one clock
};

void impostaContesto(const Contesto& contesto);
const Contesto& contesto();

// Reads the clock. Each refresh pass reads it once and hands the day down; so does a save.
QDate oggi();

// The windows and message boxes that Main and Esci use; set once before the first Main.
void impostaInterfaccia(Interfaccia* interfaccia);
Interfaccia& interfaccia();

// The start's first open of the database, begun on a thread of its own so that the key's
// derivation runs while the windows are built: reads the password (here, since the secret
// store answers through this thread) and starts the open. The next Main waits for it and takes
// its connection, or raises from its open what the open met. Does nothing when another
// instance was running. With `soloDalFileChiave` it starts only when the password is in the key
// file beside the database, which needs no Qt application yet (the secret store does): the
// program then begins the derivation before Qt loads its platform, and a later call does
// nothing, or everything when this one did nothing.
void preparaApertura(bool soloDalFileChiave = false);

// Whether the start's open, and the pass its thread made after it, have already ended on a
// table that was empty, and the command line is empty: the next Main will ask for no window.
// False while they are still running: the caller then prepares the window, as before.
bool avvioSenzaFinestra();

// One refresh pass and, on the first run only, the command line. A store
// failure leaves as ErroreDiArchivio; the caller decides whether it ends the program.
void Main();

// Releases the handles, hides every window and ends the program with `codice`
// at once, also from inside a modal dialog.
void Esci(int codice = 0);
bool terminato();
int codiceUscita();

// A failure with no cover of its own: the message on standard error and in a
// critical box titled "Vildaro", then the end with a non-zero status.
void terminaPerErrore(const Store::ErroreDiArchivio& errore);

// Back to the state before the first run: no window, no handles, the command
// line not yet read, the program not ended. The program starts only once; the tests run many
// starts.
void ricomincia();

} // namespace Generale
