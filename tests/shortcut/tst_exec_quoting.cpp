// Entries for programs in folders whose names a command line takes apart: each must validate,
// parse back the way GLib's launcher parses it to exactly the program and its arguments, and
// start exactly that program through a real launcher.

#include "../common/glib_reading.h"
#include "../common/xdg_sandbox.h"

#include "shortcut/shortcut.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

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

QString validatorReport(const QString& file, bool* valid)
{
    QProcess validator;
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(QStringLiteral("desktop-file-validate"), { file });
    if (!validator.waitForFinished(30000)) {
        *valid = false;
        return QStringLiteral("desktop-file-validate did not run: ") + validator.errorString();
    }
    *valid = validator.exitStatus() == QProcess::NormalExit && validator.exitCode() == 0;
    return QString::fromUtf8(validator.readAll());
}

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

        bool valid = false;
        const QString report = validatorReport(file, &valid);
        QVERIFY2(valid, qPrintable(report));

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
    QVERIFY(QFile::copy(QStringLiteral(VILDARO_LAUNCH_RECORDER), target));
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QDir().mkpath(sandbox.applications()));
    shortcut::create(
        { toPath(sandbox.applications()), "Vildaro", toPath(target), toStrings(arguments), {} });

    const QString record = sandbox.root() + QStringLiteral("/avviato");
    QProcess launcher;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VILDARO_LAUNCH_RECORD"), record);
    launcher.setProcessEnvironment(environment);
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    launcher.start(QStringLiteral("gio"),
        { QStringLiteral("launch"), sandbox.applications() + QStringLiteral("/Vildaro.desktop") });
    QVERIFY2(launcher.waitForFinished(30000), qPrintable(launcher.errorString()));
    QVERIFY2(launcher.exitCode() == 0, launcher.readAll().constData());

    // The launcher returns once the program is spawned; the program writes its record after.
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(record) && waited.elapsed() < 20000) {
        QThread::msleep(20);
    }
    QFile file(record);
    QVERIFY2(file.open(QIODevice::ReadOnly), "the launcher did not start the program");
    QList<QByteArray> lines = file.readAll().split('\0');
    QVERIFY(!lines.isEmpty() && lines.takeLast().isEmpty());
    QStringList started;
    for (const QByteArray& line : lines) {
        started << QString::fromUtf8(line);
    }
    QCOMPARE(started, QStringList { QFileInfo(target).canonicalFilePath() } + arguments);
}

QTEST_GUILESS_MAIN(TestExecQuoting)
#include "tst_exec_quoting.moc"
