// VildaroDb startup, the logon start the installer offers, run as the installer runs it: the
// settings row and the logon entry made and removed together, as the settings dialog does, and
// a refusal that leaves both as they were.

#include "common/avvisi_attesi.h"
#include "common/connessione_esterna.h"
#include "common/file_di_prova.h"
#include "common/xdg_sandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives the VildaroDb executable as a child process and judges it from outside, by exit code,
// error output, the database file and the logon entry on disk. Before each case init sets a new
// folder in the shared members, and the case then makes its own XdgSandbox before its first run,
// since the child is given no environment but the test's own. A case that needs a database runs
// create first, which also leaves the key file that startupNelFile reads.
struct Esito {
    int codice = -1;
    QString uscita;
    QString errori;
};

// A tool that does not start, crashes or runs past 60 seconds gives a default Esito. Its code of
// -1 matches none of the codes expected here, 0, 1 or 2, so the case fails instead of taking a
// crash for a refusal.
Esito vildaroDb(const QStringList& argomenti)
{
    QProcess p;
    p.start(QStringLiteral(VILDARO_TEST_VILDARODB), argomenti);
    if (!p.waitForStarted() || !p.waitForFinished(60'000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError()) };
}

} // namespace

class TestAvvioAllAccesso : public QObject {
    Q_OBJECT

    QTemporaryDir m_radice;
    // Both paths are set again by init before each case and each data row.
    QString m_cartella;
    QString m_db;

    // The Startup field as another program reads it, with the key the tool stored.
    QString startupNelFile() const
    {
        // Read at each call, so the key is the one on disk at that moment.
        const QString chiave = QString::fromUtf8(contenuto(m_cartella + "/Vildaro.key"));
        ConnessioneEsterna c(m_db, chiave);
        // Startup is taken as the last field of the row: "Config|0|1|1" gives "1". Without a
        // Config row the result is null, which equals neither "0" nor "1".
        for (const QString& riga : c.ogniRiga())
            if (riga.startsWith(QStringLiteral("Config|")))
                return riga.section(u'|', -1);
        return {};
    }

private slots:
    void init()
    {
        soloAvvisiAttesi();
        QVERIFY(m_radice.isValid());
        // One folder per case: each makes its own database.
        m_cartella = m_radice.filePath(QStringLiteral("Agenda di Zoë %1 %2")
                                           .arg(QLatin1String(QTest::currentTestFunction()),
                                               QString::fromUtf8(QTest::currentDataTag())));
        // The name has blanks and a letter outside ASCII, so every path handed to the tool tests
        // its quoting and encoding too.
        QVERIFY(QDir().mkpath(m_cartella));
        m_db = m_cartella + QStringLiteral("/Vildaro.dat");
    }

    void onThenOffFollowsTheDialog()
    {
        XdgSandbox xdg;
        QVERIFY(xdg.isValid());
        QCOMPARE(vildaroDb({ QStringLiteral("create"), m_cartella }).codice, 0);
        const QString voce = xdg.autostart() + QStringLiteral("/Vildaro.desktop");

        Esito e = vildaroDb({ QStringLiteral("startup"), m_cartella, QStringLiteral("on") });
        QVERIFY2(e.codice == 0, qPrintable(e.errori));
        QCOMPARE(startupNelFile(), QStringLiteral("1"));
        const QString testo = QString::fromUtf8(contenuto(voce));
        // The quotes matter: without them the blanks in the folder's name would split the command.
        QVERIFY2(testo.contains(QStringLiteral("Exec=\"%1/Vildaro\"").arg(m_cartella)),
            qPrintable(testo));

        // Twice is no failure: the entry is written again.
        QCOMPARE(
            vildaroDb({ QStringLiteral("startup"), m_cartella, QStringLiteral("on") }).codice, 0);
        // One off must undo two ons, so the second on may not leave another entry behind.
        e = vildaroDb({ QStringLiteral("startup"), m_cartella, QStringLiteral("off") });
        QVERIFY2(e.codice == 0, qPrintable(e.errori));
        QCOMPARE(startupNelFile(), QStringLiteral("0"));
        QVERIFY(!QFile::exists(voce));
    }

    // Nothing is written when the file cannot be opened or the words are wrong.
    void refusalsChangeNothing_data()
    {
        // The tail follows "startup" and the folder on the command line. Code 1 is a run that
        // failed on the file, 2 a command line the tool does not accept.
        QTest::addColumn<QStringList>("coda");
        QTest::addColumn<bool>("chiaveSbagliata");
        QTest::addColumn<int>("codice");
        QTest::newRow("a key that does not open the file") << QStringList { "on" } << true << 1;
        QTest::newRow("neither on nor off") << QStringList { "sì" } << false << 2;
        QTest::newRow("no choice") << QStringList {} << false << 2;
    }
    void refusalsChangeNothing()
    {
        QFETCH(QStringList, coda);
        QFETCH(bool, chiaveSbagliata);
        QFETCH(int, codice);
        XdgSandbox xdg;
        QVERIFY(xdg.isValid());
        QCOMPARE(vildaroDb({ QStringLiteral("create"), m_cartella }).codice, 0);
        const QString fileChiave = m_cartella + QStringLiteral("/Vildaro.key");
        if (chiaveSbagliata) {
            // The block's end closes the file, which flushes the wrong key before the tool reads
            // it.
            QFile f(fileChiave);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("non-la-chiave");
        }
        // Taken after create, so that only what startup does can make a difference.
        const QByteArray prima = contenuto(m_db);

        const Esito e = vildaroDb(QStringList { QStringLiteral("startup"), m_cartella } + coda);
        QCOMPARE(e.codice, codice);
        QVERIFY(!e.errori.isEmpty());
        QCOMPARE(contenuto(m_db), prima);
        QVERIFY(!QFile::exists(xdg.autostart() + QStringLiteral("/Vildaro.desktop")));
    }

    void aMissingDatabaseIsNamed()
    {
        XdgSandbox xdg;
        QVERIFY(xdg.isValid());
        const Esito e = vildaroDb({ QStringLiteral("startup"), m_cartella, QStringLiteral("on") });
        QCOMPARE(e.codice, 1);
        QVERIFY2(e.errori.contains(m_db), qPrintable(e.errori));
        // SQLite by default makes a file that is missing when it opens it; the folder must stay
        // empty.
        QCOMPARE(elenco(m_cartella), QStringList {});
        QVERIFY(!QFile::exists(xdg.autostart() + QStringLiteral("/Vildaro.desktop")));
    }
};

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAvvioAllAccesso)
#include "tst_avvio_all_accesso.moc"
