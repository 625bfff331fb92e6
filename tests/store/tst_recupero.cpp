// A log (-wal) left beside the database by a run that ended without closing
// it, or a hot journal (-journal) that the sqlcipher shell leaves: before the
// store lets the engine fold it into the file it keeps a copy of both, beside
// the file itself when the database is a link, names the copy in any error or
// in a notice given once, and puts the pair back as it was when the result is
// not a sound database. A log that holds no commit changes nothing and is not
// copied, and only the newest copies stay. And after every commit the main
// file alone holds the change, so a crash that loses the log loses nothing.

#include "common/avvisi_attesi.h"
#include "common/connessione_esterna.h"
#include "common/database_di_prova.h"
#include "common/file_di_prova.h"
#include "store/copia_di_recupero.h"
#include "store/database.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Store;

namespace {

const QString password = QStringLiteral("Recupero;PWD=ò 4");

// The file and its log as a crash leaves them: taken while the writer still
// has them open, with the writer's changes in the log only.
struct Immagine {
    QByteArray file;
    QByteArray registro;
};

Immagine dopoUnCrash(const QString& percorso, const QString& chiave, const char* sql)
{
    // Another program, which changes the file and never folds its log back
    // (the engine's own threshold is far away).
    ConnessioneEsterna altro(percorso, chiave);
    altro.esegui(QStringLiteral("PRAGMA wal_autocheckpoint = 0;"));
    if (!altro.esegui(QString::fromUtf8(sql)))
        qFatal("the change did not go in");
    return { contenuto(percorso), contenuto(percorso + QStringLiteral("-wal")) };
}

// The file and its companion taken while another connection is inside the transaction that
// inizio opened; fine then ends it.
Immagine aMetàTransazione(const QString& percorso, const QString& chiave, const QString& inizio,
    const QString& compagno, const QString& fine)
{
    ConnessioneEsterna altro(percorso, chiave);
    if (!altro.esegui(inizio))
        qFatal("the change did not go in");
    Immagine i { contenuto(percorso), contenuto(percorso + compagno) };
    altro.esegui(fine);
    return i;
}

// The file and its log while a transaction is still open: the engine has spilled pages of it
// into the log (a small page cache), but no frame commits it.
Immagine senzaCommit(const QString& percorso, const QString& chiave)
{
    return aMetàTransazione(percorso, chiave,
        QStringLiteral("PRAGMA cache_size = 2; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                       "SELECT i + 1 FROM n WHERE i < 400) INSERT INTO Impegni (Descrizione) "
                       "SELECT printf('mai %d %0200d', i, i) FROM n;"),
        QStringLiteral("-wal"), QStringLiteral("ROLLBACK;"));
}

// The file and its hot journal, as a program in rollback mode (the sqlcipher shell's default)
// leaves them when it ends inside a transaction that has already written to the file.
Immagine conGiornaleCaldo(const QString& percorso, const QString& chiave)
{
    return aMetàTransazione(percorso, chiave,
        QStringLiteral(
            "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 2; BEGIN; DELETE FROM Impegni; "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
            "INSERT INTO Impegni (Descrizione) SELECT printf('giornale %d %0200d', i, i) FROM n;"),
        QStringLiteral("-journal"), QStringLiteral("ROLLBACK; PRAGMA journal_mode = WAL;"));
}

void scrivi(const QString& percorso, const QByteArray& dati)
{
    QFile f(percorso);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(dati), dati.size());
}

QStringList descrizioni(const QString& percorso)
{
    QStringList d;
    Recordset rs = OpenDatabase(percorso, false, false, stringaDiConnessione(password))
                       .OpenRecordset(QString::fromLatin1(queryTutti));
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        d.append(rs.Fields(QStringLiteral("Descrizione")).Value().toString());
    d.sort();
    return d;
}

// The store's refusal to open the file, empty when it opened.
QString rifiuto(const QString& percorso)
{
    try {
        descrizioni(percorso);
    } catch (const ErroreDiArchivio& e) {
        return e.messaggio();
    }
    return {};
}

// The notice of the open's recovery, given once: asked again, it is empty.
QString avvisoDopoApertura(const QString& percorso)
{
    const Database db = OpenDatabase(percorso, false, false, stringaDiConnessione(password));
    const QString avviso = db.prendiAvvisoDiRecupero();
    if (!db.prendiAvvisoDiRecupero().isEmpty())
        qFatal("the notice was given twice");
    return avviso;
}

