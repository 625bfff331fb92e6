// A writer killed outright (SIGKILL: no handler, no close) at random moments
// before, during and after one big transaction over the table cursor. Whatever
// the moment, the file must pass the engine's integrity check, keep every row,
// and hold either all the old values or all the new ones, never a mix.

#include "store/schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sqlcipher/sqlite3.h>

namespace {

const QString password = QStringLiteral("Kill;PWD=è 7");
constexpr int righe = 100000;

struct Contenuto {
    QString integrita;
    qint64 totale = -1;
    qint64 vecchie = -1;
    qint64 nuove = -1;
    qint64 chiaviDistinte = -1;
};

// Opens the file as the next start of the program would, on a read-write
// connection of its own, so that a -wal left by the killed writer is recovered.
Contenuto leggi(const QString& path)
{
    Contenuto c;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        c.integrita = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return c;
    }
    const QByteArray k = password.toUtf8();
    sqlite3_key(db, k.constData(), k.size());
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &st, nullptr) == SQLITE_OK) {
        QStringList esiti;
        while (sqlite3_step(st) == SQLITE_ROW)
            esiti.append(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        c.integrita = esiti.join(u'\n');
    } else {
        c.integrita = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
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
    sqlite3_close_v2(db);
    return c;
}

void prepara(const QString& path)
{
    Store::creaDatabase(path, password);
    sqlite3* db = nullptr;
    QCOMPARE(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    const QByteArray k = password.toUtf8();
    sqlite3_key(db, k.constData(), k.size());
    const QByteArray sql = QStringLiteral(
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO Impegni (Data, OraInizio, OraFine, Descrizione, Anticipo, Differenza) "
        "SELECT '2031-05-17', '08:30', '09', 'vecchio', 1 + i % 30, 0 FROM n;"
        "COMMIT;")
                               .arg(righe)
                               .toUtf8();
    char* errore = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &errore);
    const QString testo = QString::fromUtf8(errore ? errore : "");
    sqlite3_free(errore);
    sqlite3_close_v2(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(testo));
}

// Puts the prepared file back, without the companions of the last trial.
void ripristina(const QString& originale, const QString& path)
{
    for (const char* suffisso : { "", "-wal", "-shm", "-journal" })
        QFile::remove(path + QLatin1String(suffisso));
    QVERIFY(QFile::copy(originale, path));
}

enum class Fase { PrimaDellaTransazione, DuranteLaTransazione, DopoIlCommit };

const char* nome(Fase f)
{
    switch (f) {
    case Fase::PrimaDellaTransazione:
        return "before the transaction";
    case Fase::DuranteLaTransazione:
        return "inside the transaction";
    case Fase::DopoIlCommit:
        return "after the commit";
    }
    return "";
}

struct Esito {
    Fase fase = Fase::PrimaDellaTransazione;
    qint64 msTransazione = -1; // when "transazione" was read, from the start
    qint64 msCommit = -1; // when "commit" was read
    qint64 msFatto = -1; // when "fatto" was read
    bool finito = false; // ended by itself before the kill
};

// When to kill: `ms` after the start, or as soon as the writer has said
// `parola`.
struct Momento {
    qint64 ms = -1;
    QByteArray parola;
};

// Runs the writer and kills it at `momento`, unless it ends before.
Esito esegui(const QString& path, const Momento& momento)
{
    Esito e;
    QProcess scrittore;
    scrittore.setProgram(QStringLiteral(VILDARO_STORE_BULK_WRITER));
    scrittore.setArguments({ path, password });
    scrittore.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer orologio;
    orologio.start();
    scrittore.start();
    if (!scrittore.waitForStarted(10000))
        return e;

    QByteArray uscita;
    bool parolaLetta = false;
    const auto leggiUscita = [&] {
        uscita += scrittore.readAllStandardOutput();
        const auto segna = [&](const char* riga, qint64& ms) {
            if (ms < 0 && uscita.contains(QByteArray(riga) + '\n'))
                ms = orologio.elapsed();
        };
        segna("transazione", e.msTransazione);
        segna("commit", e.msCommit);
        segna("fatto", e.msFatto);
        parolaLetta = !momento.parola.isEmpty() && uscita.contains(momento.parola + '\n');
    };
    while (scrittore.state() == QProcess::Running && !parolaLetta) {
        if (momento.parola.isEmpty() && orologio.elapsed() >= momento.ms)
            break;
        const qint64 resto = momento.parola.isEmpty() ? momento.ms - orologio.elapsed() : 50;
        scrittore.waitForReadyRead(int(std::clamp<qint64>(resto, 1, 50)));
        leggiUscita();
    }
    if (scrittore.state() == QProcess::Running)
        scrittore.kill(); // SIGKILL
    else
        e.finito = true;
    scrittore.waitForFinished(10000);
    leggiUscita();
    e.fase = e.msFatto >= 0    ? Fase::DopoIlCommit
        : e.msTransazione >= 0 ? Fase::DuranteLaTransazione
                               : Fase::PrimaDellaTransazione;
    return e;
}

} // namespace

