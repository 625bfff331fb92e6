// Entries for programs in folders whose names a command line takes apart: each must validate,
// parse back the way GLib's launcher parses it to exactly the program and its arguments (given to
// env where systemd would refuse the program), start exactly that program through a real
// launcher (GLib's, and dex, which GNOME-less sessions use for logon entries), and, as a logon
// entry, become through systemd's generator a unit that systemd accepts and that runs the same
// command.

#include "common/avvisi_attesi.h"
#include "common/entry_tools.h"
#include "common/glib_reading.h"
#include "common/xdg_sandbox.h"

#include "shortcut/shortcut.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class TestExecQuoting : public QObject {
    Q_OBJECT

private slots:

    void init() { soloAvvisiAttesi(); }
    void entryValidatesAndReadsBack_data();
    void entryValidatesAndReadsBack();
    void launcherStartsExactlyTheProgram_data();
    void launcherStartsExactlyTheProgram();
    void systemdStartsExactlyTheProgram_data();
    void systemdStartsExactlyTheProgram();
    void dexStartsExactlyTheProgram_data();
    void dexStartsExactlyTheProgram();

private:
    enum class Reader { glib, launcher, systemd, dex };
    static void hostileFolders(Reader reader);
    // The row's entry placed among the menu's entries or the logon entries, started by
    // `launcher` with the entry's path added: it must start the program, arguments intact.
    static void launchedStartsExactlyTheProgram(bool logon, const QStringList& launcher);
};

namespace {

// The program's folder inside the sandbox, made with every parent.
QString programFolder(const XdgSandbox& sandbox, const QString& folderName)
{
    const QString folder = sandbox.root() + QStringLiteral("/installati/") + folderName;
    return QDir().mkpath(folder) ? folder : QString();
}

// Whether a command line starts exactly target with arguments: itself, or through env.
bool startsExactly(const QStringList& command, const QString& target, const QStringList& arguments)
{
    return command == QStringList { target } + arguments
        || command == QStringList { QStringLiteral("/usr/bin/env"), target } + arguments;
}

// The words of a unit's ExecStart value as systemd reads them: the prefixes of the program
// dropped, bare or double-quoted words, C escapes (an unknown one kept as written), %% and $$.
QStringList systemdWords(QByteArray value)
{
    while (!value.isEmpty() && QByteArray(":-@+!").contains(value.front()))
        value.remove(0, 1);
    QStringList words;
    QByteArray word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words << QString::fromUtf8(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < value.size()) {
            const char e = value[++i];
            switch (e) {
            case 'n':
                word += '\n';
                break;
            case 't':
                word += '\t';
                break;
            case 'r':
                word += '\r';
                break;
            case '\\':
            case '"':
            case '\'':
                word += e;
                break;
            case 'x':
                word += char(value.mid(i + 1, 2).toInt(nullptr, 16));
                i += 2;
                break;
            default:
                word += '\\';
                word += e;
            }
        } else if ((c == '%' || c == '$') && i + 1 < value.size() && value[i + 1] == c) {
            word += c;
            ++i;
        } else {
            word += c;
        }
    }
    if (inWord)
        words << QString::fromUtf8(word);
    return words;
}

// The recording program as "Vildaro" in a hostile folder, and its entry in entryFolder, as
// Setup and the settings dialog write it.
bool placeEntry(const XdgSandbox& sandbox, const QString& folderName, const QString& entryFolder,
    const QStringList& arguments, QString* target)
{
    const QString folder = programFolder(sandbox, folderName);
    if (folder.isEmpty())
        return false;
    *target = folder + QStringLiteral("/Vildaro");
    if (!placeRecorder(QStringLiteral(VILDARO_LAUNCH_RECORDER), *target)
        || !QDir().mkpath(entryFolder))
        return false;
    shortcut::create({ toPath(entryFolder), "Vildaro", toPath(*target), toStrings(arguments), {} });
    return true;
}
} // namespace

