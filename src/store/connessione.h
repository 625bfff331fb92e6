#pragma once

// Internal to the store: the SQLCipher connection shared by a database handle
// and every cursor opened on it, and the few helpers that turn engine result
// codes into the store's one error.

#include "store/errori.h"

#include <QByteArray>
#include <QString>
#include <memory>

#include <sqlcipher/sqlite3.h>

namespace Store::detail {

class ChiaviTenute;

struct Connessione {
    sqlite3* db = nullptr;
    QString percorso; // as the caller gave it, for messages
    int transazioniAperte = 0;
    // Set when this open folded a leftover log into the file; said to the user once.
    QString avvisoDiRecupero;
    // The cursors' key lists kept for their next open (chiavi_tenute.h); made with the first.
    std::shared_ptr<ChiaviTenute> chiaviTenute;

    Connessione() = default;
    Connessione(const Connessione&) = delete;
    Connessione& operator=(const Connessione&) = delete;
    ~Connessione();
};

using ConnessionePtr = std::shared_ptr<Connessione>;

// Opens (or reuses, within this process) a keyed connection to an existing file.
ConnessionePtr apri(
    const QString& percorso, bool exclusive, bool readOnly, const QString& password);

// The cause of an engine failure on `db` for the file `percorso`: a full disk is named as such,
// with its folder, whatever code the engine gave it.
QString causaSu(sqlite3* db, int rc, const QString& percorso);

// The first 16 bytes of the main file of `db` (the salt of its key), read through the engine's
// own descriptor; empty when they cannot be read.
QByteArray inizioDelFile(sqlite3* db);

// The Italian cause for an engine result code, e.g. "il file è di sola lettura".
QString causa(int rc);

// "Errore nel database «percorso»: <cause> (<engine message>)."
[[noreturn]] void fallisci(const Connessione& c, int rc);
[[noreturn]] void fallisci(const Connessione& c, const QString& motivo);

// A name quoted for SQL text, e.g. "ID Impegni".
QString identificatore(const QString& nome);

// After a commit: the log's pages go into the main file, so that the main file
// alone holds every committed change. The log stays in place for the next
// commit to write over; one that a crash leaves then holds only what the file
// already has, which the next open knows (copiaSeDaRecuperare). Never waits on
// another program that is reading: whatever it holds stays in the log for the
// next one.
void riportaNelFile(const Connessione& c);

// Runs statements that return no rows; raises on failure.
void esegui(const Connessione& c, const char* sql);

// A prepared statement that finalizes itself.
class Istruzione {
public:
    Istruzione() = default;
    Istruzione(const Connessione& c, const QString& sql);
    Istruzione(Istruzione&& altro) noexcept;
    Istruzione& operator=(Istruzione&& altro) noexcept;
    Istruzione(const Istruzione&) = delete;
    Istruzione& operator=(const Istruzione&) = delete;
    ~Istruzione();

    sqlite3_stmt* maniglia() const noexcept { return m_stmt; }
    explicit operator bool() const noexcept { return m_stmt != nullptr; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace Store::detail
