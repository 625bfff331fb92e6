#include "store/database.h"
#include "store/memoria_riservata.h"

#include <QScopeGuard>

#include "store/chiavi_tenute.h"
#include "store/connessione.h"
#include "store/schema.h"
#include "store/stato_cursore.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace Store {

namespace {

const QString marcatorePassword = QStringLiteral(";PWD=");

// The first marker wins, in any letter case: ";pwd=a;b=c" matches at 0 and mid(5) gives "a;b=c".
// Without a marker the result is a null string.
QString passwordDa(const QString& connect)
{
    // Everything after the marker is the password, whatever it holds.
    const qsizetype i = connect.indexOf(marcatorePassword, 0, Qt::CaseInsensitive);
    if (i < 0)
        return {};
    return connect.mid(i + marcatorePassword.size());
}

bool eUnaQuery(const QString& sorgente)
{
    return sorgente.trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive);
}

detail::Genere genereDi(const QString& nome, const char* tipoDichiarato)
{
    // The name is tested first, so this column is a date whatever type it declares.
    if (nome.compare(Campo::Data, Qt::CaseInsensitive) == 0)
        return detail::Genere::Data;
    // The declared type is null for an expression such as COUNT(*), which therefore falls through
    // to text. BIGINT and INTEGER both contain INT.
    if (tipoDichiarato && QByteArray(tipoDichiarato).toUpper().contains("INT"))
        return detail::Genere::Intero;
    return detail::Genere::Testo;
}

// The table's real name and the column that is the rowid alias, if any.
// Names are matched without regard to case, as the engine does.
struct TabellaTrovata {
    QString nome;
    QString chiave;
};

TabellaTrovata cercaTabella(const detail::Connessione& c, const QString& nome)
{
    detail::Istruzione st(c,
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                       "AND name = ?1 COLLATE NOCASE"));
    const QByteArray testo = nome.toUtf8();
    sqlite3_bind_text64(st.maniglia(), 1, testo.constData(), sqlite3_uint64(testo.size()),
        SQLITE_TRANSIENT, SQLITE_UTF8);
    const int rc = sqlite3_step(st.maniglia());
    if (rc == SQLITE_DONE)
        detail::fallisci(c, QStringLiteral("manca la tabella «%1»").arg(nome));
    if (rc != SQLITE_ROW)
        detail::fallisci(c, rc);
    TabellaTrovata t;
    t.nome
        = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.maniglia(), 0)));

    detail::Istruzione info(
        c, QStringLiteral("PRAGMA table_info(%1)").arg(detail::identificatore(t.nome)));
    int chiavi = 0;
    QString candidata;
    int passo;
    while ((passo = sqlite3_step(info.maniglia())) == SQLITE_ROW) {
        if (sqlite3_column_int(info.maniglia(), 5) > 0) {
            ++chiavi;
            const QByteArray tipo(
                reinterpret_cast<const char*>(sqlite3_column_text(info.maniglia(), 2)));
            if (tipo.toUpper() == "INTEGER")
                candidata = QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(info.maniglia(), 1)));
        }
    }
    if (passo != SQLITE_DONE)
        detail::fallisci(c, passo);
    // Only a lone INTEGER PRIMARY KEY is the rowid itself.
    if (chiavi == 1)
        t.chiave = candidata;
    return t;
}

void leggiColonne(detail::StatoCursore& s, sqlite3_stmt* st)
{
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        const QString nome = QString::fromUtf8(sqlite3_column_name(st, i));
        s.colonne.append(nome);
        s.generi.append(genereDi(nome, sqlite3_column_decltype(st, i)));
    }
}

// Steps `st` to its end; `riga` reads each row.
template<typename Lettura>
void leggiTutte(const detail::StatoCursore& s, sqlite3_stmt* st, Lettura riga)
{
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        riga();
    if (rc != SQLITE_DONE)
        detail::fallisci(*s.connessione, rc);
}

// The table every column of a query comes from, when each is one of its
// fields and its key is among them: the rows can then be read again by key.
// Fills the columns' fields and the key column; false otherwise.
bool origineUnica(const detail::Connessione& c, detail::StatoCursore& s, sqlite3_stmt* st)
{
    const int n = sqlite3_column_count(st);
    QString tabella;
    for (int i = 0; i < n; ++i) {
        const char* base = sqlite3_column_database_name(st, i);
        const char* nome = sqlite3_column_table_name(st, i);
        const char* campo = sqlite3_column_origin_name(st, i);
        if (!base || !nome || !campo || std::strcmp(base, "main") != 0)
            return false;
        const QString t = QString::fromUtf8(nome);
        if (i > 0 && t != tabella)
            return false;
        tabella = t;
        s.origini.append(QString::fromUtf8(campo));
    }
    if (tabella.isEmpty())
        return false;
    const TabellaTrovata t = cercaTabella(c, tabella);
    if (t.chiave.isEmpty())
        return false;
    for (int i = 0; i < n; ++i) {
        if (s.origini[i].compare(t.chiave, Qt::CaseInsensitive) == 0) {
            s.nomeTabella = t.nome;
            s.colonnaChiave = i;
            return true;
        }
    }
    return false;
}

