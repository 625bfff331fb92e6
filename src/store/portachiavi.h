#pragma once

// The system's secret store, one entry per database, behind one interface: the desktop's
// keyring through QtKeychain on Linux (portachiavi_qtkeychain.cpp), the Credential Manager on
// Windows (portachiavi_windows.cpp). The build picks one. Each call waits for its answer for a
// bounded time; the password setting (impostazione_password.cpp) decides what an answer means.

#include <QString>

namespace Store::Portachiavi {

enum class Esito {
    Fatto,
    // The store answered that it has no such entry (a locked keyring answers so too).
    NonTrovata,
    // No store answers here at all: the key file may stand in for it.
    Assente,
    // The store is locked or refused this program.
    Negato,
    // Any other failure; the message says which.
    Altro,
    // No answer within the time limit.
    TempoScaduto,
};

struct Risposta {
    Esito esito = Esito::Altro;
    // The store's own words for a failure.
    QString messaggio;
    // The password read (leggi with conDati).
    QString dati;
    // The entry holds bytes that are not UTF-8 text.
    bool nonTesto = false;
};

// Long enough for someone to type the keyring's password at an unlock prompt, bounded so that
// a prompt nobody answers does not hang the program.
inline constexpr int attesaMs = 60'000;

// `servizio` is the program's service name, `voce` the entry's key within it.
Risposta leggi(const QString& servizio, const QString& voce, bool conDati);
Risposta scrivi(const QString& servizio, const QString& voce, const QString& password);
Risposta togli(const QString& servizio, const QString& voce);

// Whether the store may hold entries that it does not show now: a Secret Service with a locked
// collection answers "not found" for what that collection holds. Also true when the store cannot
// say. Never true where every entry is always shown (the Credential Manager).
bool puoNascondereVoci();

// The store as the messages name it, in the words of its system ("il portachiavi del desktop",
// "Gestione credenziali di Windows", as Windows' own control panel calls it), with the
// prepositions Italian joins to it: "del …", "nel …".
QString nome();
QString delNome();
QString nelNome();

// One entry as the user finds it in the store's own window: the service and the entry here,
// the generic credential's name ("Vildaro:C:\…\Vildaro.dat") on Windows.
QString descriviVoce(const QString& servizio, const QString& voce);

// Whether the store needs a running QCoreApplication (its jobs run in an event loop).
bool richiedeApplicazione();

} // namespace Store::Portachiavi
