#include "store/connessione.h"

#include "base/sistema_qt.h"
#include "base/virgolette.h"
#include "store/aggiornamento_schema.h"
#include "store/chiave_derivata.h"
#include "store/copia_di_recupero.h"
#include "store/database.h"
#include "store/funzioni_sql.h"
#include "store/memoria_riservata.h"

#include "os/compagni_del_motore.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string_view>

namespace Store::detail {

// The cause of an engine failure on `db`: a full disk is named as such, with the folder whose
// disk it is, whatever code the engine gave it (a log or index that cannot grow is a plain I/O
// error to the engine).
QString causaSu(sqlite3* db, int rc, const QString& percorso)
{
    const int primario = rc & 0xff;
    if (primario == SQLITE_FULL
        || (db && primario == SQLITE_IOERR && Os::discoPieno(sqlite3_system_errno(db))))
        return QStringLiteral("il disco della cartella %1 è pieno: liberare spazio e riprovare")
            .arg(Base::virgolette(QFileInfo(percorso).absolutePath()));
    return causa(rc);
}

// The file's first bytes: in an encrypted file the salt of its key, in a plain SQLite file its
// header. Read through the engine's own descriptor: on POSIX, closing any other descriptor of the
// file would drop every lock this process holds on it, and another program would then take the
// file for unused. Empty when they cannot be read.
QByteArray inizioDelFile(sqlite3* db)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return {};
    QByteArray letti(lunghezzaSale, '\0');
    return file->pMethods->xRead(file, letti.data(), int(letti.size()), 0) == SQLITE_OK
        ? letti
        : QByteArray();
}

namespace {

// Long enough for another program's short transaction to end, short enough
// that a file held for good is reported rather than waited on for ever.
constexpr int attesaPredefinitaMs = 3000;

// Read by the thread that opens a connection; set once, before, by whoever shortens it.
std::atomic<int> g_attesaFileBloccatoMs { attesaPredefinitaMs };

int attesaFileBloccatoMs()
{
    return g_attesaFileBloccatoMs.load(std::memory_order_relaxed);
}

// The smallest page the engine knows: every database file holds at least one.
constexpr qint64 dimensioneMinima = 512;

[[noreturn]] void rifiuta(const QString& percorso, const QString& motivo)
{
    throw ErroreDiArchivio(QStringLiteral("Impossibile aprire il database %1: %2.")
                               .arg(Base::virgolette(percorso), motivo));
}

struct Identita {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
};

// Deriving the key is most of an open (bench_store's apertura_store derives it at every
// round; bench_refresh_pass's passo finds the connection held), and every refresh pass opens
// the database again. While any handle or cursor still holds a connection to
// the same file (same device and inode, same flags, same password) a new
// open reuses it: the file is still read afresh by every cursor, since each
// statement starts its own read transaction. Only a hash of the password is
// kept, never the password.
struct VoceCache {
    std::weak_ptr<Connessione> connessione;
    Identita identita;
};

QHash<QByteArray, VoceCache>& cache()
{
    static QHash<QByteArray, VoceCache> voci;
    return voci;
}

QByteArray chiaveCache(
    const QString& canonico, bool exclusive, bool readOnly, const QString& password)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(canonico.toUtf8());
    h.addData(QByteArray(1, '\0'));
    h.addData(QByteArray(1, exclusive ? 'x' : 's'));
    h.addData(QByteArray(1, readOnly ? 'r' : 'w'));
    const ByteRiservati chiave(password.toUtf8());
    h.addData(chiave.dati());
    return h.result();
}

// Whether the file starts with the header of a plain, unencrypted SQLite file.
bool inizioInChiaro(const QByteArray& inizio)
{
    static constexpr char intestazione[] = "SQLite format 3";
    static_assert(sizeof intestazione == lunghezzaSale);
    return inizio == QByteArrayView(intestazione, sizeof intestazione);
}

