// What the refresh pass costs, in figures (not a test):
//
//   passo/1000             the refresh pass that a save or "Mostra tutti" runs:
//                          open again (the connection is still held by the
//                          handles, so no key derivation), bring the counts up
//                          to date (on the day of the last pass, with nothing
//                          written since, no row needs reading), choose the
//                          due view, read its first row as the window shows
//                          it. 1,000 rows, a quarter in the past, policy 0 so
//                          that every round does the same work.
//   passo/100000           the same over 100,000 rows.
//   mostra_tutti/N         the same with the full view, as ticking "Mostra
//                          tutti" runs it, over 100,000 and 1,000,000 rows. A
//                          file of a million rows no longer fits the engine's
//                          page cache: a pass that read every row would
//                          decrypt the whole file again each time.
//   salvataggio/N          a save from the window and the pass that follows it
//                          on the same day: one row changed through the table
//                          cursor, the file opened again, that row alone
//                          counted, the due view chosen.
//   avvio_store/N          the pass at program start on a file left from
//                          another day: a fresh open with key derivation, every
//                          count stale, the past quarter purged under policy 1,
//                          the due view read, the handles released (the close
//                          checkpoints the log). The file is put back between
//                          rounds, outside the timing.
//                          Also over 1,000,000 rows, a file larger than the
//                          engine's page cache.
//   avvio_sql/N            the same work as plain SQL on the SQLCipher C API,
//                          same file, same run, a connection set up as the
//                          store sets up its own: open + key, read the policy,
//                          one UPDATE, one DELETE, one commit, step through the
//                          due query reading every value, close.
//   avvio_righe/N          as avvio_sql, but row by row as a cursor walk asks
//                          of the engine: every row read, then one DELETE by
//                          rowid per purged row and one UPDATE per other. The
//                          store over this is the cost of the store itself;
//                          this over avvio_sql is the cost of walking rows.
//   finestra/1000          in this process, from the start of Generale::Main
//                          (cold: no connection, no window) to the main window
//                          shown, under the offscreen platform.
//   processo/1000          the real Vildaro executable as a child process, on a
//                          file whose 1,000 rows are all past under policy 1:
//                          process start, the whole first pass with its purge,
//                          the hidden window made, and the exit, since nothing
//                          is left to show. The program has no hook that tells
//                          another process "window shown", so this is the
//                          process-level figure nearest to it; finestra/1000
//                          is the in-process one that includes the show.
//
// The store's cases also print their memory (bench/memoria.h): the heap the
// handles hold once the pass has ended (tenuto_kB, B/riga), the engine's own
// peak during the case and the process's peak resident size so far.
//
// The last lines print store time over plain SQL time for the start pass.

#include "app/avvio.h"
#include "generale/generale.h"
#include "generale/passata_di_aggiornamento.h"
#include "mainwindow/frm_main.h"
#include "platform/caratteri_e_stile.h"
#include "store/impostazione_password.h"
#include "store/schema.h"

#include "memoria.h"
#include "rapporto.h"
#include "sql_diretto.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

const QString password = QStringLiteral("Passo;PWD=ò 9");
constexpr int stantio = 999;

QTemporaryDir& cartella()
{
    static QTemporaryDir c;
    return c;
}

QString oggiIso()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

// A file left from another day: every count stale. `primoGiorno` and the
// spread give the rows' days from today: (i % 400) + primoGiorno.
QString preparato(const QString& nome, int righe, int elimina, int primoGiorno)
{
    const QString percorso = cartella().filePath(nome);
    if (QFile::exists(percorso))
        return percorso;
    SqlDiretto::crea(percorso, password,
        QStringLiteral(
            "BEGIN;"
            "UPDATE Config SET Elimina = %4, giorni = 1;"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
            "INSERT INTO Impegni (Data, OraInizio, OraFine, Descrizione, Anticipo, Differenza) "
            "SELECT date('%2', printf('%+d days', i % 400 + %5)), '08:30', '09', "
            "'impegno ' || i, 1 + i % 30, %3 FROM n;"
            "COMMIT;")
            .arg(righe)
            .arg(oggiIso())
            .arg(stantio)
            .arg(elimina)
            .arg(primoGiorno)
            .toUtf8());
    return percorso;
}

