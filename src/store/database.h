#pragma once

#include "store/errori.h"
#include "store/recordset.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <memory>
#include <optional>

namespace Store {

namespace detail {
struct Connessione;
struct TracciaRighe;
} // namespace detail

// What the caller knows of a query's order. The program's two views are sorted on the day count
// alone (their text ends with " ORDER BY Differenza ASC;"), which the store sorts itself rather
// than through the engine's sorter; any other query is sorted as its text says.
enum class TipoVista { qualsiasi, perDifferenza };

// An open database. A copyable handle: copies share the connection, and the
// connection stays open while any handle or any cursor opened on it is held,
// so a cursor kept from an earlier refresh pass stays usable after the handle
// it came from has been replaced. A default-constructed handle is "Nothing":
// every operation on it raises ErroreDiArchivio.
class Database {
public:
    Database() = default;

    bool aperto() const noexcept { return m_connessione != nullptr; }

    // A table name gives a cursor over every row of that table, through which
    // rows are changed, added and deleted; a text that starts with SELECT is
    // run exactly as given and gives a read-only cursor over its result rows in
    // the query's order. A query passed as TipoVista::perDifferenza that does not end with that
    // order is a mistake of the program.
    Recordset OpenRecordset(const QString& sorgente, TipoVista tipo = TipoVista::qualsiasi) const;

    // Runs an action query (UPDATE, DELETE) exactly as written, with
    // `parametri` bound to ?1, ?2, ... in order (whole numbers, texts, nulls),
    // and returns how many rows it changed. Besides the engine's own functions
    // the SQL knows giorniMancanti(data, giorno), the days from the Julian day
    // `giorno` to the date a cursor reads in the field Data (NULL where it
    // reads none), and interoDi(valore), a value as a cursor reads it as a
    // whole number. Outside a transaction a change goes into the main file at
    // once, as a cursor's write does. Open cursors keep the rows they have read.
    int Execute(const QString& sql, const QVariantList& parametri = {}) const;

    // A moment of a table's rows as this connection sees them, for righeCambiateDa. Holding one
    // costs a little at every row the connection writes to that table.
    class Segno {
    private:
        friend class Database;
        std::weak_ptr<detail::Connessione> m_connessione;
        std::shared_ptr<detail::TracciaRighe> m_traccia;
    };
    Segno segna(const QString& tabella) const;
    // The keys of the rows of the table that changed since `segno` (each once, in order; a row
    // deleted since among them): every other row is as it was then. nullopt when that cannot be
    // told: the mark is none or another connection's, another program wrote to the file, the
    // schema changed, a transaction rolled back, or too many rows changed to follow them.
    std::optional<QList<qint64>> righeCambiateDa(const Segno& segno) const;

    // Releases this handle. The file closes when the last cursor on it is
    // released too; closing the last connection checkpoints the WAL and removes
    // the -wal file.
    void Close();

    // When the open that made this connection folded a log left by an interrupted run into the
    // file: the notice for the user (what happened, where the copies are, how to go back), given
    // once; empty otherwise and afterwards.
    QString prendiAvvisoDiRecupero() const;

    // Writes a copy of the database to `destinazione`, a name where nothing is yet, through the
    // engine's online backup: one consistent state of the file even while another program
    // writes it, encrypted with the same `password` (the one this database was opened with)
    // and keeping the file's salt. The copy is built beside the destination, opened and checked
    // whole before it takes its place, and made its owner's only. Refuses an existing file and
    // a link at `destinazione` (ErroreDiArchivio), leaving them as they were.
    void copiaIn(const QString& destinazione, const QString& password) const;

    // One transaction around many writes: the cost of a durable commit is paid
    // once, and a crash in the middle leaves every row as before.
    void BeginTrans() const;
    void CommitTrans() const;
    void Rollback() const;

private:
    friend Database OpenDatabase(const QString&, bool, bool, const QString&);
    explicit Database(std::shared_ptr<detail::Connessione> c);
    detail::Connessione& connessione() const;

    std::shared_ptr<detail::Connessione> m_connessione;
};

// Opens an existing database file; never creates one. `connect` is ";PWD="
// followed by the password: everything after the marker is the password, which
// may itself hold ";", "=", blanks and accented letters. A missing file, an empty
// file, a file that is not an encrypted database of this program, a wrong or
// missing password, a file this process may not write (even with `readOnly`)
// or a locked file raise ErroreDiArchivio naming the file and the cause, and leave
// the file untouched.
Database OpenDatabase(
    const QString& percorso, bool exclusive, bool readOnly, const QString& connect);
// The same for a connect string made for this open alone (stringaDiConnessione(password)): its
// copy of the password is wiped once the open is over.
Database OpenDatabase(const QString& percorso, bool exclusive, bool readOnly, QString&& connect);

// A recovery notice that a program without a window (VildaroDb) gave, left beside the database
// at `percorsoDb` so that the program's next window says it too: ".Vildaro-avviso-di-recupero",
// its owner's only, written whole or not at all. Best effort: the tool has said it already.
void lasciaAvvisoDiRecupero(const QString& percorsoDb, const QString& avviso);

// The notice left beside `percorsoDb`, once: the file goes as it is read. Empty when there is
// none, or when what stands there is not this user's own small regular file.
QString prendiAvvisoLasciato(const QString& percorsoDb);

// How long an open, a read or a write waits for another program's lock on the file before it
// reports the file as locked: 3 seconds, long enough for another program's short transaction to
// end. The program keeps it; the tests shorten it, set before the opens it is meant for.
void impostaAttesaFileBloccato(std::chrono::milliseconds attesa);

// Commits on conferma(); rolls back if destroyed before, e.g. by an exception.
class Transazione {
public:
    explicit Transazione(const Database& db);
    ~Transazione();
    void conferma();
    Transazione(const Transazione&) = delete;
    Transazione& operator=(const Transazione&) = delete;

private:
    const Database& m_db;
    bool m_aperta = true;
};

} // namespace Store