void TestExecQuoting::hostileFolders(Reader reader)
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QStringList>("arguments");

    const QStringList none;
    QTest::newRow("blanks") << QStringLiteral("Programmi di prova/Vildaro 1.0")
                            << QStringList { "/new" };
    // dex (0.9) applies neither the string escapes nor the Exec quoting's backslashes, nor turns
    // %% into %: a folder with a double quote, a dollar sign, a backtick, a backslash, a line
    // break, a tab or a percent sign reaches it wrong however the entry is written, since the
    // rules make each of those an escape.
    const bool dex = reader == Reader::dex;
    if (!dex)
        QTest::newRow("double quotes") << QStringLiteral("il \"mio\" programma") << none;
    QTest::newRow("single quotes")
        << QStringLiteral("l'agenda d'ufficio") << QStringList { "/edit" };
    QTest::newRow("equals sign") << QStringLiteral("a=b c") << none;
    if (reader != Reader::systemd)
        // systemd refuses a program with an apostrophe, and env would take a path with "=" for a
        // variable to set: nothing starts such a folder under systemd.
        QTest::newRow("apostrophe and equals sign") << QStringLiteral("dell'utente a=b") << none;
    if (reader != Reader::systemd && !dex) {
        // systemd's generator (252) keeps the backslash of \$, \` and \\ of a quoted Exec word
        // where the Desktop Entry rules drop it: no writing of such a folder or argument reaches
        // systemd intact.
        QTest::newRow("dollar signs") << QStringLiteral("$HOME e ${PATH} $(id)") << none;
        QTest::newRow("backticks") << QStringLiteral("`id` e `uname -a`") << none;
        QTest::newRow("backslashes") << QStringLiteral("C:\\Programmi\\\\Vildaro\\") << none;
        QTest::newRow("backslash before a quote") << QStringLiteral("a\\\"b\\$c\\`d") << none;
    }
    QTest::newRow("shell characters") << QStringLiteral("a;b&c|d<e>f*?#()~!{}[]") << none;
    QTest::newRow("letters outside ASCII") << QStringLiteral("Zoë àèìòù ß 日本") << none;
    if (!dex)
        QTest::newRow("line break and tab") << QStringLiteral("due\nrighe\tcon tab") << none;
    QTest::newRow("blank at the end ") << QStringLiteral("fine ") << none;
    if (reader != Reader::systemd && !dex)
        QTest::newRow("hostile argument") << QStringLiteral(
            "semplice") << QStringList { QStringLiteral("a b\"c$d`e\\f"), QString() };
    QTest::newRow("blank and empty argument")
        << QStringLiteral("semplice") << QStringList { QStringLiteral("a b"), QString() };
    if (reader != Reader::systemd && !dex)
        QTest::newRow("everything")
            << QStringLiteral("C:\\Users\\Zoë \"x\" $y `z` l'a;b") << QStringList { "/new" };
    if (reader == Reader::glib) {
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
    hostileFolders(Reader::glib);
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
        QVERIFY2(startsExactly(toList(entry.argv), target, arguments),
            qPrintable(toList(entry.argv).join(u'|')));
    }
}

void TestExecQuoting::launcherStartsExactlyTheProgram_data()
{
    hostileFolders(Reader::launcher);
}

void TestExecQuoting::launchedStartsExactlyTheProgram(bool logon, const QStringList& launcher)
{
    QFETCH(QString, folderName);
    QFETCH(QStringList, arguments);
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString entries = logon ? sandbox.autostart() : sandbox.applications();
    QString target;
    QVERIFY(placeEntry(sandbox, folderName, entries, arguments, &target));

    QString failure;
    const QStringList started = launchEntry(entries + QStringLiteral("/Vildaro.desktop"),
        sandbox.root() + QStringLiteral("/avviato"), &failure, launcher);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(started, QStringList { QFileInfo(target).canonicalFilePath() } + arguments);
}

void TestExecQuoting::launcherStartsExactlyTheProgram()
{
    launchedStartsExactlyTheProgram(false, { QStringLiteral("gio"), QStringLiteral("launch") });
}

void TestExecQuoting::systemdStartsExactlyTheProgram_data()
{
    hostileFolders(Reader::systemd);
}

void TestExecQuoting::systemdStartsExactlyTheProgram()
{
    QFETCH(QString, folderName);
    QFETCH(QStringList, arguments);
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QString target;
    QVERIFY(placeEntry(sandbox, folderName, sandbox.autostart(), arguments, &target));

    // The generator as the user's systemd runs it at logon, on this sandbox's folders only.
    const QString units = sandbox.root() + QStringLiteral("/units");
    QVERIFY(QDir().mkpath(units));
    QProcess generator;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), sandbox.configHome());
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), sandbox.root() + QStringLiteral("/none"));
    generator.setProcessEnvironment(environment);
    generator.setProcessChannelMode(QProcess::MergedChannels);
    generator.start(
        QStringLiteral("/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator"),
        { units, units, units });
    QVERIFY2(generator.waitForFinished(30000) && generator.exitCode() == 0,
        qPrintable(generator.errorString() + QString::fromUtf8(generator.readAll())));
    const QString said = QString::fromUtf8(generator.readAll());
    QFile unit(units + QStringLiteral("/app-Vildaro@autostart.service"));
    QVERIFY2(unit.open(QIODevice::ReadOnly), qPrintable(QStringLiteral("no unit: ") + said));

    QByteArray execStart;
    for (const QByteArray& line : unit.readAll().split('\n')) {
        if (line.startsWith("ExecStart="))
            execStart = line.mid(int(qstrlen("ExecStart=")));
    }
    // What systemd runs is what GLib runs.
    const EntryReadBack entry = readLikeGlib(
        QFile::encodeName(sandbox.autostart() + QStringLiteral("/Vildaro.desktop")).toStdString());
    QVERIFY2(entry.error.empty(), entry.error.c_str());
    QVERIFY2(startsExactly(toList(entry.argv), target, arguments),
        qPrintable(toList(entry.argv).join(u'|')));
    QCOMPARE(systemdWords(execStart), toList(entry.argv));

    QProcess verify;
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(QStringLiteral("systemd-analyze"),
        { QStringLiteral("verify"), QStringLiteral("--man=no"), unit.fileName() });
    QVERIFY(verify.waitForFinished(60000));
    const QString verdict = QString::fromUtf8(verify.readAll());
    QVERIFY2(verify.exitCode() == 0 && verdict.trimmed().isEmpty(), qPrintable(verdict));
}

void TestExecQuoting::dexStartsExactlyTheProgram_data()
{
    hostileFolders(Reader::dex);
}

void TestExecQuoting::dexStartsExactlyTheProgram()
{
    launchedStartsExactlyTheProgram(true, { QStringLiteral("dex") });
}

QTEST_GUILESS_MAIN(TestExecQuoting)
#include "tst_exec_quoting.moc"