class TestKillDuringWrite : public QObject {
    Q_OBJECT

private slots:
    void everyKillLeavesAllOldOrAllNew();
};

void TestKillDuringWrite::everyKillLeavesAllOldOrAllNew()
{
    QTemporaryDir cartella;
    QVERIFY(cartella.isValid());
    const QString originale = cartella.filePath(QStringLiteral("preparato.dat"));
    const QString path = Store::databasePath(cartella.path());
    prepara(originale);
    if (QTest::currentTestFailed())
        return;
    {
        const Contenuto c = leggi(originale);
        QCOMPARE(c.integrita, QStringLiteral("ok"));
        QCOMPARE(c.vecchie, qint64(righe));
    }

    // An uninterrupted run: every row new, and how long the phases take here.
    ripristina(originale, path);
    const Esito intero = esegui(path, Momento { 600000, {} });
    QVERIFY(intero.finito);
    QCOMPARE(intero.fase, Fase::DopoIlCommit);
    {
        const Contenuto c = leggi(path);
        QCOMPARE(c.integrita, QStringLiteral("ok"));
        QCOMPARE(c.totale, qint64(righe));
        QCOMPARE(c.nuove, qint64(righe));
    }
    qInfo("uninterrupted run: transaction open after %lld ms, commit from %lld to %lld ms",
        intero.msTransazione, intero.msCommit, intero.msFatto);

    const quint32 seme = QRandomGenerator::global()->generate();
    qInfo("kill moments drawn with seed %u", seme);
    QRandomGenerator casuale(seme);
    const auto traZeroE
        = [&](qint64 fine) { return qint64(casuale.bounded(qMax<qint64>(1, fine))); };

    // One kill while the writer opens the file; then moments stratified over
    // the whole run (and a little past the commit), so that they spread over
    // the walk; one as the commit starts; last, one right after the writer has
    // said "fatto", while it closes the file.
    QList<Momento> momenti { { traZeroE(intero.msTransazione), {} } };
    const int strati = 6;
    const qint64 finestra = intero.msFatto + intero.msFatto / 20;
    for (int i = 0; i < strati; ++i)
        momenti.append(Momento { (i * finestra + traZeroE(finestra)) / strati, {} });
    momenti.append(Momento { -1, "commit" });
    momenti.append(Momento { -1, "fatto" });

    int durante = 0;
    int prova = 0;
    const auto uccidiEControlla = [&](const Momento& momento) {
        ripristina(originale, path);
        const Esito e = esegui(path, momento);
        const Contenuto c = leggi(path);
        const QByteArray quando = momento.parola.isEmpty() ? QByteArray::number(momento.ms) + " ms"
                                                           : "\"" + momento.parola + "\"";
        qInfo("trial %d: kill at %s, %s%s: %lld old, %lld new", prova++, quando.constData(),
            nome(e.fase), e.finito ? " (had already ended)" : "", c.vecchie, c.nuove);
        QCOMPARE(c.integrita, QStringLiteral("ok"));
        QCOMPARE(c.totale, qint64(righe));
        QCOMPARE(c.chiaviDistinte, qint64(righe));
        QVERIFY2(c.vecchie == righe || c.nuove == righe, "a mix of old and new rows");
        if (e.fase == Fase::PrimaDellaTransazione)
            QCOMPARE(c.vecchie, qint64(righe));
        if (e.fase == Fase::DopoIlCommit)
            QCOMPARE(c.nuove, qint64(righe));
        if (e.fase == Fase::DuranteLaTransazione)
            ++durante;
    };
    for (const Momento& momento : momenti) {
        uccidiEControlla(momento);
        if (QTest::currentTestFailed())
            return;
    }
    // A loaded machine can shift every moment out of the walk: aim into it.
    for (int altro = 0; durante == 0 && altro < 5; ++altro) {
        uccidiEControlla(
            { intero.msTransazione + traZeroE(intero.msCommit - intero.msTransazione), {} });
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY2(durante > 0, "no kill landed inside the transaction");
}

QTEST_GUILESS_MAIN(TestKillDuringWrite)
#include "tst_kill_during_write.moc"