// The program's two views are sorted on the day count alone, and the engine's sort keeps rows
// of the same count in the order its scan met them. Sorting them here gives the same order
// without the engine's sorter, which holds every row's count and key at once on top of the
// list being built (a spilled sort stays in memory too: temporary files are not encrypted):
// one scan in the table's order reads each row's key and count, then the keys are placed by
// count. The text without its ORDER BY for the two views; empty for any other query.
QString senzaOrdinePerDifferenza(const QString& sorgente, TipoVista tipo)
{
    static const QString ordine = QStringLiteral(" ORDER BY Differenza ASC;");
    if (tipo != TipoVista::perDifferenza)
        return {};
    if (!sorgente.endsWith(ordine))
        throw ErroreDiProgrammazione("a view sorted by Differenza must end with its ORDER BY");
    return sorgente.chopped(ordine.size());
}

// The keys of the view `senzaOrdine` (a view's text without its ORDER BY) sorted on its count
// as the engine sorts them: rows without a count first, then by count, a tie in the scan's
// order. False, and nothing changed, when some count is not a whole number or the counts lie
// too far apart for one slot per day: the engine then sorts as the query says.
bool ordinaPerDifferenza(
    const detail::Connessione& c, detail::StatoCursore& s, const QString& senzaOrdine)
{
    const QByteArray sql = QStringLiteral("SELECT %1, %2 FROM (%3)")
                               .arg(detail::identificatore(s.colonne[s.colonnaChiave]),
                                   detail::identificatore(Campo::Differenza), senzaOrdine)
                               .toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    const struct Finalizza {
        sqlite3_stmt* st;
        ~Finalizza() { sqlite3_finalize(st); }
    } finalizza { st };

    // A count as a slot: none below every real one.
    constexpr qint64 senzaConteggio = std::numeric_limits<qint32>::min();
    detail::ListaChiavi lette;
    std::vector<qint32> conteggi;
    qint64 minimo = 0, massimo = -1, chiaveMinima = 0, chiaveMassima = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const qint64 chiave = sqlite3_column_int64(st, 0);
        qint64 conteggio = senzaConteggio;
        switch (sqlite3_column_type(st, 1)) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            conteggio = sqlite3_column_int64(st, 1);
            if (conteggio <= senzaConteggio || conteggio > std::numeric_limits<qint32>::max())
                return false;
            if (minimo > massimo) {
                minimo = massimo = conteggio;
            } else {
                minimo = std::min(minimo, conteggio);
                massimo = std::max(massimo, conteggio);
            }
            break;
        default:
            return false;
        }
        if (lette.empty()) {
            chiaveMinima = chiaveMassima = chiave;
        } else {
            chiaveMinima = std::min(chiaveMinima, chiave);
            chiaveMassima = std::max(chiaveMassima, chiave);
        }
        lette.push_back(chiave);
        conteggi.push_back(qint32(conteggio));
    }
    if (rc != SQLITE_DONE)
        detail::fallisci(c, rc);

    const std::size_t righe = lette.size();
    // Slot 0 holds the rows without a count, slot 1 + (count - minimo) the others.
    const std::size_t giorni = minimo > massimo ? 0 : std::size_t(massimo - minimo) + 1;
    if (giorni > std::max<std::size_t>(65536, 4 * righe))
        return false;
    std::vector<quint32> inizio(giorni + 1, 0);
    const auto posto = [&](qint32 conteggio) {
        return conteggio == senzaConteggio ? 0 : std::size_t(conteggio - minimo) + 1;
    };
    for (const qint32 conteggio : conteggi)
        ++inizio[posto(conteggio)];
    quint32 prima = 0;
    for (quint32& n : inizio)
        prima += std::exchange(n, prima);
    detail::ListaChiavi ordinate = detail::ListaChiavi::piatta(righe, chiaveMinima, chiaveMassima);
    for (std::size_t i = 0; i < righe; ++i)
        ordinate.imposta(inizio[posto(conteggi[i])]++, lette[i]);
    ordinate.compatta();
    s.chiavi = std::move(ordinate);
    return true;
}

} // namespace