// A working copy of a prepared file, without the companions of the last round.
void ripristina(const QString& originale, const QString& percorso)
{
    for (const char* suffisso : { "", "-wal", "-shm" })
        QFile::remove(percorso + QLatin1String(suffisso));
    if (!QFile::copy(originale, percorso))
        throw std::runtime_error("copy of the prepared file");
}

template<bool tutti> void passo(benchmark::State& state)
{
    const int righe = int(state.range(0));
    const QString percorso = cartella().filePath(QStringLiteral("passo-%1.dat").arg(righe));
    ripristina(preparato(QStringLiteral("passo-prep-%1.dat").arg(righe), righe, 0, -100), percorso);
    const Memoria::Misura memoria;
    Generale::apriDatabase(percorso, password);
    Generale::aggiornaConteggi(QDate::currentDate());
    Generale::scegliVista(tutti);
    for (auto _ : state) {
        // The view of the last round is still held, as in the program.
        Generale::apriDatabase(percorso, password);
        Generale::aggiornaConteggi(QDate::currentDate());
        benchmark::DoNotOptimize(Generale::scegliVista(tutti));
        // The window shows the view's first row.
        Generale::rsVista.MoveFirst();
        benchmark::DoNotOptimize(Generale::rsVista.Fields(Store::Campo::Descrizione).Value());
    }
    state.counters["dovute"] = Generale::rsVista.RecordCount();
    // What the handles hold between two passes, as the window shows the view.
    memoria.riporta(state, righe, memoria.tenuto());
    Generale::rilasciaManiglie();
    state.SetItemsProcessed(state.iterations() * righe);
}

// A save from the window and the pass that follows it on the same day, as Main runs them:
// one row changed through the table cursor, then the file opened again, that row alone
// counted, the due view chosen.
void salvataggio(benchmark::State& state)
{
    const int righe = int(state.range(0));
    const QString percorso = cartella().filePath(QStringLiteral("salva-%1.dat").arg(righe));
    ripristina(preparato(QStringLiteral("passo-prep-%1.dat").arg(righe), righe, 0, -100), percorso);
    const QDate oggi = QDate::currentDate();
    const Memoria::Misura memoria;
    Generale::apriDatabase(percorso, password);
    Generale::aggiornaConteggi(oggi);
    Generale::scegliVista(false);
    int giro = 0;
    for (auto _ : state) {
        Generale::rsImpegni.MoveFirst();
        Generale::rsImpegni.Edit();
        Generale::rsImpegni.Collect(
            Store::Campo::Descrizione, QStringLiteral("salvato %1").arg(++giro));
        Generale::rsImpegni.Update();
        const QList<qint64> scritte = Generale::rsImpegni.righeScritte();
        Generale::apriDatabase(percorso, password);
        Generale::aggiornaConteggi(oggi, scritte);
        benchmark::DoNotOptimize(Generale::scegliVista(false));
    }
    state.counters["dovute"] = Generale::rsVista.RecordCount();
    memoria.riporta(state, righe, memoria.tenuto());
    Generale::rilasciaManiglie();
}

void avvioStore(benchmark::State& state)
{
    const int righe = int(state.range(0));
    const QString originale = preparato(QStringLiteral("avvio-%1.dat").arg(righe), righe, 1, -100);
    const QString percorso = cartella().filePath(QStringLiteral("avvio-store-%1.dat").arg(righe));
    int dovute = 0;
    const Memoria::Misura memoria;
    double tenuto = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ripristina(originale, percorso);
        state.ResumeTiming();
        Generale::apriDatabase(percorso, password);
        Generale::aggiornaConteggi(QDate::currentDate());
        Generale::scegliVista(false);
        dovute = Generale::rsVista.RecordCount();
        // The handles as the window would take them over, before they go.
        tenuto = memoria.tenuto();
        Generale::rilasciaManiglie();
    }
    state.counters["dovute"] = dovute;
    memoria.riporta(state, righe, tenuto);
    state.SetItemsProcessed(state.iterations() * righe);
}

struct Politica {
    qint64 elimina = 0;
    qint64 giorni = 0;
};

Politica leggiPolitica(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT Elimina, giorni FROM Config", -1, &st, nullptr) != SQLITE_OK
        || sqlite3_step(st) != SQLITE_ROW)
        SqlDiretto::errore(db, "config");
    const Politica p { sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1) };
    sqlite3_finalize(st);
    return p;
}

