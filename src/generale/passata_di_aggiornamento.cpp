#include "generale/passata_di_aggiornamento.h"

#include "base/ripetizione.h"
#include "base/testo_data.h"
#include "store/eliminazione.h"
#include "store/memoria_riservata.h"
#include "store/schema.h"

#include <QScopeGuard>

#include <limits>
#include <mutex>
#include <optional>

namespace Generale {

Store::Database dbImpegni;
Store::Recordset rsImpegni;
Store::Recordset rsConfig;
Store::Recordset rsVista;
bool ComandoLetto = false;

namespace {

// The purge as one threshold: a past row goes when its count c has -c above
// it. Policy 1 deletes as soon as the date has passed (every past count is -1
// or less); policy 2 once the date lies `giorni` or more days in the past.
// Settings outside their range keep every row, as the settings dialog shows.
std::optional<qint64> sogliaDiEliminazione(const Store::Recordset& config)
{
    const Store::Eliminazione e = Store::leggiEliminazione(
        config.Fields(Store::Campo::Elimina).Value(), config.Fields(Store::Campo::giorni).Value());
    switch (e.politica) {
    case Store::Politica::allaScadenza:
        return 0;
    case Store::Politica::dopoGiorni:
        return e.giorni - 1;
    default:
        return std::nullopt;
    }
}

// The day counts and the purge as statements over the whole table, the day
// arithmetic done by the store's giorniMancanti. The DELETE goes first: a row
// the purge takes is not rewritten before it goes.
QString sqlEliminazione(const QString& filtro)
{
    return QStringLiteral("DELETE FROM %1 WHERE giorniMancanti(%2, ?1) < 0 "
                          "AND -giorniMancanti(%2, ?1) > ?2%3")
        .arg(Store::Tabella::Impegni, Store::Campo::Data, filtro);
}

// Only the rows whose count is not already right are written: a pass on the
// day of the last one finds nearly every count right, and leaves the file
// exactly as a rewrite of the same value would. A row without a readable date
// keeps no count.
QString sqlConteggi(const QString& filtro)
{
    return QStringLiteral("UPDATE %1 SET %3 = giorniMancanti(%2, ?1) WHERE "
                          "(CASE WHEN giorniMancanti(%2, ?1) IS NULL THEN %3 IS NOT NULL "
                          "ELSE %3 IS NULL OR interoDi(%3) <> giorniMancanti(%2, ?1) END)%4")
        .arg(Store::Tabella::Impegni, Store::Campo::Data, Store::Campo::Differenza, filtro);
}

// Whether some row's date has passed on `giorno` (a Julian day).
bool righePassate(const Store::Database& db, qint64 giorno, const QString& filtro)
{
    const Store::Recordset passate = db.OpenRecordset(
        QStringLiteral("SELECT 1 FROM %1 WHERE giorniMancanti(%2, %3) < 0%4 LIMIT 1")
            .arg(Store::Tabella::Impegni, Store::Campo::Data)
            .arg(giorno)
            .arg(filtro));
    return passate.RecordCount() > 0;
}

// The condition that keeps a statement to the rows of `chiavi`; none for every row.
QString soloLeRighe(const std::optional<QList<qint64>>& chiavi)
{
    if (!chiavi)
        return {};
    QStringList numeri;
    for (const qint64 chiave : *chiavi)
        numeri.append(QString::number(chiave));
    return QStringLiteral(" AND _rowid_ IN (%1)").arg(numeri.join(u','));
}

// A repeating row whose day has passed goes on to its next occurrence at the moment the purge
// would take a plain row of that day, so that the purge never takes it; under the policy that
// never purges, once that occurrence comes within its notice (until then the missed day stays in
// view, as a plain row's would). A rule that has ended, or that cannot be read, leaves the row
// plain. Its count is made afterwards, with every other row's.
void avanzaRipetizioni(const Store::Database& db, const QDate& oggi, std::optional<qint64> soglia,
    const QString& filtro)
{
    using namespace Store::Campo;
    Store::Recordset passate = db.OpenRecordset(
        QStringLiteral("SELECT _rowid_ AS chiave, %2, %3, interoDi(%4) AS anticipo FROM %1 "
                       "WHERE %3 IS NOT NULL AND giorniMancanti(%2, %5) < 0%6")
            .arg(Store::Tabella::Impegni, Data, Ripetizione, Anticipo)
            .arg(oggi.toJulianDay())
            .arg(filtro));
    struct Spostamento {
        qint64 chiave;
        QDate data;
    };
    QList<Spostamento> spostamenti;
    if (passate.RecordCount() > 0) {
        for (passate.MoveFirst(); !passate.Eof(); passate.MoveNext()) {
            const QDate data = passate.Value(Data).toDate();
            const auto regola = Base::leggiRipetizione(passate.Value(Ripetizione).toString(), data);
            if (!regola)
                continue;
            const auto prossima = Base::prossimaOccorrenza(*regola, data, oggi);
            if (!prossima)
                continue;
            bool numero = false;
            const qint64 anticipo = passate.Value(QStringLiteral("anticipo")).toLongLong(&numero);
            // A row without a readable notice is never due: it waits for the day itself.
            const bool sposta = soglia ? data.daysTo(oggi) > *soglia
                                       : oggi.daysTo(*prossima) <= (numero ? anticipo : 0);
            if (sposta)
                spostamenti.append(
                    { passate.Value(QStringLiteral("chiave")).toLongLong(), *prossima });
        }
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE _rowid_ = ?2")
                            .arg(Store::Tabella::Impegni, Data);
    for (const Spostamento& s : spostamenti)
        db.Execute(sql, { Base::testoIso(s.data), s.chiave });
}

// The last pass that left every row's count right and every row the purge takes gone: its day,
// its purge, and a mark of the table just after it. A later pass on the same connection, day
// and purge need look only at the rows changed since: every other row would be read to be left
// as it is. That reading is most of a pass over a large file, and all of it once the file no
// longer fits the engine's page cache, where each page is decrypted again at every pass.
struct ConteggiGiusti {
    QDate giorno;
    std::optional<qint64> soglia;
    Store::Database::Segno segno;
};
// A start makes its first pass on a thread of its own.
std::mutex g_mutexConteggi;
std::optional<ConteggiGiusti> g_conteggiGiusti;

// The rows whose count or purge may be wrong on `oggi` under `soglia`; nullopt for every row.
std::optional<QList<qint64>> righeDaRivedere(
    const Store::Database& db, const QDate& oggi, const std::optional<qint64>& soglia)
{
    const std::lock_guard<std::mutex> chiuso(g_mutexConteggi);
    if (!g_conteggiGiusti || g_conteggiGiusti->giorno != oggi || g_conteggiGiusti->soglia != soglia)
        return std::nullopt;
    return db.righeCambiateDa(g_conteggiGiusti->segno);
}

void ricordaConteggiGiusti(
    const Store::Database& db, const QDate& oggi, const std::optional<qint64>& soglia)
{
    ConteggiGiusti giusti { oggi, soglia, db.segna(Store::Tabella::Impegni) };
    const std::lock_guard<std::mutex> chiuso(g_mutexConteggi);
    g_conteggiGiusti = std::move(giusti);
}

Maniglie condivise()
{
    return { dbImpegni, rsImpegni, rsConfig, rsVista };
}

// The pass over the rows that `filtro` keeps: repeating rows moved on, the purge, the counts,
// in that order for each row. Returns how many rows the purge took.
int passaLeRighe(const Store::Database& db, const QDate& oggi, const std::optional<qint64>& soglia,
    const QString& filtro)
{
    const qint64 giorno = oggi.toJulianDay();
    avanzaRipetizioni(db, oggi, soglia, filtro);
    const int eliminate = soglia ? db.Execute(sqlEliminazione(filtro), { giorno, *soglia }) : 0;
    db.Execute(sqlConteggi(filtro), { giorno });
    return eliminate;
}

// Rows a slice of the pass covers, about.
constexpr qint64 righePerFetta = 8192;

// The pass over every row. The engine's UPDATE or DELETE over many rows first gathers the key
// of each row it will change (some 20 bytes a row) and changes them afterwards: on a million
// stale rows that list outweighed the page cache. Once the file no longer fits that cache, each
// statement over the whole table also decrypts every page again. The pass therefore goes over
// the table in slices of its key range, every row in exactly one slice, inside the pass's
// transaction, and makes all its steps on one slice while its pages are in the cache: each row
// meets the same steps in the same order, so the same rows change in the same way
// (bench_refresh_pass, avvio_store, shows the difference at a million rows).
int passaTutteLeRighe(
    const Store::Database& db, const QDate& oggi, const std::optional<qint64>& soglia, qint64 righe)
{
    const qint64 fette = (righe + righePerFetta - 1) / righePerFetta;
    if (fette <= 1)
        return passaLeRighe(db, oggi, soglia, {});
    // Each bound in a query of its own: the engine finds a lone min() or max() of the key at one
    // end of the table, but both in one query it finds by reading every row, a walk over the
    // whole file before the pass has begun.
    Store::Recordset estremi
        = db.OpenRecordset(QStringLiteral("SELECT (SELECT min(_rowid_) FROM %1) AS prima, "
                                          "(SELECT max(_rowid_) FROM %1) AS ultima")
                               .arg(Store::Tabella::Impegni));
    estremi.MoveFirst();
    const QVariant prima = estremi.Value(QStringLiteral("prima"));
    const QVariant ultima = estremi.Value(QStringLiteral("ultima"));
    if (prima.isNull() || ultima.isNull())
        return passaLeRighe(db, oggi, soglia, {});
    // Unsigned, so that no key range overflows.
    const quint64 da = quint64(prima.toLongLong());
    const quint64 ampiezza = (quint64(ultima.toLongLong()) - da) / quint64(fette) + 1;
    int eliminate = 0;
    for (qint64 f = 0; f < fette; ++f) {
        // The first and the last slice are open: a row outside the range read above is in one.
        QString filtro;
        if (f > 0)
            filtro += QStringLiteral(" AND _rowid_ >= %1").arg(qint64(da + quint64(f) * ampiezza));
        if (f < fette - 1)
            filtro += QStringLiteral(" AND _rowid_ <= %1")
                          .arg(qint64(da + quint64(f + 1) * ampiezza - 1));
        eliminate += passaLeRighe(db, oggi, soglia, filtro);
    }
    return eliminate;
}

} // namespace

void rilasciaManiglie()
{
    rsVista = {};
    rsImpegni = {};
    rsConfig = {};
    dbImpegni.Close();
}

void apriDatabase(const QString& percorso, const QString& password)
{
    QString connessione = Store::stringaDiConnessione(password);
    const auto cancella = qScopeGuard([&connessione] { Store::cancella(connessione); });
    apriDatabase(condivise(), percorso, connessione);
}

void apriDatabase(const Maniglie& m, const QString& percorso, const QString& connessione)
{
    m.db = Store::OpenDatabase(percorso, false, false, connessione);
    m.impegni = m.db.OpenRecordset(Store::Tabella::Impegni);
    m.config = m.db.OpenRecordset(Store::Tabella::Config);
    m.impegni.richiediCampi(Store::campiImpegni);
    m.config.richiediCampi(Store::campiConfig);
    m.config.MoveFirst();
}

void aggiornaConteggi(const QDate& oggi, const std::optional<QList<qint64>>& soloRighe)
{
    aggiornaConteggi(condivise(), oggi, soloRighe);
}

void aggiornaConteggi(
    const Maniglie& m, const QDate& oggi, const std::optional<QList<qint64>>& soloRighe)
{
    if (m.impegni.RecordCount() < 1)
        return;
    const qint64 giorno = oggi.toJulianDay();
    Store::Transazione transazione(m.db);
    std::optional<qint64> soglia;
    bool sogliaLetta = true;
    try {
        soglia = sogliaDiEliminazione(m.config);
    } catch (const Store::ErroreDiArchivio&) {
        // Settings that cannot be read decide nothing while no row has passed.
        if (righePassate(m.db, giorno, soloLeRighe(soloRighe)))
            throw;
        sogliaLetta = false;
    }
    // The rows changed since the last pass that left every count right, when that is known:
    // after a save they are the rows it wrote, which `soloRighe` names.
    const std::optional<QList<qint64>> cambiate
        = sogliaLetta ? righeDaRivedere(m.db, oggi, soglia) : std::nullopt;
    const std::optional<QList<qint64>>& righe = cambiate ? cambiate : soloRighe;
    int eliminate = 0;
    if (righe && !righe->isEmpty())
        eliminate = passaLeRighe(m.db, oggi, soglia, soloLeRighe(righe));
    else if (!righe)
        eliminate = passaTutteLeRighe(m.db, oggi, soglia, m.impegni.RecordCount());
    transazione.conferma();
    if (sogliaLetta && (cambiate || !soloRighe))
        ricordaConteggiGiusti(m.db, oggi, soglia);
    // The table cursor counts what is left.
    if (eliminate > 0) {
        m.impegni = m.db.OpenRecordset(Store::Tabella::Impegni);
        m.impegni.richiediCampi(Store::campiImpegni);
    }
}

std::optional<bool> scegliVista(bool tutti)
{
    return scegliVista(condivise(), tutti);
}

std::optional<bool> scegliVista(const Maniglie& m, bool tutti)
{
    if (tutti) {
        m.vista = m.db.OpenRecordset(
            QString::fromLatin1(Store::queryTutti), Store::TipoVista::perDifferenza);
        return std::nullopt;
    }
    m.vista = m.db.OpenRecordset(
        QString::fromLatin1(Store::queryInScadenza), Store::TipoVista::perDifferenza);
    return m.impegni.RecordCount() > m.vista.RecordCount();
}

} // namespace Generale