// What an open of a file with a log beside it said: its recovery notice when it opened, its
// refusal when it did not. Which of the two the engine gives for a log beside an older file is
// the engine's own choice, so it is printed and either is taken.
struct Esito {
    QString avviso;
    QString messaggio;

    const QString& detto() const { return messaggio.isEmpty() ? avviso : messaggio; }
};

Esito apertura(const QString& percorso)
{
    Esito e;
    try {
        e.avviso = avvisoDopoApertura(percorso);
    } catch (const ErroreDiArchivio& errore) {
        e.messaggio = errore.messaggio();
    }
    qInfo("the engine's result: %s", e.messaggio.isEmpty() ? "opened" : qPrintable(e.messaggio));
    return e;
}

QStringList copie(const QString& cartella)
{
    return QDir(cartella).entryList({ QStringLiteral("Vildaro-recupero-*") }, QDir::Files);
}

} // namespace

class TestRecupero : public QObject {
    Q_OBJECT

    QTemporaryDir m_cartella;
    QString m_percorso;

private slots:
    void init()
    {
        soloAvvisiAttesi();
        QVERIFY(m_cartella.isValid());
        for (const QString& nome : elenco(m_cartella.path()))
            QFile::remove(m_cartella.filePath(nome));
        m_percorso = percorsoDatabase(m_cartella.path());
        creaDatabaseDiProva(m_percorso, password);
    }

    // A crash of a writer: the log is folded in, and the pair as the crash
    // left it is kept beside.
    void crashRecoveredWithACopy()
    {
        const Immagine crash = dopoUnCrash(m_percorso, password,
            "INSERT INTO Impegni (Descrizione) VALUES ('solo nel registro');");
        QVERIFY(!crash.registro.isEmpty());
        scrivi(m_percorso, crash.file);
        scrivi(m_percorso + QStringLiteral("-wal"), crash.registro);

        const QString avviso = avvisoDopoApertura(m_percorso);
        QCOMPARE(descrizioni(m_percorso), QStringList { QStringLiteral("solo nel registro") });
        const QStringList fatte = copie(m_cartella.path());
        QCOMPARE(fatte.size(), 2);
        QVERIFY(fatte[0].endsWith(QStringLiteral(".dat")));
        QCOMPARE(fatte[1], fatte[0] + QStringLiteral("-wal"));
        QCOMPARE(contenuto(m_cartella.filePath(fatte[0])), crash.file);
        QCOMPARE(contenuto(m_cartella.filePath(fatte[1])), crash.registro);
        // The user hears of it once, with the copies that lead back.
        qInfo("%s", qPrintable(avviso));
        QVERIFY2(avviso.contains(QDir::toNativeSeparators(m_cartella.filePath(fatte[0]))),
            qPrintable(avviso));
        QVERIFY2(avviso.contains(QDir::toNativeSeparators(m_cartella.filePath(fatte[1]))),
            qPrintable(avviso));
        QVERIFY(avvisoDopoApertura(m_percorso).isEmpty());
    }

    // The database is a link: the engine folds in the log beside the file the link leads to, so
    // that is the pair copied, beside it.
    void logBesideTheTargetOfALink()
    {
#ifdef Q_OS_WIN
        QSKIP("QFile::link makes a shell link on Windows, not a link the engine follows");
#endif
        QTemporaryDir altrove;
        const QString vero = altrove.filePath(QStringLiteral("vero.dat"));
        QVERIFY(QFile::rename(m_percorso, vero));
        QVERIFY(QFile::link(vero, m_percorso));
        const Immagine crash = dopoUnCrash(
            vero, password, "INSERT INTO Impegni (Descrizione) VALUES ('solo nel registro');");
        scrivi(vero, crash.file);
        scrivi(vero + QStringLiteral("-wal"), crash.registro);

        const QString avviso = avvisoDopoApertura(m_percorso);
        QCOMPARE(descrizioni(m_percorso), QStringList { QStringLiteral("solo nel registro") });
        QVERIFY(copie(m_cartella.path()).isEmpty());
        const QStringList fatte
            = QDir(altrove.path()).entryList({ QStringLiteral("vero-recupero-*") }, QDir::Files);
        QCOMPARE(fatte.size(), 2);
        QCOMPARE(contenuto(altrove.filePath(fatte[0])), crash.file);
        QCOMPARE(contenuto(altrove.filePath(fatte[1])), crash.registro);
        QVERIFY2(avviso.contains(altrove.filePath(fatte[0])), qPrintable(avviso));
    }