sqlite3_stmt* prepara(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        SqlDiretto::errore(db, sql);
    return st;
}

void passoFinito(sqlite3* db, sqlite3_stmt* st, const char* dove)
{
    if (sqlite3_step(st) != SQLITE_DONE)
        SqlDiretto::errore(db, dove);
    sqlite3_reset(st);
}

// One UPDATE and one DELETE over the whole table.
void conteggiInsieme(sqlite3* db, const QByteArray& oggi, const Politica& p)
{
    sqlite3_stmt* st = prepara(db,
        "UPDATE Impegni SET Differenza = "
        "CAST(julianday(Data) - julianday(?1) AS INTEGER) WHERE Data IS NOT NULL");
    sqlite3_bind_text(st, 1, oggi.constData(), int(oggi.size()), SQLITE_TRANSIENT);
    passoFinito(db, st, "update");
    sqlite3_finalize(st);
    if (p.elimina == 1 || p.elimina == 2) {
        st = prepara(
            db, "DELETE FROM Impegni WHERE Differenza < 0 AND (?1 = 1 OR ?2 - 1 < -Differenza)");
        sqlite3_bind_int64(st, 1, p.elimina);
        sqlite3_bind_int64(st, 2, p.giorni);
        passoFinito(db, st, "delete");
        sqlite3_finalize(st);
    }
}

// What the cursor walk asks of the engine, without the store around it: every
// row read once, then one DELETE by rowid for a purged row and one UPDATE by
// rowid for every other.
void conteggiRigaPerRiga(sqlite3* db, const QByteArray& oggi, const Politica& p)
{
    struct Letta {
        qint64 rowid;
        QDate data;
    };
    std::vector<Letta> lette;
    sqlite3_stmt* st = prepara(db, "SELECT _rowid_, * FROM Impegni");
    const int colonne = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        qint64 somma = 0;
        for (int c = 2; c < colonne; ++c)
            somma += sqlite3_column_bytes(st, c);
        benchmark::DoNotOptimize(somma);
        lette.push_back({ sqlite3_column_int64(st, 0),
            QDate::fromString(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))),
                Qt::ISODate) });
    }
    sqlite3_finalize(st);
    const QDate giorno = QDate::fromString(QString::fromLatin1(oggi), Qt::ISODate);
    sqlite3_stmt* aggiorna = prepara(db, "UPDATE Impegni SET Differenza = ? WHERE _rowid_ = ?");
    sqlite3_stmt* elimina = prepara(db, "DELETE FROM Impegni WHERE _rowid_ = ?");
    for (const Letta& r : lette) {
        const qint64 conteggio = giorno.daysTo(r.data);
        if (conteggio < 0 && (p.elimina == 1 || (p.elimina == 2 && p.giorni - 1 < -conteggio))) {
            sqlite3_bind_int64(elimina, 1, r.rowid);
            passoFinito(db, elimina, "delete");
        } else {
            sqlite3_bind_int64(aggiorna, 1, conteggio);
            sqlite3_bind_int64(aggiorna, 2, r.rowid);
            passoFinito(db, aggiorna, "update");
        }
    }
    sqlite3_finalize(aggiorna);
    sqlite3_finalize(elimina);
}

int leggiVista(sqlite3* db)
{
    sqlite3_stmt* st = prepara(db, Store::queryInScadenza);
    int dovute = 0;
    qint64 somma = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++dovute;
        for (int c = 0, n = sqlite3_column_count(st); c < n; ++c)
            somma += sqlite3_column_type(st, c) == SQLITE_INTEGER ? sqlite3_column_int64(st, c)
                                                                  : sqlite3_column_bytes(st, c);
    }
    if (rc != SQLITE_DONE)
        SqlDiretto::errore(db, "view");
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(somma);
    return dovute;
}

