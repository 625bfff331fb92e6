// A writer killed outright (SIGKILL: no handler, no close) at random moments
// before, during and after one big transaction over the table cursor. Whatever
// the moment, the file must pass the engine's integrity check, keep every row,
// and hold either all the old values or all the new ones, never a mix.

#include "common/avvisi_attesi.h"
#include "common/connessione_esterna.h"
#include "common/processo_ucciso.h"
#include "store/schema.h"

#include <QTemporaryDir>
#include <QTest>

#include <sqlcipher/sqlite3.h>

namespace {

using ProcessoUcciso::Fase;
using ProcessoUcciso::Momento;

// The prepared file, the writer and the reading connection all take this same password; if one of
// them differed, the counts in Contenuto would stay at -1 or the run would not end.
const QString password = QStringLiteral("Kill;PWD=è 7");
constexpr int righe = 100000;

// The counts start at -1, which matches no expected number, so a query that fails to prepare or
// gives no row makes the comparisons fail instead of passing by chance.
struct Contenuto {
    QString integrita;
    qint64 totale = -1;
    qint64 vecchie = -1;
    qint64 nuove = -1;
    qint64 chiaviDistinte = -1;
};

// Opens the file as the next start of the program would.
Contenuto leggi(const QString& percorso)
{
    Contenuto c;
    ConnessioneEsterna connessione(percorso, password);
    sqlite3* db = connessione.motore();
    c.integrita = connessione.integrita();
    sqlite3_stmt* st = nullptr;
    // A row counts as old or new only when both columns agree. One with 'nuovo' and a Differenza
    // of 0 enters neither sum, so a half-written row shows as a shortfall. total() gives 0.0 for
    // an empty table where sum() would give NULL.
    if (sqlite3_prepare_v2(db,
            "SELECT count(*), "
            "total(Descrizione = 'vecchio' AND Differenza = 0), "
            "total(Descrizione = 'nuovo' AND Differenza = 1), "
            "count(DISTINCT \"ID Impegni\") FROM Impegni;",
            -1, &st, nullptr)
            == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW) {
        c.totale = sqlite3_column_int64(st, 0);
        c.vecchie = sqlite3_column_int64(st, 1);
        c.nuove = sqlite3_column_int64(st, 2);
        c.chiaviDistinte = sqlite3_column_int64(st, 3);
    }
    sqlite3_finalize(st);
    return c;
}

void prepara(const QString& percorso)
{
    // All rows go in through one statement. The expression 1 + i % 30 keeps Anticipo between 1 and
    // 30: i = 29 gives 30 and i = 30 gives 1.
    ProcessoUcciso::prepara(percorso, password,
        QStringLiteral(
            "BEGIN;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO Impegni (Data, OraInizio, OraFine, Descrizione, Anticipo, Differenza) "
            "SELECT '2031-05-17', '08:30', '09', 'vecchio', 1 + i % 30, 0 FROM n;"
            "COMMIT;")
            .arg(righe)
            .toUtf8());
}

const char* nome(Fase f)
{
    // There is no default branch, so a compiler can warn when a phase is added and left without a
    // name.
    switch (f) {
    case Fase::Prima:
        return "before the transaction";
    case Fase::Durante:
        return "inside the transaction";
    case Fase::Dopo:
        return "after the commit";
    }
    return "";
}

// Runs the writer and kills it at `momento`, unless it ends before.
ProcessoUcciso::Prova esegui(const QString& percorso, const Momento& momento)
{
    return ProcessoUcciso::prova(
        ProcessoUcciso::esegui(
            QStringLiteral(VILDARO_STORE_SCRITTURA_LUNGA), { percorso, password }, momento),
        "transazione", "fatto");
}

} // namespace

class TestKillDuringWrite : public QObject {
    Q_OBJECT

private slots:

    void init() { soloAvvisiAttesi(); }
    void everyKillLeavesAllOldOrAllNew();
};

void TestKillDuringWrite::everyKillLeavesAllOldOrAllNew()
{
    QTemporaryDir cartella;
    QVERIFY(cartella.isValid());
    const QString originale = cartella.filePath(QStringLiteral("preparato.dat"));
    const QString percorso = Store::percorsoDatabase(cartella.path());
    prepara(originale);
    // A failed check inside a helper returns from the helper alone, so the test has to ask here
    // whether to go on.
    if (QTest::currentTestFailed())
        return;
    {
        const Contenuto c = leggi(originale);
        QCOMPARE(c.integrita, QStringLiteral("ok"));
        QCOMPARE(c.vecchie, qint64(righe));
    }

    // An uninterrupted run: every row new, and how long the phases take here.
    ProcessoUcciso::ripristina(originale, percorso);
    // This run has to end by itself. Its result then goes to provaOgniMomento, so a run cut short
    // would give the trials a wrong basis; the two checks below rule that out.
    const auto intero = esegui(percorso, Momento { 600000, {} });
    QVERIFY(intero.finito);
    QCOMPARE(intero.fase, Fase::Dopo);
    {
        const Contenuto c = leggi(percorso);
        QCOMPARE(c.integrita, QStringLiteral("ok"));
        QCOMPARE(c.totale, qint64(righe));
        QCOMPARE(c.nuove, qint64(righe));
    }
    qInfo("uninterrupted run: transaction open after %lld ms, committed at %lld ms",
        intero.msInizio, intero.msFine);

    int prova = 0;
    ProcessoUcciso::provaOgniMomento(
        intero, { "transazione", "commit", "fatto" }, 6, [&](const Momento& momento) {
            ProcessoUcciso::ripristina(originale, percorso);
            const auto e = esegui(percorso, momento);
            const Contenuto c = leggi(percorso);
            // The counts are logged before they are checked, so a failing trial leaves its numbers
            // too.
            qInfo("trial %d: kill at %s, %s%s: %lld old, %lld new", prova++,
                momento.descrizione().constData(), nome(e.fase),
                e.finito ? " (had already ended)" : "", c.vecchie, c.nuove);
            // A failing QCOMPARE does a plain return, which the outer lambda cannot do because it
            // returns a phase. This inner lambda takes that return, and the phase still reaches
            // provaOgniMomento.
            [&] {
                QCOMPARE(c.integrita, QStringLiteral("ok"));
                QCOMPARE(c.totale, qint64(righe));
                QCOMPARE(c.chiaviDistinte, qint64(righe));
                QVERIFY2(c.vecchie == righe || c.nuove == righe, "a mix of old and new rows");
                // A kill inside the transaction has no line of its own here: either outcome is
                // accepted there, as long as the rows are not mixed.
                if (e.fase == Fase::Prima)
                    QCOMPARE(c.vecchie, qint64(righe));
                if (e.fase == Fase::Dopo)
                    QCOMPARE(c.nuove, qint64(righe));
            }();
            return e.fase;
        });
}

QTEST_GUILESS_MAIN(TestKillDuringWrite)
#include "tst_kill_during_write.moc"