// The names the engine gives the files it keeps beside the database.
constexpr const char* suffissiCompagni[] = { "-wal", "-shm", "-journal" };

bool eUnCompagno(const char* percorso)
{
    const std::string_view nome(percorso);
    for (const char* suffisso : suffissiCompagni)
        if (nome.ends_with(suffisso))
            return true;
    return false;
}

// The engine writes into its companion files as whoever runs the program: a
// companion planted as a link would have it write through the link into any
// file, and one of another user's holds what that user put there. The main
// file may be a link (a synced folder); its companions never.
void verificaCompagni(const QString& percorso)
{
    for (const char* suffisso : suffissiCompagni) {
        const QString compagno = percorso + QLatin1String(suffisso);
        const Os::Voce st = Os::voce(Base::percorsoOs(compagno));
        if (st.tipo == Os::Tipo::Assente)
            continue;
        if (st.tipo == Os::Tipo::Collegamento)
            rifiuta(percorso,
                QStringLiteral("accanto al database il file %1 è un collegamento simbolico: "
                               "toglierlo")
                    .arg(Base::virgolette(compagno)));
        if (st.tipo != Os::Tipo::File)
            rifiuta(percorso,
                QStringLiteral("accanto al database %1 non è un file: toglierlo")
                    .arg(Base::virgolette(compagno)));
        if (!st.mia)
            rifiuta(percorso,
                QStringLiteral("accanto al database il file %1 appartiene a un altro utente: "
                               "toglierlo")
                    .arg(Base::virgolette(compagno)));
    }
}

// Returns the file itself, a link resolved: the engine keeps its companions beside the file a
// link leads to, so every check and copy looks there.
QString verificaFile(const QString& percorso, Identita& identita)
{
    const Os::Voce st = Os::voceSeguita(Base::percorsoOs(percorso));
    if (st.tipo == Os::Tipo::Assente)
        rifiuta(percorso, QStringLiteral("il file non esiste"));
    if (st.tipo != Os::Tipo::File)
        rifiuta(percorso, QStringLiteral("non è un file"));
    if (st.dimensione == 0)
        rifiuta(percorso, QStringLiteral("il file è vuoto (0 byte)"));
    // The engine reads a file shorter than its smallest page as an empty
    // database and would open it without complaint.
    if (st.dimensione < dimensioneMinima)
        rifiuta(percorso,
            QStringLiteral("il file non è un database di Vildaro (%1 byte)")
                .arg(qint64(st.dimensione)));
    // An encrypted file is a whole number of pages.
    if (st.dimensione % dimensioneMinima != 0)
        rifiuta(percorso,
            QStringLiteral("il file non è un database di Vildaro (%1 byte, non un numero intero "
                           "di pagine)")
                .arg(qint64(st.dimensione)));
    const QString reale = QFileInfo(percorso).canonicalFilePath();
    if (reale.isEmpty())
        rifiuta(percorso, QStringLiteral("il file non esiste"));
    // The engine makes its -wal and -shm companions beside the file, and
    // removes the log when it closes the file.
    const QString cartella = QFileInfo(reale).absolutePath();
    if (!Os::puoCreareIn(Base::percorsoOs(cartella)))
        rifiuta(percorso,
            QStringLiteral("nella cartella %1 non si può scrivere, e il programma deve poter "
                           "creare accanto al database i file %2 e %3")
                .arg(Base::virgolette(cartella),
                    Base::virgolette(QFileInfo(reale).fileName() + QStringLiteral("-wal")),
                    Base::virgolette(QFileInfo(reale).fileName() + QStringLiteral("-shm"))));
    // Even reading a WAL database needs write access to its -shm companion.
    // On a file this process may not write, the engine would make both
    // companions read-only like the file and keep them: that open would
    // work, and every later one fail, even once the file is writable again.
    if (!Os::puoScrivere(Base::percorsoOs(percorso)))
        rifiuta(percorso, QStringLiteral("il file è di sola lettura"));
    identita.dev = st.volume;
    identita.ino = st.indice;
    verificaCompagni(reale);
    return reale;
}