template<void (*conteggi)(sqlite3*, const QByteArray&, const Politica&)>
void avvioSql(benchmark::State& state)
{
    const int righe = int(state.range(0));
    const QString originale = preparato(QStringLiteral("avvio-%1.dat").arg(righe), righe, 1, -100);
    const QString percorso = cartella().filePath(QStringLiteral("avvio-sql-%1.dat").arg(righe));
    const QByteArray oggi = oggiIso().toLatin1();
    int dovute = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ripristina(originale, percorso);
        state.ResumeTiming();
        sqlite3* db = SqlDiretto::apri(percorso, password);
        const Politica politica = leggiPolitica(db);
        SqlDiretto::esegui(db, "BEGIN IMMEDIATE;");
        conteggi(db, oggi, politica);
        SqlDiretto::esegui(db, "COMMIT;");
        dovute = leggiVista(db);
        sqlite3_close_v2(db);
    }
    state.counters["dovute"] = dovute;
    state.SetItemsProcessed(state.iterations() * righe);
}

// A program folder with a key file, as an installation without a secret store.
QString cartellaProgramma(const QString& nome, const QString& originale)
{
    const QString dir = cartella().filePath(nome);
    QDir().mkpath(dir);
    QFile chiave(Store::percorsoFileChiave(Store::percorsoDatabase(dir)));
    if (!chiave.exists()) {
        if (!chiave.open(QIODevice::WriteOnly))
            throw std::runtime_error("key file");
        chiave.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        chiave.write(password.toUtf8());
    }
    ripristina(originale, Store::percorsoDatabase(dir));
    return dir;
}

void finestra(benchmark::State& state)
{
    const int righe = int(state.range(0));
    const QString dir = cartellaProgramma(QStringLiteral("finestra"),
        preparato(QStringLiteral("finestra-%1.dat").arg(righe), righe, 0, -100));
    for (auto _ : state) {
        state.PauseTiming();
        Generale::ricomincia();
        Avvio::collega();
        Generale::impostaContesto({ dir, QString(), false });
        state.ResumeTiming();
        Generale::Main();
        frmMain* f = Avvio::finestraSeEsiste();
        if (!f || !f->isVisible())
            throw std::runtime_error("the window was not shown");
        // The first paint, as the user would see it.
        f->repaint();
    }
    Generale::ricomincia();
    state.SetItemsProcessed(state.iterations() * righe);
}

void processo(benchmark::State& state)
{
    const int righe = int(state.range(0));
    // Every row in the past: the program purges them all and ends by itself.
    const QString originale
        = preparato(QStringLiteral("processo-%1.dat").arg(righe), righe, 1, -500);
    const QString dir = cartellaProgramma(QStringLiteral("processo"), originale);
    const QString eseguibile = dir + QStringLiteral("/Vildaro");
    if (!QFile::exists(eseguibile) && !QFile::copy(QStringLiteral(VILDARO_EXECUTABLE), eseguibile))
        throw std::runtime_error("copy of the executable");
    for (auto _ : state) {
        state.PauseTiming();
        ripristina(originale, Store::percorsoDatabase(dir));
        QProcess programma;
        state.ResumeTiming();
        programma.start(eseguibile, {});
        if (!programma.waitForFinished(60000) || programma.exitCode() != 0)
            throw std::runtime_error("the program did not end by itself with status 0");
    }
    state.SetItemsProcessed(state.iterations() * righe);
}

} // namespace

// Wall-clock time throughout: the commits wait on the disk, not on the processor.
BENCHMARK(passo<false>)
    ->Name("passo")
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(passo<true>)
    ->Name("mostra_tutti")
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(salvataggio)
    ->Name("salvataggio")
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(avvioStore)
    ->Name("avvio_store")
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(avvioSql<conteggiInsieme>)
    ->Name("avvio_sql")
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(avvioSql<conteggiRigaPerRiga>)
    ->Name("avvio_righe")
    ->Arg(1000)
    ->Arg(100000)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(finestra)->Name("finestra")->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(processo)->Name("processo")->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// The offscreen platform's notes ("does not support raise()") at every round
// would bury the figures.
void soloErrori(QtMsgType tipo, const QMessageLogContext&, const QString& testo)
{
    if (tipo == QtCriticalMsg || tipo == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(testo));
}

} // namespace

int main(int argc, char** argv)
{
    // The window is measured on no screen at all.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(soloErrori);
    QApplication app(argc, argv);
    Platform::installaSostitutiDeiFont();
    return Rapporto::esegui(argc, argv,
        "start pass, store time over plain SQL time, same file, same run:",
        { { "_sql", "/ UPDATE + DELETE" }, { "_righe", "/ row by row" } });
}