Database::Database(std::shared_ptr<detail::Connessione> c)
    : m_connessione(std::move(c))
{
}

detail::Connessione& Database::connessione() const
{
    if (!m_connessione)
        throw ErroreDiArchivio(QStringLiteral("Errore nel database: il database non è aperto."));
    return *m_connessione;
}

Recordset Database::OpenRecordset(const QString& sorgente, TipoVista tipo) const
{
    auto& c = connessione();
    auto s = std::make_shared<detail::StatoCursore>();
    s->connessione = m_connessione;
    if (eUnaQuery(sorgente)) {
        // A query runs exactly as written; only the program's own texts get here.
        detail::Istruzione st(c, sorgente);
        leggiColonne(*s, st.maniglia());
        const bool perChiave = origineUnica(c, *s, st.maniglia());
        const QString senzaOrdine = senzaOrdinePerDifferenza(sorgente, tipo);
        const auto ordinata = [&] {
            if (!perChiave || senzaOrdine.isEmpty())
                return false;
            if (detail::ChiaviTenute::prendi(c, sorgente, s->chiavi))
                return true;
            const auto prima = detail::ChiaviTenute::istante(c);
            if (!ordinaPerDifferenza(c, *s, senzaOrdine))
                return false;
            detail::ChiaviTenute::tieni(c, sorgente,
                { s->nomeTabella, senzaOrdine, detail::identificatore(s->colonne[s->colonnaChiave]),
                    detail::identificatore(Campo::Differenza) },
                s->chiavi, prima);
            return true;
        };
        if (ordinata()) {
            // The keys are in the view's order already.
        } else if (perChiave) {
            // Only the keys, in the query's order; the rows as the cursor reaches them. The
            // query asked for its key alone: the engine flattens it into the same scan and
            // sort, whose sorter then holds two numbers a row instead of every column.
            QString testo = sorgente.trimmed();
            while (testo.endsWith(u';'))
                testo.chop(1);
            sqlite3_stmt* soloChiavi = nullptr;
            const QByteArray sql
                = QStringLiteral("SELECT %1 FROM (%2)")
                      .arg(detail::identificatore(s->colonne[s->colonnaChiave]), testo)
                      .toUtf8();
            int chiave = 0;
            // A key name that the outer query cannot tell apart (two columns of that name)
            // leaves the query as written.
            if (sqlite3_prepare_v2(c.db, sql.constData(), -1, &soloChiavi, nullptr) != SQLITE_OK) {
                sqlite3_finalize(soloChiavi);
                soloChiavi = nullptr;
                chiave = s->colonnaChiave;
            }
            const struct Finalizza {
                sqlite3_stmt* st;
                ~Finalizza() { sqlite3_finalize(st); }
            } finalizza { soloChiavi };
            sqlite3_stmt* lettura = soloChiavi ? soloChiavi : st.maniglia();
            leggiTutte(
                *s, lettura, [&] { s->chiavi.push_back(sqlite3_column_int64(lettura, chiave)); });
        } else {
            s->origini.clear();
            s->intera = true;
            leggiTutte(*s, st.maniglia(), [&] {
                for (int i = 0; i < s->colonne.size(); ++i)
                    s->aggiungiCella(st.maniglia(), i);
                s->lotto.trovate.push_back(true);
                s->chiavi.push_back(qint64(s->chiavi.size()));
            });
            s->lotto.righe = s->righe();
        }
    } else {
        const TabellaTrovata t = cercaTabella(c, sorgente);
        s->tabella = true;
        s->nomeTabella = t.nome;
        const QString nome = detail::identificatore(t.nome);
        {
            detail::Istruzione colonne(c, QStringLiteral("SELECT * FROM %1").arg(nome));
            leggiColonne(*s, colonne.maniglia());
        }
        s->origini = s->colonne;
        if (!detail::ChiaviTenute::prendi(c, sorgente, s->chiavi)) {
            const auto prima = detail::ChiaviTenute::istante(c);
            detail::Istruzione chiavi(c, QStringLiteral("SELECT _rowid_ FROM %1").arg(nome));
            leggiTutte(*s, chiavi.maniglia(),
                [&] { s->chiavi.push_back(sqlite3_column_int64(chiavi.maniglia(), 0)); });
            detail::ChiaviTenute::tieni(c, sorgente, { t.nome, {}, {}, {} }, s->chiavi, prima);
        }
        if (!t.chiave.isEmpty())
            s->colonnaChiave = s->indiceColonna(t.chiave);
    }
    s->eliminate.assign(s->chiavi.size(), false);
    s->vive = s->righe();
    // The first rows are read now, as the cursor opens on them.
    if (!s->intera && s->vive > 0)
        s->riga(0);
    return Recordset(std::move(s));
}