ConnessionePtr nuovaConnessione(const QString& percorso, const QString& reale, bool exclusive,
    bool readOnly, const QString& password)
{
    auto c = std::make_shared<Connessione>();
    c->percorso = percorso;
    // Never SQLITE_OPEN_CREATE: the program only opens the file that the
    // installation made. NOMUTEX: a connection is only ever used by one
    // thread at a time (the start opens it on a thread of its own and hands it over once the
    // open has ended), so the engine's own per-call locking buys nothing.
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    Os::proteggiCompagniDelMotore(&eUnCompagno);
    int rc = sqlite3_open_v2(
        Base::percorsoPerIlMotore(reale).constData(), &c->db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        rifiuta(percorso, causaSu(c->db, rc, reale));
    // What the program can tell from the bytes alone: an encrypted file shows nothing readable,
    // where a plain SQLite file starts with its header in clear.
    const QByteArray sale = inizioDelFile(c->db);
    if (inizioInChiaro(sale))
        rifiuta(percorso,
            QStringLiteral("il file è un database SQLite non cifrato, non un database di "
                           "Vildaro (che è cifrato)"));

    // The key is derived here, from the salt the file holds, and handed to
    // the engine as it is: the engine's own derivation gives the same key,
    // at several times the cost.
    if (sale.isEmpty())
        rifiuta(percorso, causa(SQLITE_CANTOPEN));
    ByteRiservati chiave;
    {
        const ByteRiservati testo(password.toUtf8());
        chiaveGrezza(testo.dati(), sale, chiave);
    }
    rc = sqlite3_key(c->db, chiave.constData(), chiave.size());
    if (rc != SQLITE_OK)
        rifiuta(percorso, causaSu(c->db, rc, reale));
    sqlite3_busy_timeout(c->db, attesaFileBloccatoMs());

    // A wrong key only shows at the first read of the file.
    rc = sqlite3_exec(c->db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        rifiuta(percorso, causaSu(c->db, rc, reale));

    // synchronous FULL: a commit is durable when it returns. The page cache: every pass reads
    // the table's keys and the view's, two walks over every page; pages that stay in memory
    // are not decrypted a second time. 8 MB holds a file of 100,000 appointments whole, so a
    // save and the start's pass at that size decrypt each page once; past that size the cache,
    // not the file, sets the memory. A larger cache buys no speed at 100,000 rows and grows the
    // program's memory with the file; a smaller one makes the pass decrypt pages twice
    // (bench_refresh_pass: salvataggio and avvio_store for the time, its peak resident sizes at
    // the window shown and at "/edit" for the memory, at 100,000 and 1,000,000 rows). The
    // engine takes the memory only as pages are read.
    // The log stays in place between commits (riportaNelFile); one that a large pass made
    // longer than 4 MB is cut back to that at the next commit.
    const char* impostazioni = exclusive
        ? "PRAGMA synchronous = FULL; PRAGMA cache_size = -8192; "
          "PRAGMA journal_size_limit = 4194304; PRAGMA locking_mode = EXCLUSIVE;"
        : "PRAGMA synchronous = FULL; PRAGMA cache_size = -8192; "
          "PRAGMA journal_size_limit = 4194304;";
    rc = sqlite3_exec(c->db, impostazioni, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = registraFunzioni(c->db);
    if (rc != SQLITE_OK)
        rifiuta(percorso, causaSu(c->db, rc, reale));
    return c;
}

// After a log was folded in: the result must be a sound database.
void verificaRecupero(const Connessione& c)
{
    Istruzione st(c, QStringLiteral("PRAGMA quick_check;"));
    const int rc = sqlite3_step(st.maniglia());
    if (rc != SQLITE_ROW)
        rifiuta(c.percorso, causaSu(c.db, rc, c.percorso));
    const char* esito = reinterpret_cast<const char*>(sqlite3_column_text(st.maniglia(), 0));
    if (!esito || std::strcmp(esito, "ok") != 0)
        rifiuta(c.percorso, causa(SQLITE_CORRUPT));
}

// A hot journal means the file was in rollback mode when its writer stopped: rolled back, it
// goes back to the write-ahead log the program keeps every commit in the main file with.
void tornaAlRegistro(const Connessione& c)
{
    Istruzione st(c, QStringLiteral("PRAGMA journal_mode;"));
    const bool inWal = sqlite3_step(st.maniglia()) == SQLITE_ROW
        && QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(st.maniglia(), 0)))
            == QByteArrayView("wal");
    st = Istruzione();
    if (!inWal)
        esegui(c, "PRAGMA journal_mode = WAL;");
}

} // namespace

