// What the store costs over the engine it wraps. Each piece of work runs twice
// on the same file in the same run: once through the store, as the program
// does it, and once as plain SQL on the SQLCipher C API. The last lines print
// the store's time over the plain time for each pair.
//
//   apertura      open + key + first read of the settings row, on a fresh
//                 connection each time (no handle is held, so the store's
//                 reuse of a live connection does not apply)
//   modifica/N    every row of Impegni rewritten in one transaction: the
//                 table cursor's Edit/Collect/Update walk, against one UPDATE
//   scadenza/N    the due view opened (all its rows read), against stepping
//                 through the same SELECT
//
// The store's modifica and scadenza also print their memory (bench/memoria.h):
// the heap still held by the open cursor (tenuto_kB, B/riga), the engine's
// peak and the process's peak resident size so far.

#include "store/database.h"
#include "store/schema.h"

#include "memoria.h"
#include "rapporto.h"
#include "sql_diretto.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

const QString password = QStringLiteral("Bench;PWD=à 3");

// One file per row count, made once per run: a mix of due and later rows,
// about half of them in the due view.
const QString& file(int righe)
{
    static QTemporaryDir cartella;
    static std::map<int, QString> fatti;
    auto& percorso = fatti[righe];
    if (percorso.isEmpty()) {
        percorso = cartella.filePath(QStringLiteral("righe-%1.dat").arg(righe));
        SqlDiretto::crea(percorso, password,
            QStringLiteral(
                "BEGIN;"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO Impegni (Data, OraInizio, OraFine, Descrizione, Anticipo, "
                "Differenza) SELECT '2031-05-17', '08:30', '09', 'impegno ' || i, 1 + i % 30, "
                "i % 60 - 10 FROM n;"
                "COMMIT;")
                .arg(righe)
                .toUtf8());
    }
    return percorso;
}

Store::Database apriStore(const QString& percorso)
{
    return Store::OpenDatabase(percorso, false, false, Store::stringaDiConnessione(password));
}

void aperturaStore(benchmark::State& state)
{
    const QString& percorso = file(1000);
    for (auto _ : state) {
        // Nothing else holds the file, so every open derives the key again;
        // the handles go at the end of each round and the file is closed.
        const Store::Database db = apriStore(percorso);
        Store::Recordset config = db.OpenRecordset(QStringLiteral("Config"));
        config.MoveFirst();
        benchmark::DoNotOptimize(config.Fields(QStringLiteral("Elimina")).Value());
    }
}

void aperturaSql(benchmark::State& state)
{
    const QString& percorso = file(1000);
    for (auto _ : state) {
        sqlite3* db = SqlDiretto::apri(percorso, password);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT Elimina FROM Config", -1, &st, nullptr) != SQLITE_OK
            || sqlite3_step(st) != SQLITE_ROW)
            SqlDiretto::errore(db, "first read");
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        sqlite3_close_v2(db);
    }
}

// Both sides write the same values: a description that changes every round,
// and the day count each row already has, so the due view stays the same.
QString descrizioneDelGiro(qint64 giro)
{
    return giro % 2 ? QStringLiteral("a") : QStringLiteral("b");
}

void modificaStore(benchmark::State& state)
{
    const int righe = int(state.range(0));
    const QString& percorso = file(righe);
    const Memoria::Misura memoria;
    double tenuto = 0;
    const Store::Database db = apriStore(percorso);
    qint64 giro = 0;
    for (auto _ : state) {
        const QString descrizione = descrizioneDelGiro(++giro);
        Store::Transazione transazione(db);
        Store::Recordset impegni = db.OpenRecordset(QStringLiteral("Impegni"));
        for (impegni.MoveFirst(); !impegni.Eof(); impegni.MoveNext()) {
            const qint64 id = impegni.Fields(QStringLiteral("ID Impegni")).Value().toLongLong();
            impegni.Edit();
            impegni.Collect(QStringLiteral("Descrizione"), descrizione);
            impegni.Collect(QStringLiteral("Differenza"), id % 60 - 10);
            impegni.Update();
        }
        transazione.conferma();
        // The cursor at the end of its walk, still open.
        tenuto = memoria.tenuto();
    }
    memoria.riporta(state, righe, tenuto);
    state.SetItemsProcessed(state.iterations() * righe);
}

void modificaSql(benchmark::State& state)
{
    const int righe = int(state.range(0));
    sqlite3* db = SqlDiretto::apri(file(righe), password);
    qint64 giro = 0;
    for (auto _ : state) {
        const QByteArray descrizione = descrizioneDelGiro(++giro).toUtf8();
        SqlDiretto::esegui(db, "BEGIN IMMEDIATE;");
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                "UPDATE Impegni SET Descrizione = ?1, Differenza = \"ID Impegni\" % 60 - 10", -1,
                &st, nullptr)
            != SQLITE_OK)
            SqlDiretto::errore(db, "prepare");
        sqlite3_bind_text(
            st, 1, descrizione.constData(), int(descrizione.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE)
            SqlDiretto::errore(db, "update");
        sqlite3_finalize(st);
        SqlDiretto::esegui(db, "COMMIT;");
    }
    sqlite3_close_v2(db);
    state.SetItemsProcessed(state.iterations() * righe);
}

void scadenzaStore(benchmark::State& state)
{
    const int righe = int(state.range(0));
    const QString& percorso = file(righe);
    const Memoria::Misura memoria;
    double tenuto = 0;
    const Store::Database db = apriStore(percorso);
    int dovute = 0;
    for (auto _ : state) {
        const Store::Recordset vista = db.OpenRecordset(
            QString::fromLatin1(Store::queryInScadenza), Store::TipoVista::perDifferenza);
        dovute = vista.RecordCount();
        benchmark::DoNotOptimize(dovute);
        // The open view, as the window holds it.
        tenuto = memoria.tenuto();
    }
    state.counters["dovute"] = dovute;
    memoria.riporta(state, righe, tenuto);
    state.SetItemsProcessed(state.iterations() * righe);
}

void scadenzaSql(benchmark::State& state)
{
    const int righe = int(state.range(0));
    sqlite3* db = SqlDiretto::apri(file(righe), password);
    int dovute = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, Store::queryInScadenza, -1, &st, nullptr) != SQLITE_OK)
            SqlDiretto::errore(db, "prepare");
        // Every value of every row is read, as the store reads them.
        dovute = 0;
        qint64 somma = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++dovute;
            for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
                somma += sqlite3_column_type(st, c) == SQLITE_INTEGER ? sqlite3_column_int64(st, c)
                                                                      : sqlite3_column_bytes(st, c);
            }
        }
        if (rc != SQLITE_DONE)
            SqlDiretto::errore(db, "step");
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(somma);
    }
    sqlite3_close_v2(db);
    state.counters["dovute"] = dovute;
    state.SetItemsProcessed(state.iterations() * righe);
}

} // namespace

BENCHMARK(aperturaStore)->Name("apertura_store")->Unit(benchmark::kMillisecond);
BENCHMARK(aperturaSql)->Name("apertura_sql")->Unit(benchmark::kMillisecond);
BENCHMARK(modificaStore)
    ->Name("modifica_store")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(modificaSql)
    ->Name("modifica_sql")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(scadenzaStore)
    ->Name("scadenza_store")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(scadenzaSql)
    ->Name("scadenza_sql")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return Rapporto::esegui(argc, argv,
        "store time / plain SQL time, same file, same run:", { { "_sql", "/ plain SQL" } });
}