int Database::Execute(const QString& sql, const QVariantList& parametri) const
{
    auto& c = connessione();
    detail::Istruzione st(c, sql);
    for (int i = 0; i < parametri.size(); ++i) {
        const QVariant& v = parametri[i];
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(st.maniglia(), i + 1);
        } else if (v.metaType().id() == QMetaType::LongLong
            || v.metaType().id() == QMetaType::Int) {
            rc = sqlite3_bind_int64(st.maniglia(), i + 1, v.toLongLong());
        } else {
            const QByteArray testo = v.toString().toUtf8();
            rc = sqlite3_bind_text64(st.maniglia(), i + 1, testo.constData(),
                sqlite3_uint64(testo.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK)
            detail::fallisci(c, rc);
    }
    const int rc = sqlite3_step(st.maniglia());
    if (rc != SQLITE_DONE)
        detail::fallisci(c, rc);
    const int cambiate = sqlite3_changes(c.db);
    if (cambiate > 0)
        detail::riportaNelFile(c);
    return cambiate;
}

Database::Segno Database::segna(const QString& tabella) const
{
    auto& c = connessione();
    Segno s;
    s.m_connessione = m_connessione;
    s.m_traccia = detail::ChiaviTenute::traccia(c, cercaTabella(c, tabella).nome);
    return s;
}

std::optional<QList<qint64>> Database::righeCambiateDa(const Segno& segno) const
{
    auto& c = connessione();
    if (!segno.m_traccia || segno.m_connessione.lock() != m_connessione)
        return std::nullopt;
    const std::optional<std::vector<qint64>> righe
        = detail::ChiaviTenute::cambiate(c, *segno.m_traccia);
    if (!righe)
        return std::nullopt;
    return QList<qint64>(righe->begin(), righe->end());
}

void Database::Close()
{
    m_connessione.reset();
}

QString Database::prendiAvvisoDiRecupero() const
{
    return std::exchange(connessione().avvisoDiRecupero, QString());
}

void Database::BeginTrans() const
{
    auto& c = connessione();
    // The engine has no nested transactions: a second BeginTrans is a mistake of the caller.
    if (c.transazioniAperte > 0)
        throw ErroreDiProgrammazione("BeginTrans inside an open transaction");
    // IMMEDIATE takes the write lock now, so a locked file shows here and not
    // half-way through the writes.
    detail::esegui(c, "BEGIN IMMEDIATE;");
    // Counted only after BEGIN, so an exception there leaves the count at 0.
    ++c.transazioniAperte;
}

void Database::CommitTrans() const
{
    auto& c = connessione();
    if (c.transazioniAperte == 0)
        throw ErroreDiProgrammazione("CommitTrans without a transaction");
    // If this throws, the count stays at 1 and Rollback is still accepted.
    detail::esegui(c, "COMMIT;");
    --c.transazioniAperte;
    detail::riportaNelFile(c);
}

void Database::Rollback() const
{
    auto& c = connessione();
    if (c.transazioniAperte == 0)
        throw ErroreDiProgrammazione("Rollback without a transaction");
    // Lowered first, unlike in CommitTrans: even if ROLLBACK throws, a new BeginTrans is possible.
    --c.transazioniAperte;
    detail::esegui(c, "ROLLBACK;");
}

Database OpenDatabase(
    const QString& percorso, bool exclusive, bool readOnly, const QString& connect)
{
    QString password = passwordDa(connect);
    const auto cancellaPassword = qScopeGuard([&password] { cancella(password); });
    return Database(detail::apri(percorso, exclusive, readOnly, password));
}

Database OpenDatabase(const QString& percorso, bool exclusive, bool readOnly, QString&& connect)
{
    const auto cancellaConnessione = qScopeGuard([&connect] { cancella(connect); });
    return OpenDatabase(percorso, exclusive, readOnly, std::as_const(connect));
}

Transazione::Transazione(const Database& db)
    : m_db(db)
{
    // If this throws, the destructor does not run and nothing is rolled back. The handle is held
    // by reference and must outlive this object.
    m_db.BeginTrans();
}

Transazione::~Transazione()
{
    if (m_aperta) {
        try {
            m_db.Rollback();
        } catch (const ErroreDiArchivio&) {
            // The engine has already rolled back when a commit failed.
        }
    }
}

void Transazione::conferma()
{
    m_db.CommitTrans();
    m_aperta = false;
}

} // namespace Store