Connessione::~Connessione()
{
    if (db) {
        // The last connection to a WAL database checkpoints it and removes the
        // -wal file as it closes.
        sqlite3_close_v2(db);
    }
}

ConnessionePtr apri(const QString& percorso, bool exclusive, bool readOnly, const QString& password)
{
    if (password.isEmpty())
        rifiuta(percorso,
            QStringLiteral("manca la password del database (impostazione "
                           "dell'installazione)"));
    Identita identita;
    const QString reale = verificaFile(percorso, identita);
    const QByteArray chiave = chiaveCache(reale, exclusive, readOnly, password);
    auto& voci = cache();
    const auto trovata = voci.constFind(chiave);
    if (trovata != voci.cend()) {
        if (auto viva = trovata->connessione.lock();
            viva && trovata->identita.dev == identita.dev && trovata->identita.ino == identita.ino)
            return viva;
    }

    // Drop entries whose connections have all been released. A file that this process holds
    // open already (with other flags) has a live log, not a leftover one; and looking at its
    // companions through descriptors of their own would drop this process's locks on them.
    bool apertoQui = false;
    for (auto it = voci.begin(); it != voci.end();) {
        if (it->connessione.expired()) {
            it = voci.erase(it);
            continue;
        }
        apertoQui
            = apertoQui || (it->identita.dev == identita.dev && it->identita.ino == identita.ino);
        ++it;
    }

    // A log that an earlier run left is folded into the main file at the
    // first read: the pair is copied before, and put back if the result is
    // not a sound database.
    const std::optional<CopiaDiRecupero> copia
        = readOnly || apertoQui ? std::nullopt : copiaSeDaRecuperare(reale);
    ConnessionePtr c;
    try {
        c = nuovaConnessione(percorso, reale, exclusive, readOnly, password);
        if (copia) {
            verificaRecupero(*c);
            tornaAlRegistro(*c);
            c->avvisoDiRecupero = avvisoDiRecupero(*copia, percorso);
        }
        if (!readOnly)
            aggiornaSchema(*c);
    } catch (const ErroreDiArchivio& e) {
        if (!copia)
            throw;
        c.reset(); // the engine closes the file before its bytes go back
        rimetti(*copia, reale);
        throw ErroreDiArchivio(e.messaggio() + u' ' + doveSonoLeCopie(*copia, reale));
    }
    voci.insert(chiave, VoceCache { c, identita });
    return c;
}

QString causa(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("la password non è corretta oppure il file non è un database "
                              "di Vildaro");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("il file è bloccato da un altro programma");
    case SQLITE_READONLY:
        return QStringLiteral("il file è di sola lettura");
    case SQLITE_CANTOPEN:
        return QStringLiteral("il file non può essere aperto");
    case SQLITE_PERM:
        return QStringLiteral("accesso al file negato");
    case SQLITE_CORRUPT:
        return QStringLiteral("il file è danneggiato");
    case SQLITE_FULL:
        return QStringLiteral("il disco è pieno");
    case SQLITE_IOERR:
        return QStringLiteral("errore di lettura o scrittura del file");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("un vincolo del database non è rispettato");
    case SQLITE_MISMATCH:
        return QStringLiteral("un valore non è del tipo del campo");
    default:
        return QString::fromUtf8(sqlite3_errstr(rc));
    }
}

