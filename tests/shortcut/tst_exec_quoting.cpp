// Entries for programs in folders whose names a command line takes apart: each must validate,
// parse back the way GLib's launcher parses it to exactly the program and its arguments, and
// start exactly that program through a real launcher.

#include "common/entry_tools.h"
#include "common/glib_reading.h"
#include "common/xdg_sandbox.h"

#include "shortcut/shortcut.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

class TestExecQuoting : public QObject {
    Q_OBJECT

private slots:
    void entryValidatesAndReadsBack_data();
    void entryValidatesAndReadsBack();
    void launcherStartsExactlyTheProgram_data();
    void launcherStartsExactlyTheProgram();

private:
    static void hostileFolders(bool forTheLauncher);
};

namespace {

// The program's folder inside the sandbox, made with every parent.
QString programFolder(const XdgSandbox& sandbox, const QString& folderName)
{
    const QString folder = sandbox.root() + QStringLiteral("/installati/") + folderName;
    return QDir().mkpath(folder) ? folder : QString();
}

} // namespace

void TestExecQuoting::hostileFolders(bool forTheLauncher)
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QStringList>("arguments");

    const QStringList none;
    QTest::newRow("blanks") << QStringLiteral("Programmi di prova/Vildaro 1.0")
                            << QStringList { "/new" };
    QTest::newRow("double quotes") << QStringLiteral("il \"mio\" programma") << none;
    QTest::newRow("single quotes")
        << QStringLiteral("l'agenda d'ufficio") << QStringList { "/edit" };
    QTest::newRow("dollar signs") << QStringLiteral("$HOME e ${PATH} $(id)") << none;
    QTest::newRow("backticks") << QStringLiteral("`id` e `uname -a`") << none;
    QTest::newRow("backslashes") << QStringLiteral("C:\\Programmi\\\\Vildaro\\") << none;
    QTest::newRow("backslash before a quote") << QStringLiteral("a\\\"b\\$c\\`d") << none;
    QTest::newRow("shell characters") << QStringLiteral("a;b&c|d<e>f*?#()~!{}[]") << none;
    QTest::newRow("letters outside ASCII") << QStringLiteral("Zoë àèìòù ß 日本") << none;
    QTest::newRow("line break and tab") << QStringLiteral("due\nrighe\tcon tab") << none;
    QTest::newRow("blank at the end ") << QStringLiteral("fine ") << none;
    QTest::newRow("hostile argument")
        << QStringLiteral("semplice") << QStringList { QStringLiteral("a b\"c$d`e\\f"), QString() };
    QTest::newRow("everything") << QStringLiteral("C:\\Users\\Zoë \"x\" $y `z` l'a;b")
                                << QStringList { "/new" };
    if (!forTheLauncher) {
        // GLib's launcher looks the program up before it turns %% into %, so it cannot start a
        // program in such a folder however the entry is written; the entry still follows the
        // rules and reads back.
        QTest::newRow("percent signs")
            << QStringLiteral("100% sicuro %f %u %%") << QStringList { "/new" };
        QTest::newRow("percent in an argument") << QStringLiteral(
            "semplice") << QStringList { QStringLiteral("50%"), QStringLiteral("%U") };
    }
}

void TestExecQuoting::entryValidatesAndReadsBack_data()
{
    hostileFolders(false);
}

void TestExecQuoting::entryValidatesAndReadsBack()
{
    QFETCH(QString, folderName);
    QFETCH(QStringList, arguments);
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString folder = programFolder(sandbox, folderName);
    QVERIFY(!folder.isEmpty());
    const QString target = folder + QStringLiteral("/Vildaro");
    const QString icon = folder + QStringLiteral("/Vildaro.svg");
    QVERIFY(QDir().mkpath(sandbox.applications()));

    // Once as a menu entry and once as a logon entry, whose extra keys must validate too.
    for (const QString& place : { sandbox.applications(), sandbox.autostart() }) {
        shortcut::create({ toPath(place), "Vildaro - Nuovo", toPath(target), toStrings(arguments),
            toPath(icon) });
        const QString file = place + QStringLiteral("/Vildaro - Nuovo.desktop");

        QString report;
        QVERIFY2(validatesEntry(file, &report), qPrintable(report));

        const EntryReadBack entry = readLikeGlib(QFile::encodeName(file).toStdString());
        QVERIFY2(entry.error.empty(), entry.error.c_str());
        QCOMPARE(QString::fromStdString(entry.type), QStringLiteral("Application"));
        QCOMPARE(QString::fromStdString(entry.name), QStringLiteral("Vildaro - Nuovo"));
        QCOMPARE(QString::fromStdString(entry.icon), icon);
        QCOMPARE(toList(entry.argv), QStringList { target } + arguments);
    }
}

void TestExecQuoting::launcherStartsExactlyTheProgram_data()
{
    hostileFolders(true);
}

void TestExecQuoting::launcherStartsExactlyTheProgram()
{
    QFETCH(QString, folderName);
    QFETCH(QStringList, arguments);
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString folder = programFolder(sandbox, folderName);
    QVERIFY(!folder.isEmpty());
    const QString target = folder + QStringLiteral("/Vildaro");
    QVERIFY(placeRecorder(QStringLiteral(VILDARO_LAUNCH_RECORDER), target));
    QVERIFY(QDir().mkpath(sandbox.applications()));
    shortcut::create(
        { toPath(sandbox.applications()), "Vildaro", toPath(target), toStrings(arguments), {} });

    QString failure;
    const QStringList started
        = launchEntry(sandbox.applications() + QStringLiteral("/Vildaro.desktop"),
            sandbox.root() + QStringLiteral("/avviato"), &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(started, QStringList { QFileInfo(target).canonicalFilePath() } + arguments);
}

QTEST_GUILESS_MAIN(TestExecQuoting)
#include "tst_exec_quoting.moc"