    // A hot journal rolled back: the file it leaves is in the write-ahead log's mode again, as
    // the program keeps it, and the user is told.
    void hotJournalRolledBackReturnsToTheLog()
    {
        const Immagine crash = conGiornaleCaldo(m_percorso, password);
        QVERIFY(!crash.registro.isEmpty());
        scrivi(m_percorso, crash.file);
        scrivi(m_percorso + QStringLiteral("-journal"), crash.registro);

        const Esito esito = apertura(m_percorso);
        QVERIFY2(esito.messaggio.isEmpty(), qPrintable(esito.messaggio));
        QVERIFY(!esito.avviso.isEmpty());
        QVERIFY(!QFile::exists(m_percorso + QStringLiteral("-journal")));
        ConnessioneEsterna dopo(m_percorso, password);
        sqlite3_stmt* modo = nullptr;
        QCOMPARE(sqlite3_prepare_v2(dopo.motore(), "PRAGMA journal_mode;", -1, &modo, nullptr),
            SQLITE_OK);
        QCOMPARE(sqlite3_step(modo), SQLITE_ROW);
        const QByteArray letto(reinterpret_cast<const char*>(sqlite3_column_text(modo, 0)));
        sqlite3_finalize(modo);
        QCOMPARE(letto, QByteArray("wal"));
        QCOMPARE(dopo.integrita(), QStringLiteral("ok"));
    }

    // A hot journal beside a backup copied back: the engine rolls the journal's pages into
    // whatever file is there. Both are copied first; a result that is not sound is undone.
    void hotJournalBesideARestoredBackup()
    {
        {
            Recordset rs = OpenDatabase(m_percorso, false, false, stringaDiConnessione(password))
                               .OpenRecordset(QStringLiteral("Impegni"));
            rs.AddNew();
            rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("nella copia"));
            rs.Update();
        }
        const QByteArray copiaDiSicurezza = contenuto(m_percorso);
        const Immagine crash = conGiornaleCaldo(m_percorso, password);
        QVERIFY(!crash.registro.isEmpty());
        scrivi(m_percorso, copiaDiSicurezza);
        scrivi(m_percorso + QStringLiteral("-journal"), crash.registro);

