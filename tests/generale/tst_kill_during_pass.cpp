// The refresh pass killed outright (SIGKILL: no handler, no close) at random
// moments while it rewrites 100,000 stale day counts and purges the past rows
// under policy 1. Whatever the moment, the file must pass the engine's
// integrity check and hold either the table as it was (every count stale,
// nothing deleted) or the table after the whole pass (every count right, every
// past row gone), never a part of each.

#include "common/avvisi_attesi.h"
#include "common/connessione_esterna.h"
#include "common/processo_ucciso.h"
#include "store/schema.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>

#include <sqlcipher/sqlite3.h>

namespace {

using ProcessoUcciso::Fase;
using ProcessoUcciso::Momento;

const QString password = QStringLiteral("Passo;PWD=ù 3");
constexpr int righe = 100000;
// Days from today: (i % 400) - 100, so a quarter of the rows lie in the past.
constexpr int passate = righe / 4;
constexpr int stantio = 999; // a count no row can have today

struct Contenuto {
    QString integrita;
    qint64 totale = -1;
    qint64 stantii = -1; // rows whose count is the old, stale one
    qint64 giusti = -1; // rows whose count is right for today
    qint64 passatiVivi = -1; // rows dated before today
    qint64 chiaviDistinte = -1;
};

// Opens the file as the next start of the program would.
Contenuto leggi(const QString& percorso, const QDate& oggi)
{
    Contenuto c;
    ConnessioneEsterna connessione(percorso, password);
    sqlite3* db = connessione.motore();
    c.integrita = connessione.integrita();
    sqlite3_stmt* st = nullptr;
    const QByteArray oggiIso = oggi.toString(Qt::ISODate).toLatin1();
    if (sqlite3_prepare_v2(db,
            "SELECT count(*), total(Differenza = ?2), "
            "total(Differenza = CAST(julianday(Data) - julianday(?1) AS INTEGER)), "
            "total(Data < ?1), count(DISTINCT \"ID Impegni\") FROM Impegni;",
            -1, &st, nullptr)
            == SQLITE_OK
        && sqlite3_bind_text(st, 1, oggiIso.constData(), int(oggiIso.size()), SQLITE_TRANSIENT)
            == SQLITE_OK
        && sqlite3_bind_int(st, 2, stantio) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        c.totale = sqlite3_column_int64(st, 0);
        c.stantii = sqlite3_column_int64(st, 1);
        c.giusti = sqlite3_column_int64(st, 2);
        c.passatiVivi = sqlite3_column_int64(st, 3);
        c.chiaviDistinte = sqlite3_column_int64(st, 4);
    }
    sqlite3_finalize(st);
    return c;
}

bool primaDelPasso(const Contenuto& c)
{
    return c.totale == righe && c.stantii == righe && c.passatiVivi == passate;
}

bool dopoIlPasso(const Contenuto& c)
{
    return c.totale == righe - passate && c.giusti == c.totale && c.passatiVivi == 0
        && c.stantii == 0;
}

const char* nome(Fase f)
{
    switch (f) {
    case Fase::Prima:
        return "while opening";
    case Fase::Durante:
        return "inside the pass";
    case Fase::Dopo:
        return "after the pass";
    }
    return "";
}

// Runs the pass and kills it at `momento`, unless it ends before.
ProcessoUcciso::Prova esegui(const QString& percorso, const QDate& oggi, const Momento& momento)
{
    return ProcessoUcciso::prova(
        ProcessoUcciso::esegui(QStringLiteral(VILDARO_GENERALE_PASSATA_SEPARATA),
            { percorso, password, oggi.toString(Qt::ISODate) }, momento),
        "conteggi", "fatto");
}

} // namespace

class TestKillDuringPass : public QObject {
    Q_OBJECT

private slots:

    void init() { soloAvvisiAttesi(); }
    void everyKillLeavesThePassWholeOrUndone();
};

void TestKillDuringPass::everyKillLeavesThePassWholeOrUndone()
{
    const QDate oggi = QDate::currentDate();
    QTemporaryDir cartella;
    QVERIFY(cartella.isValid());
    const QString originale = cartella.filePath(QStringLiteral("preparato.dat"));
    const QString percorso = Store::percorsoDatabase(cartella.path());
    ProcessoUcciso::preparaPerIlPasso(originale, password, oggi, righe, stantio);
    if (QTest::currentTestFailed())
        return;
    {
        const Contenuto c = leggi(originale, oggi);
        QCOMPARE(c.integrita, QStringLiteral("ok"));
        QVERIFY(primaDelPasso(c));
    }

    // An uninterrupted pass: every count right, the past purged, and how long
    // the phases take here.
    ProcessoUcciso::ripristina(originale, percorso);
    const auto intero = esegui(percorso, oggi, Momento { 600000, {} });
    QVERIFY(intero.finito);
    QCOMPARE(intero.fase, Fase::Dopo);
    {
        const Contenuto c = leggi(percorso, oggi);
        QCOMPARE(c.integrita, QStringLiteral("ok"));
        QVERIFY2(dopoIlPasso(c),
            qPrintable(QStringLiteral("%1 rows, %2 right, %3 past")
                           .arg(c.totale)
                           .arg(c.giusti)
                           .arg(c.passatiVivi)));
    }
    qInfo("uninterrupted pass: tables open after %lld ms, pass done at %lld ms", intero.msInizio,
        intero.msFine);

    int prova = 0;
    ProcessoUcciso::provaOgniMomento(
        intero, { "conteggi", "fatto" }, 8, [&](const Momento& momento) {
            ProcessoUcciso::ripristina(originale, percorso);
            const auto e = esegui(percorso, oggi, momento);
            const Contenuto c = leggi(percorso, oggi);
            qInfo("trial %d: kill at %s, %s%s: %lld rows, %lld stale, %lld right, %lld past",
                prova++, momento.descrizione().constData(), nome(e.fase),
                e.finito ? " (had already ended)" : "", c.totale, c.stantii, c.giusti,
                c.passatiVivi);
            [&] {
                QCOMPARE(c.integrita, QStringLiteral("ok"));
                QCOMPARE(c.chiaviDistinte, c.totale);
                QVERIFY2(primaDelPasso(c) || dopoIlPasso(c), "a part of the pass was kept");
                if (e.fase == Fase::Prima)
                    QVERIFY(primaDelPasso(c));
                if (e.fase == Fase::Dopo)
                    QVERIFY(dopoIlPasso(c));
            }();
            return e.fase;
        });
}

QTEST_GUILESS_MAIN(TestKillDuringPass)
#include "tst_kill_during_pass.moc"
