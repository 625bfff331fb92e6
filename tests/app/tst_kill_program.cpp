// The real program killed outright (SIGKILL) at random moments of its start,
// while the pass rewrites the stale day counts of a large file and purges the
// past rows. Whatever the moment, the file must pass the engine's integrity
// check and hold the table either as it was or after the whole pass, and the
// next start must bring it to the state after the pass. A log left by the
// kill is kept as a copy by that next start, beside the file.

#include "common/avvisi_attesi.h"
#include "common/connessione_esterna.h"
#include "common/file_di_prova.h"
#include "common/processo_ucciso.h"
#include "store/impostazione_password.h"
#include "store/schema.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlcipher/sqlite3.h>

#include <sys/stat.h>

#include <cstring>

namespace {

const QString password = QStringLiteral("Avvio;PWD=à 5");
constexpr int righe = 40000;
// Days from today: (i % 400) - 100, so a quarter of the rows lie in the past.
constexpr int passate = righe / 4;
constexpr int stantio = 999;

struct Stato {
    QString integrita;
    qint64 totale = -1;
    qint64 stantii = -1;
    qint64 passatiVivi = -1;
    qint64 chiaviDistinte = -1;

    bool prima() const { return totale == righe && stantii == righe && passatiVivi == passate; }
    bool dopo() const { return totale == righe - passate && stantii == 0 && passatiVivi == 0; }
};

Stato leggi(ConnessioneEsterna& connessione, const QDate& oggi)
{
    Stato s;
    s.integrita = connessione.integrita();
    sqlite3* db = connessione.motore();
    sqlite3_stmt* st = nullptr;
    const QByteArray oggiIso = oggi.toString(Qt::ISODate).toLatin1();
    if (sqlite3_prepare_v2(db,
            "SELECT count(*), total(Differenza = ?2), total(Data < ?1), "
            "count(DISTINCT \"ID Impegni\") FROM Impegni;",
            -1, &st, nullptr)
            == SQLITE_OK
        && sqlite3_bind_text(st, 1, oggiIso.constData(), int(oggiIso.size()), SQLITE_TRANSIENT)
            == SQLITE_OK
        && sqlite3_bind_int(st, 2, stantio) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        s.totale = sqlite3_column_int64(st, 0);
        s.stantii = sqlite3_column_int64(st, 1);
        s.passatiVivi = sqlite3_column_int64(st, 2);
        s.chiaviDistinte = sqlite3_column_int64(st, 3);
    }
    sqlite3_finalize(st);
    return s;
}

// Read the way the next program would: a connection of its own, closed after.
// Read-only and on a copy, so that a log the kill left stays for the next start.
Stato leggiSenzaToccare(const QString& percorso, const QDate& oggi, bool colRegistro = true)
{
    QTemporaryDir copia;
    const QString file = copia.filePath(QStringLiteral("copia.dat"));
    QFile::copy(percorso, file);
    if (colRegistro && QFile::exists(percorso + QStringLiteral("-wal")))
        QFile::copy(percorso + QStringLiteral("-wal"), file + QStringLiteral("-wal"));
    ConnessioneEsterna connessione(file, password);
    return leggi(connessione, oggi);
}

// The program's folder put back as the installation left it: the prepared
// file, its key file and the program; nothing of the last trial.
void ripristina(const QString& cartella, const QString& originale)
{
    for (const QString& nome : elenco(cartella))
        QFile::remove(QDir(cartella).filePath(nome));
    QVERIFY(QFile::copy(originale, Store::percorsoDatabase(cartella)));
    QVERIFY(QFile::copy(QStringLiteral(VILDARO_EXECUTABLE), cartella + QStringLiteral("/Vildaro")));
    QFile chiave(Store::percorsoFileChiave(Store::percorsoDatabase(cartella)));
    QVERIFY(chiave.open(QIODevice::WriteOnly));
    QVERIFY(chiave.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    chiave.write(password.toUtf8());
}

// When the file was last written, to the nanosecond.
qint64 scritto(const QString& percorso)
{
    struct stat st { };
    if (::stat(QFile::encodeName(percorso).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Whether every frame of the log beside `percorso` has gone into the file, by the engine's
// index beside it: the frames the log holds (in its header, at byte 16) against the mark of
// those copied into the file (at byte 96). True as well when there is no index, or no log.
bool registroNelFile(const QString& percorso)
{
    QFile indice(percorso + QStringLiteral("-shm"));
    if (!indice.open(QIODevice::ReadOnly))
        return true;
    const QByteArray testa = indice.read(100);
    if (testa.size() < 100)
        return false;
    quint32 quadri = 0, copiati = 0;
    std::memcpy(&quadri, testa.constData() + 16, sizeof quadri);
    std::memcpy(&copiati, testa.constData() + 96, sizeof copiati);
    return quadri == copiati;
}

// Starts the program and returns when its pass has been kept, or after
// `limite` ms; the program, which then shows its window, is killed. The
// store folds its log into the file after the commit, and leaves the log in
// place: the file's time of writing and the engine's index say so without
// another connection that would hold the file.
// Where the pass has nothing to write (`daScrivere` false), the start has
// worked when the program is still running, its window shown, after a second.
qint64 avviaFinoAlPassoFatto(const QString& cartella, qint64 limite, bool daScrivere = true)
{
    const QString percorso = Store::percorsoDatabase(cartella);
    const qint64 primaScrittura = scritto(percorso);
    QProcess programma;
    inoltraAvvisiDelProgramma(programma);
    QElapsedTimer orologio;
    orologio.start();
    programma.start(cartella + QStringLiteral("/Vildaro"), {});
    programma.waitForStarted(10000);
    qint64 fatto = -1;
    while (orologio.elapsed() < limite && programma.state() == QProcess::Running) {
        const bool scrittoOra = scritto(percorso) != primaScrittura && registroNelFile(percorso);
        if (daScrivere ? scrittoOra : orologio.elapsed() >= 1000) {
            fatto = orologio.elapsed();
            break;
        }
        QTest::qWait(5);
    }
    programma.kill();
    programma.waitForFinished(10000);
    return fatto;
}

} // namespace

class TestKillProgram : public QObject {
    Q_OBJECT

private slots:

    void init() { soloAvvisiAttesi(); }
    void everyKillOfTheStartLeavesThePassWholeOrUndone();
};

void TestKillProgram::everyKillOfTheStartLeavesThePassWholeOrUndone()
{
    const QDate oggi = QDate::currentDate();
    QTemporaryDir radice;
    QVERIFY(radice.isValid());
    const QString originale = radice.filePath(QStringLiteral("preparato.dat"));
    const QString cartella = radice.filePath(QStringLiteral("programma"));
    QVERIFY(QDir().mkpath(cartella));
    const QString percorso = Store::percorsoDatabase(cartella);
    ProcessoUcciso::preparaPerIlPasso(originale, password, oggi, righe, stantio);
    if (QTest::currentTestFailed())
        return;

    // An uninterrupted start: how long until the pass has kept its work.
    ripristina(cartella, originale);
    const qint64 durata = avviaFinoAlPassoFatto(cartella, 120000);
    QVERIFY2(durata > 0, "the pass did not finish");
    qInfo("uninterrupted start: the pass is kept after %lld ms", durata);

    constexpr int prove = 16;
    int prima = 0, dopo = 0, conRegistro = 0, conCommitCopiati = 0, copie = 0;
    const quint32 seme = QRandomGenerator::global()->generate();
    qInfo("kill moments drawn with seed %u", seme);
    QRandomGenerator casuale(seme);
    for (int i = 0; i < prove; ++i) {
        // Spread over the start and past the pass: a loaded machine runs the
        // trials slower than the uninterrupted start it measured.
        const qint64 ms = (i * durata * 14 / 10 + qint64(casuale.bounded(quint32(durata)))) / prove;
        ripristina(cartella, originale);
        const auto e = ProcessoUcciso::esegui(
            cartella + QStringLiteral("/Vildaro"), {}, ProcessoUcciso::Momento { ms, {} });
        const bool registro = QFileInfo(percorso + QStringLiteral("-wal")).size() > 0;
        const Stato s = leggiSenzaToccare(percorso, oggi);
        // A log that changes what the file holds has a commit, and must be copied; one that
        // changes nothing either holds no commit (not copied) or one the file already holds.
        const Stato soloIlFile = leggiSenzaToccare(percorso, oggi, false);
        const bool conCommit
            = registro && (soloIlFile.totale != s.totale || soloIlFile.stantii != s.stantii);
        qInfo("trial %d: kill at %lld ms%s: %lld rows, %lld stale, %lld past%s", i, ms,
            e.finito ? " (had already ended)" : "", s.totale, s.stantii, s.passatiVivi,
            registro ? ", a log left" : "");
        QCOMPARE(s.integrita, QStringLiteral("ok"));
        QCOMPARE(s.chiaviDistinte, s.totale);
        QVERIFY2(s.prima() || s.dopo(), "a part of the pass was kept");
        prima += s.prima();
        dopo += s.dopo();
        conRegistro += registro;

        // The next start works, and keeps the log it folds in.
        QVERIFY2(avviaFinoAlPassoFatto(cartella, 60000, !s.dopo() || registro) > 0,
            "the next start failed");
        const Stato poi = [&] {
            ConnessioneEsterna connessione(percorso, password);
            return leggi(connessione, oggi);
        }();
        QCOMPARE(poi.integrita, QStringLiteral("ok"));
        QVERIFY(poi.dopo());
        const int fatte = int(
            QDir(cartella).entryList({ QStringLiteral("Vildaro-recupero-*") }, QDir::Files).size());
        if (conCommit)
            QCOMPARE(fatte, 2);
        else if (!registro)
            QCOMPARE(fatte, 0);
        else
            QVERIFY2(fatte == 0 || fatte == 2, "the copies are not a pair");
        copie += fatte / 2;
        conCommitCopiati += conCommit;
    }
    qInfo("Vildaro killed %d times during its start: %d left the table as it was, %d after the "
          "whole pass, 0 corrupt, 0 partial; %d left a log, %d of them changing the file, kept "
          "as %d pairs of copies by the next start",
        prove, prima, dopo, conRegistro, conCommitCopiati, copie);
    QVERIFY2(prima > 0, "no kill landed before the pass was kept");
}

QTEST_GUILESS_MAIN(TestKillProgram)
#include "tst_kill_program.moc"