        const Esito esito = apertura(m_percorso);
        const QStringList fatte = copie(m_cartella.path());
        QCOMPARE(fatte.size(), 2);
        QCOMPARE(fatte[1], fatte[0] + QStringLiteral("-journal"));
        QCOMPARE(contenuto(m_cartella.filePath(fatte[0])), copiaDiSicurezza);
        QCOMPARE(contenuto(m_cartella.filePath(fatte[1])), crash.registro);
        const QString& detto = esito.detto();
        QVERIFY2(detto.contains(QDir::toNativeSeparators(m_percorso + QStringLiteral("-journal"))),
            qPrintable(detto));
        QVERIFY2(detto.contains(QDir::toNativeSeparators(m_cartella.filePath(fatte[0]))),
            qPrintable(detto));
        QVERIFY2(detto.contains(QDir::toNativeSeparators(m_cartella.filePath(fatte[1]))),
            qPrintable(detto));
        if (!esito.messaggio.isEmpty()) {
            QCOMPARE(contenuto(m_percorso), copiaDiSicurezza);
            QCOMPARE(contenuto(m_percorso + QStringLiteral("-journal")), crash.registro);
        }
    }

    // A log that commits nothing changes nothing: the file opens as it was, with no copy and
    // no notice.
    void logWithoutACommitIsNotCopied_data()
    {
        QTest::addColumn<bool>("soloTestata");
        QTest::newRow("frames of a transaction that never ended") << false;
        QTest::newRow("the log's header alone") << true;
    }

    void logWithoutACommitIsNotCopied()
    {
        QFETCH(bool, soloTestata);
        {
            Recordset rs = OpenDatabase(m_percorso, false, false, stringaDiConnessione(password))
                               .OpenRecordset(QStringLiteral("Impegni"));
            rs.AddNew();
            rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("salvato"));
            rs.Update();
        }
        const Immagine crash = senzaCommit(m_percorso, password);
        QVERIFY(crash.registro.size() > 32);
        scrivi(m_percorso, crash.file);
        scrivi(m_percorso + QStringLiteral("-wal"),
            soloTestata ? crash.registro.left(32) : crash.registro);

        QVERIFY(avvisoDopoApertura(m_percorso).isEmpty());
        QCOMPARE(descrizioni(m_percorso), QStringList { QStringLiteral("salvato") });
        QCOMPARE(copie(m_cartella.path()), QStringList());
    }

    // One pair of copies per crashed start would in the end fill the disk: only the newest few
    // stay, the last one among them.
    void onlyTheNewestCopiesStay()
    {
        constexpr int crash = detail::copieTenute + 3;
        Immagine ultimo;
        for (int i = 0; i < crash; ++i) {
            ultimo = dopoUnCrash(m_percorso, password,
                QStringLiteral("INSERT INTO Impegni (Descrizione) VALUES ('crash %1');")
                    .arg(i)
                    .toUtf8()
                    .constData());
            scrivi(m_percorso, ultimo.file);
            scrivi(m_percorso + QStringLiteral("-wal"), ultimo.registro);
            QVERIFY(!avvisoDopoApertura(m_percorso).isEmpty());
        }
        QCOMPARE(descrizioni(m_percorso).size(), crash);
        const QStringList fatte = copie(m_cartella.path());
        qInfo("%d crashed starts left %lld copies", crash, qint64(fatte.size()));
        QCOMPARE(fatte.size(), 2 * detail::copieTenute);
        bool ultimoTenuto = false;
        for (const QString& nome : fatte)
            ultimoTenuto = ultimoTenuto || contenuto(m_cartella.filePath(nome)) == ultimo.registro;
        QVERIFY(ultimoTenuto);
    }

    // A backup copied back over the file while the crashed run's log stays:
    // whatever the engine makes of the pair, the backup and the log are kept
    // as they were, and an error says where.
    void logBesideARestoredBackup()
    {
        {
            Recordset rs = OpenDatabase(m_percorso, false, false, stringaDiConnessione(password))
                               .OpenRecordset(QStringLiteral("Impegni"));
            rs.AddNew();
            rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("nella copia"));
            rs.Update();
        }
        const QByteArray copiaDiSicurezza = contenuto(m_percorso);
        const Immagine crash = dopoUnCrash(m_percorso, password,
            "DELETE FROM Impegni; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
            "FROM n WHERE i < 300) INSERT INTO Impegni (Descrizione) SELECT "
            "printf('dopo %d', i) FROM n; DROP TABLE Config; CREATE TABLE Config (x);");
        scrivi(m_percorso, copiaDiSicurezza);
        scrivi(m_percorso + QStringLiteral("-wal"), crash.registro);

        const QString messaggio = rifiuto(m_percorso);
        qInfo("the engine's result: %s", messaggio.isEmpty() ? "opened" : qPrintable(messaggio));
        const QStringList fatte = copie(m_cartella.path());
        QCOMPARE(fatte.size(), 2);
        QCOMPARE(contenuto(m_cartella.filePath(fatte[0])), copiaDiSicurezza);
        QCOMPARE(contenuto(m_cartella.filePath(fatte[1])), crash.registro);
        if (!messaggio.isEmpty()) {
            QVERIFY2(messaggio.contains(QDir::toNativeSeparators(m_cartella.filePath(fatte[0]))),
                qPrintable(messaggio));
            QVERIFY2(messaggio.contains(QDir::toNativeSeparators(m_cartella.filePath(fatte[1]))),
                qPrintable(messaggio));
            QCOMPARE(contenuto(m_percorso), copiaDiSicurezza);
            QCOMPARE(contenuto(m_percorso + QStringLiteral("-wal")), crash.registro);
        }
    }

    // The log of another database (another key) beside this one: refused,
    // the pair put back byte for byte, and the copies named.
    void logOfAnotherDatabase()
    {
        QTemporaryDir altrove;
        const QString altro = percorsoDatabase(altrove.path());
        creaDatabaseDiProva(altro, QStringLiteral("un'altra chiave"));
        const Immagine crash = dopoUnCrash(altro, QStringLiteral("un'altra chiave"),
            "INSERT INTO Impegni (Descrizione) VALUES ('altro');");
        const QByteArray prima = contenuto(m_percorso);
        scrivi(m_percorso + QStringLiteral("-wal"), crash.registro);

        const QString messaggio = rifiuto(m_percorso);
        QVERIFY2(!messaggio.isEmpty(), "the foreign log was taken");
        qInfo("%s", qPrintable(messaggio));
        const QStringList fatte = copie(m_cartella.path());
        QCOMPARE(fatte.size(), 2);
        QVERIFY2(messaggio.contains(QDir::toNativeSeparators(m_cartella.filePath(fatte[0]))),
            qPrintable(messaggio));
        QCOMPARE(contenuto(m_percorso), prima);
        QCOMPARE(contenuto(m_percorso + QStringLiteral("-wal")), crash.registro);

        // Tried again, the same pair is refused the same way, with the same copies.
        QCOMPARE(rifiuto(m_percorso), messaggio);
        QCOMPARE(copie(m_cartella.path()), fatte);
    }

    // A run that ends without closing the file leaves the log of its last commit, which the
    // file already holds: the next open folds in nothing new, so it makes no copy and says
    // nothing. Beside an older copy of the file (a backup put back) the same log changes it, and
    // is copied with it first.
    void logOfCommitsTheFileHolds_data()
    {
        QTest::addColumn<bool>("copiaPiuVecchia");
        QTest::newRow("the file as the run left it") << false;
        QTest::newRow("an older copy of the file put back") << true;
    }

    void logOfCommitsTheFileHolds()
    {
        QFETCH(bool, copiaPiuVecchia);
        const QByteArray vecchio = contenuto(m_percorso);
        Immagine crash;
        QStringList scritte;
        {
            const Database db
                = OpenDatabase(m_percorso, false, false, stringaDiConnessione(password));
            Recordset rs = db.OpenRecordset(QStringLiteral("Impegni"));
            // Rows over several pages, then all of them rewritten in one transaction.
            for (int i = 0; i < 200; ++i) {
                rs.AddNew();
                rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("riga %1").arg(i));
                rs.Update();
            }
            Transazione t(db);
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
                const QString d = rs.Fields(QStringLiteral("Descrizione")).Value().toString()
                    + QStringLiteral(" riscritta ") + QString(40, u'x');
                rs.Edit();
                rs.Collect(QStringLiteral("Descrizione"), d);
                rs.Update();
                scritte.append(d);
            }
            t.conferma();
            crash = { contenuto(m_percorso), contenuto(m_percorso + QStringLiteral("-wal")) };
        }
        scritte.sort();
        QVERIFY2(crash.registro.size() > 32, "no log left to open with");
        scrivi(m_percorso, copiaPiuVecchia ? vecchio : crash.file);
        scrivi(m_percorso + QStringLiteral("-wal"), crash.registro);

        const Esito esito = apertura(m_percorso);
        const QStringList fatte = copie(m_cartella.path());
        if (!copiaPiuVecchia) {
            QCOMPARE(esito.messaggio, QString());
            QCOMPARE(esito.avviso, QString());
            QCOMPARE(fatte, QStringList());
            QCOMPARE(descrizioni(m_percorso), scritte);
            return;
        }
        QCOMPARE(fatte.size(), 2);
        QCOMPARE(contenuto(m_cartella.filePath(fatte[0])), vecchio);
        QCOMPARE(contenuto(m_cartella.filePath(fatte[1])), crash.registro);
        QVERIFY2(esito.detto().contains(QDir::toNativeSeparators(m_cartella.filePath(fatte[0]))),
            qPrintable(esito.detto()));
    }

    // Every committed change is in the main file at once: a crash that also
    // loses the log (deleted, or not copied with the file) loses nothing.
    void mainFileAloneHoldsEveryCommit()
    {
        const Database db = OpenDatabase(m_percorso, false, false, stringaDiConnessione(password));
        Recordset rs = db.OpenRecordset(QStringLiteral("Impegni"));
        rs.AddNew();
        rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("uno"));
        rs.Update();
        {
            Transazione t(db);
            rs.AddNew();
            rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("due"));
            rs.Update();
            t.conferma();
        }
        rs.MoveFirst();
        rs.Delete();
        // The file as a crash leaves it, the log lost with it.
        const QByteArray soloIlFile = contenuto(m_percorso);

        QTemporaryDir dopo;
        const QString copia = percorsoDatabase(dopo.path());
        scrivi(copia, soloIlFile);
        QCOMPARE(descrizioni(copia), QStringList { QStringLiteral("due") });
    }
};

QTEST_GUILESS_MAIN(TestRecupero)
#include "tst_recupero.moc"