void fallisci(const Connessione& c, int rc)
{
    QString motivo = causaSu(c.db, rc, c.percorso);
    const char* messaggioMotore = c.db ? sqlite3_errmsg(c.db) : nullptr;
    if (messaggioMotore && *messaggioMotore)
        motivo += QStringLiteral(" (%1)").arg(QString::fromUtf8(messaggioMotore));
    fallisci(c, motivo);
}

void fallisci(const Connessione& c, const QString& motivo)
{
    throw ErroreDiArchivio(
        QStringLiteral("Errore nel database %1: %2.").arg(Base::virgolette(c.percorso), motivo));
}

QString identificatore(const QString& nome)
{
    QString q = nome;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// A checkpoint after every commit keeps every commit in the main file once the call that made
// it returns, so a lost log loses nothing saved. What else would keep the file whole:
//
//   write-ahead log, FULL, checkpoint after the pass and at exit only: one flush a save until
//       its pass, but a commit outside a pass stays in the log alone until the program ends;
//   write-ahead log, NORMAL, checkpoint after each commit: one flush fewer a save, but a
//       checkpoint that another program's reader stops leaves the commit unsynced;
//   rollback journal, FULL (DELETE, TRUNCATE or PERSIST): more flushes a save, and another
//       program's reader blocks every commit.
//
// None of them is faster by more than the disk's flushes drift under load (bench_refresh_pass:
// salvataggio; bench_store: modifica_store; every variant interleaved). A kill between a commit
// and the end of its checkpoint leaves that commit in the log with any of them.
//
// Which checkpoint: TRUNCATE empties the log after copying it, and every commit then grows it
// again from nothing; a log that changes size costs each flush of it a flush of the file
// system's own records too (perf: ext4_sync_inode_metadata). PASSIVE copies the same pages and
// syncs the file the same way, leaves the log at its size, and the next commit writes over it
// from its start: a walk over one UPDATE and a save with its pass are faster with it in the
// same benchmarks. NORMAL beside it saves nothing that shows, and would leave a commit unsynced
// whenever a reader stops the checkpoint: PASSIVE, with FULL.
void riportaNelFile(const Connessione& c)
{
    if (!sqlite3_get_autocommit(c.db))
        return; // inside a transaction: nothing is committed yet
    sqlite3_busy_timeout(c.db, 0);
    sqlite3_wal_checkpoint_v2(c.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    sqlite3_busy_timeout(c.db, attesaFileBloccatoMs());
}

void esegui(const Connessione& c, const char* sql)
{
    const int rc = sqlite3_exec(c.db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fallisci(c, rc);
}

Istruzione::Istruzione(const Connessione& c, const QString& sql)
{
    const QByteArray testo = sql.toUtf8();
    // The text ends with its NUL, as a QByteArray's always does.
    const int rc = sqlite3_prepare_v2(c.db, testo.constData(), -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        fallisci(c, rc);
    }
}

Istruzione::Istruzione(Istruzione&& altro) noexcept
    : m_stmt(std::exchange(altro.m_stmt, nullptr))
{
}

Istruzione& Istruzione::operator=(Istruzione&& altro) noexcept
{
    if (this != &altro) {
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(altro.m_stmt, nullptr);
    }
    return *this;
}

Istruzione::~Istruzione()
{
    sqlite3_finalize(m_stmt);
}

} // namespace Store::detail

namespace Store {

void impostaAttesaFileBloccato(std::chrono::milliseconds attesa)
{
    detail::g_attesaFileBloccatoMs.store(
        static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
            attesa.count(), 0, std::numeric_limits<int>::max())),
        std::memory_order_relaxed);
}

} // namespace Store
