#pragma once

#include "generale/passata_di_aggiornamento.h"
#include "store/database.h"
#include "store/recordset.h"

#include <QDate>
#include <QString>

#include <atomic>
#include <exception>
#include <optional>
#include <thread>

namespace Generale {

// The start's pass, made on the open's thread right after the open, exactly as Main would make
// it on the day `giorno`: every row, the due view. Main takes over its handles when it asks for
// the same pass. A pass that failed is taken over as well: Main holds the handles it had
// assigned and raises what it met, as its own pass would have (and a file locked by another
// program is not waited for twice).
struct PassoPreparato {
    QDate giorno;
    Store::Database db;
    Store::Recordset impegni;
    Store::Recordset config;
    Store::Recordset vista;
    std::optional<bool> abilitaMostraTutti;
    // Whether the table had rows when it was opened, before the pass purged any: what Main
    // asks of the table cursor before its own pass.
    bool conRighe = false;
    std::exception_ptr errore;
    bool fatto = false;

    Maniglie maniglie() { return { db, impegni, config, vista }; }
};

// The first open of the file, on a thread of its own: the key's derivation is most of the
// open, and it needs nothing of what the main thread builds meanwhile. The connection it makes
// is the one the first pass's own open then finds and takes; once the file is open the same
// thread makes the start's pass too.
class AperturaPreparata {
public:
    // Starts the open of `percorso` with the connect string `connessione`, then the pass on
    // the day `giorno`.
    AperturaPreparata(const QString& percorso, QString connessione, const QDate& giorno);
    // An open that could not even start (its password could not be read): attendi raises
    // `errore`, as the open would have.
    explicit AperturaPreparata(std::exception_ptr errore);
    ~AperturaPreparata();
    AperturaPreparata(const AperturaPreparata&) = delete;
    AperturaPreparata& operator=(const AperturaPreparata&) = delete;

    // Whether the open and its pass have already ended on a table that was empty. False while
    // they are still running.
    bool finitaSenzaRighe() const;

    // Waits for the thread, and raises what the open met there, as the pass's own open would
    // have. This object's handle keeps the connection until the pass holds it.
    void attendi();

    // The pass made on `giorno`, once attendi has returned; null when none was made that day.
    PassoPreparato* passoDel(const QDate& giorno);

    // Lets the open's own handle go: from here the pass's handles hold the connection.
    void chiudi();

private:
    std::thread m_filo;
    Store::Database m_db;
    std::exception_ptr m_errore;
    PassoPreparato m_passo;
    // Set last by the thread: what it made may then be read without joining it.
    std::atomic<bool> m_finita = false;
};

} // namespace Generale
