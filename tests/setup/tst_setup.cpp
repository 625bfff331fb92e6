// Setup run as a user runs it, from the folder the program was installed in, over temporary XDG
// folders: the five entries with their names, places and command lines, a second run, hostile
// installer folders, an applications folder that cannot be written, what a menu and a launcher
// make of the entries, and the program's description for software centres beside them.

#include "common/avvisi_attesi.h"
#include "common/entry_tools.h"
#include "common/glib_reading.h"
#include "common/scoped_variable.h"
#include "common/xdg_sandbox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

class TestSetup : public QObject {
    Q_OBJECT

private slots:

    void init() { soloAvvisiAttesi(); }
    void makesTheFiveEntries_data();
    void makesTheFiveEntries();
    void secondRunRewritesTheEntries();
    void unwritableApplicationsFolder_data();
    void unwritableApplicationsFolder();
    void iconBesideTheProgramIsNamed();
    void describesTheProgramForSoftwareCentres_data();
    void describesTheProgramForSoftwareCentres();
    void unwritableMetainfoFolder();
    void menuShowsTheGroupWithItsThreeEntries();
    void eachEntryStartsTheProgramInItsMode();
    void killedRunsLeaveNoTemporaryForGood();
};

namespace {

struct Entry {
    QString file;
    QString name;
    // What follows the program in the argument list; empty for the entry that names no mode.
    QStringList arguments;
};

// The installer folder inside the sandbox, with Setup copied into it.
QString install(const XdgSandbox& sandbox, const QString& folderName)
{
    const QString folder = sandbox.root() + "/" + folderName;
    // A folderName with a slash makes nested folders. QFile::copy does not overwrite, so a second
    // call for the same folder returns the empty string, which callers take as failure.
    if (!QDir().mkpath(folder) || !QFile::copy(QStringLiteral(VILDARO_SETUP), folder + "/Setup")) {
        return {};
    }
    // Sets the owner's bits outright, so the copy can be run whatever mode the source file had.
    QFile::setPermissions(
        folder + "/Setup", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

// Runs the installer's Setup; its exit status, or -1 when it did not end by itself.
int runSetup(const QString& folder, QByteArray* output)
{
    QProcess setup;
    // Error output is merged in, so a caller that expects silence also catches warnings.
    setup.setProcessChannelMode(QProcess::MergedChannels);
    setup.setWorkingDirectory(QDir::rootPath()); // Setup must not depend on where it is started
    setup.start(folder + "/Setup", {});
    // A failed start, a crash and a run longer than 30 seconds all end here, and output is then
    // left as it was.
    if (!setup.waitForFinished(30000) || setup.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    *output = setup.readAll();
    return setup.exitCode();
}

QList<Entry> groupEntries(const XdgSandbox& sandbox)
{
    const QString group = sandbox.applications() + "/Vildaro/";
    return { { group + "Vildaro - Nuovo.desktop", "Vildaro - Nuovo", { "/new" } },
        { group + "Vildaro - Modifica.desktop", "Vildaro - Modifica", { "/edit" } },
        { group + "Vildaro.desktop", "Vildaro", {} } };
}

QList<Entry> modeEntries(const QString& installer)
{
    return { { installer + "/Vildaro - Nuovo.desktop", "Vildaro - Nuovo", { "/new" } },
        { installer + "/Vildaro - Modifica.desktop", "Vildaro - Modifica", { "/edit" } } };
}

// Every file below folder, as paths relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // Hidden files count too, so a leftover dot file shows up in the comparisons. Folders are not
    // listed, so an empty one goes unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QDir(folder).relativeFilePath(it.next());
    }
    // The iterator promises no order. Sorted, "Vildaro - Nuovo.desktop" comes before
    // "Vildaro.desktop", because a blank sorts before a dot; expected lists must follow this.
    files.sort();
    return files;
}

void checkEntries(const QList<Entry>& entries, const QString& program)
{
    for (const Entry& expected : entries) {
        QString report;
        QVERIFY2(validatesEntry(expected.file, &report), qPrintable(expected.file + ": " + report));
        const EntryReadBack entry = readLikeGlib(QFile::encodeName(expected.file).toStdString());
        QVERIFY2(entry.error.empty(), entry.error.c_str());
        QCOMPARE(QString::fromStdString(entry.name), expected.name);
        // A program that systemd would refuse is started through env.
        QStringList argv = toList(entry.argv);
        if (argv.size() > 1 && argv.first() == QStringLiteral("/usr/bin/env"))
            argv.removeFirst();
        QCOMPARE(argv, QStringList { program } + expected.arguments);
    }
}

} // namespace

void TestSetup::makesTheFiveEntries_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::newRow("plain folder") << "opt/Vildaro";
    QTest::newRow("blanks and quotes") << "Programmi \"di\" prova/l'agenda di Zoë";
    QTest::newRow("shell characters") << "a $b `c` \\d ;&|*";
    // GLib will start none of the entries: Setup writes them and says so.
    QTest::newRow("percent sign") << "sicuro al 100%";
}

void TestSetup::makesTheFiveEntries()
{
    QFETCH(QString, folderName);
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString installer = install(sandbox, folderName);
    QVERIFY(!installer.isEmpty());

    QByteArray output;
    QCOMPARE(runSetup(installer, &output), 0);
    if (folderName.contains(u'%'))
        QVERIFY2(output.contains("contiene il carattere «%»")
                && output.contains(QFile::encodeName(installer + "/Vildaro")),
            output.constData());
    else
        QVERIFY2(output.isEmpty(), output.constData()); // Setup shows nothing

    const QString program = installer + "/Vildaro";
    checkEntries(groupEntries(sandbox), program);
    checkEntries(modeEntries(installer), program);
    for (const Entry& entry : modeEntries(installer)) {
        QVERIFY2(QFileInfo(entry.file).isExecutable(), qPrintable(entry.file));
    }
    QCOMPARE(filesBelow(sandbox.dataHome()),
        (QStringList { "applications/Vildaro/Vildaro - Modifica.desktop",
            "applications/Vildaro/Vildaro - Nuovo.desktop", "applications/Vildaro/Vildaro.desktop",
            "desktop-directories/vildaro-Vildaro.directory" }));
    QCOMPARE(filesBelow(sandbox.configHome() + "/menus"),
        QStringList { "applications-merged/vildaro-Vildaro.menu" });
    QCOMPARE(filesBelow(installer),
        (QStringList { "Setup", "Vildaro - Modifica.desktop", "Vildaro - Nuovo.desktop" }));
}

void TestSetup::secondRunRewritesTheEntries()
{
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString installer = install(sandbox, "Vildaro");
    QVERIFY(!installer.isEmpty());
    QByteArray output;
    QCOMPARE(runSetup(installer, &output), 0);

    // Spoil the entries: the second run finds the group folder made and writes them all again.
    const QList<Entry> entries = groupEntries(sandbox) + modeEntries(installer);
    // The spoiled text is still a plausible entry, so a Setup that merely found the file present
    // and kept it would be caught by the old name and command.
    for (const Entry& entry : entries) {
        QFile file(entry.file);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Desktop Entry]\nType=Application\nName=vecchio\nExec=/vecchio\n");
    }
    // One entry is missing altogether, so the second run has to create as well as overwrite.
    QFile::remove(installer + "/Vildaro - Nuovo.desktop");
    QCOMPARE(runSetup(installer, &output), 0);
    checkEntries(groupEntries(sandbox), installer + "/Vildaro");
    checkEntries(modeEntries(installer), installer + "/Vildaro");
    QCOMPARE(filesBelow(sandbox.applications()),
        (QStringList { "Vildaro/Vildaro - Modifica.desktop", "Vildaro/Vildaro - Nuovo.desktop",
            "Vildaro/Vildaro.desktop" }));
}

void TestSetup::unwritableApplicationsFolder_data()
{
    QTest::addColumn<bool>("asFile");
    // Root writes into any folder, so the first form is one that stops root too.
    QTest::newRow("a file where the folder should be") << true;
    QTest::newRow("a folder without write permission") << false;
}

void TestSetup::unwritableApplicationsFolder()
{
    QFETCH(bool, asFile);
    // Only the second row is skipped for root; the first still runs.
    if (!asFile && ::geteuid() == 0) {
        QSKIP("root writes into a folder without write permission");
    }
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString installer = install(sandbox, "Vildaro");
    QVERIFY(!installer.isEmpty());
    if (asFile) {
        // Opening a file for writing does not create its parent folders, so the data folder is
        // made first.
        QVERIFY(QDir().mkpath(sandbox.dataHome()));
        QFile file(sandbox.applications());
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(sandbox.applications()));
        // The folder can still be listed and entered, but nothing can be created in it.
        QVERIFY(QFile::setPermissions(sandbox.applications(), QFile::ReadOwner | QFile::ExeOwner));
    }

    QByteArray output;
    QCOMPARE(runSetup(installer, &output), 1);
    QVERIFY(output.isEmpty());
    QFile::setPermissions(
        sandbox.applications(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Every step after the failing ones still ran.
    checkEntries(modeEntries(installer), installer + "/Vildaro");
    // The menu file lies under the configuration folder, which neither row blocks.
    QVERIFY(QFileInfo::exists(
        sandbox.configHome() + "/menus/applications-merged/vildaro-Vildaro.menu"));
    QVERIFY(!QFileInfo::exists(sandbox.applications() + "/Vildaro"));
}

void TestSetup::iconBesideTheProgramIsNamed()
{
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString installer = install(sandbox, "con icona");
    QVERIFY(!installer.isEmpty());
    // The icon has to be there before Setup runs, since the entries are read only for what that
    // run wrote.
    QVERIFY(QFile::copy(QStringLiteral(VILDARO_TEST_SOURCE_DIR "/src/app/Vildaro.svg"),
        installer + "/Vildaro.svg"));
    QByteArray output;
    QCOMPARE(runSetup(installer, &output), 0);
    for (const Entry& entry : groupEntries(sandbox) + modeEntries(installer)) {
        QCOMPARE(
            QString::fromStdString(readLikeGlib(QFile::encodeName(entry.file).toStdString()).icon),
            installer + "/Vildaro.svg");
    }
    // The group's .directory file is not an application entry, so only its Icon key is read.
    QCOMPARE(
        QString::fromStdString(readKeyLikeGlib(
            QFile::encodeName(sandbox.dataHome() + "/desktop-directories/vildaro-Vildaro.directory")
                .toStdString(),
            "Icon")),
        installer + "/Vildaro.svg");
}

namespace {

const QString metainfoName = QStringLiteral("org.vildaro.Vildaro.metainfo.xml");

QByteArray contentOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The desktop-id that an AppStream launchable names, as the metainfo gives it.
QString launchableDesktopId(const QByteArray& metainfo)
{
    QXmlStreamReader xml(metainfo);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() == QXmlStreamReader::StartElement
            && xml.name() == QLatin1String("launchable")
            && xml.attributes().value(QLatin1String("type")) == QLatin1String("desktop-id"))
            return xml.readElementText().trimmed();
    }
    return {};
}

} // namespace

void TestSetup::describesTheProgramForSoftwareCentres_data()
{
    QTest::addColumn<bool>("xdgDataHome");
    QTest::addColumn<bool>("olderCopy");
    QTest::newRow("into $XDG_DATA_HOME") << true << false;
    QTest::newRow("into ~/.local/share without $XDG_DATA_HOME") << false << false;
    QTest::newRow("over an older copy") << true << true;
}

// The package's metainfo beside Setup is copied, under its own name, into the user's metainfo
// folder, valid as AppStream reads it; its launchable is the desktop-id of the very menu entry
// that Setup wrote, which starts the program.
void TestSetup::describesTheProgramForSoftwareCentres()
{
    QFETCH(bool, xdgDataHome);
    QFETCH(bool, olderCopy);
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString home = sandbox.root() + "/casa";
    QVERIFY(QDir().mkpath(home));
    ScopedVariable homeVariable("HOME", QFile::encodeName(home));
    std::optional<ScopedVariable> noDataHome;
    if (!xdgDataHome)
        noDataHome.emplace("XDG_DATA_HOME", QByteArray(), false);
    const QString dataHome = xdgDataHome ? sandbox.dataHome() : home + "/.local/share";
    const QString installer = install(sandbox, "Vildaro");
    QVERIFY(!installer.isEmpty());
    const QString source
        = QStringLiteral(VILDARO_TEST_SOURCE_DIR "/packaging/linux/") + metainfoName;
    QVERIFY(QFile::copy(source, installer + "/" + metainfoName));
    const QString copy = dataHome + "/metainfo/" + metainfoName;
    if (olderCopy) {
        QVERIFY(QDir().mkpath(dataHome + "/metainfo"));
        QFile older(copy);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("<component><id>org.vildaro.Vildaro</id></component>\n");
    }

    QByteArray output;
    QCOMPARE(runSetup(installer, &output), 0);
    QVERIFY2(output.isEmpty(), output.constData());
    QCOMPARE(contentOf(copy), contentOf(source));
    QCOMPARE(QFileInfo(copy).permissions() & (QFile::WriteGroup | QFile::WriteOther),
        QFileDevice::Permissions());
    QCOMPARE(filesBelow(dataHome + "/metainfo"), QStringList { metainfoName });

    // The desktop-id of an entry below applications is its path there, "/" made "-".
    const QString entry = dataHome + "/applications/Vildaro/Vildaro.desktop";
    QVERIFY(QFileInfo::exists(entry));
    const QString desktopId
        = QDir(dataHome + "/applications").relativeFilePath(entry).replace(u'/', u'-');
    QCOMPARE(launchableDesktopId(contentOf(copy)), desktopId);
    const EntryReadBack read = readLikeGlib(QFile::encodeName(entry).toStdString());
    QVERIFY2(read.error.empty(), read.error.c_str());
    QCOMPARE(toList(read.argv).last(), installer + "/Vildaro");

    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("appstreamcli"), { "validate", "--no-net", copy });
    QVERIFY(validate.waitForFinished(60000));
    QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0,
        validate.readAll().constData());
}

// A metainfo folder that cannot be made is a failure of that step alone: every entry is there.
void TestSetup::unwritableMetainfoFolder()
{
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString installer = install(sandbox, "Vildaro");
    QVERIFY(!installer.isEmpty());
    QVERIFY(QFile::copy(QStringLiteral(VILDARO_TEST_SOURCE_DIR "/packaging/linux/") + metainfoName,
        installer + "/" + metainfoName));
    QVERIFY(QDir().mkpath(sandbox.dataHome()));
    QFile inTheWay(sandbox.dataHome() + "/metainfo");
    QVERIFY(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();

    QByteArray output;
    QCOMPARE(runSetup(installer, &output), 1);
    QVERIFY2(output.isEmpty(), output.constData());
    checkEntries(groupEntries(sandbox), installer + "/Vildaro");
    checkEntries(modeEntries(installer), installer + "/Vildaro");
    QVERIFY(QFileInfo(sandbox.dataHome() + "/metainfo").isFile());
}

// The menu as a menu implementation builds it (python3-xdg, after the Desktop Menu
// Specification) from a root menu that merges the user's files as desktops' root menus do.
void TestSetup::menuShowsTheGroupWithItsThreeEntries()
{
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString installer = install(sandbox, "Vildaro");
    QVERIFY(!installer.isEmpty());
    QByteArray output;
    QCOMPARE(runSetup(installer, &output), 0);

    const QString rootMenus = sandbox.root() + "/xdg-system/menus";
    QVERIFY(QDir().mkpath(rootMenus));
    // The name matters: the specification derives the merge folder from it, so applications.menu
    // merges applications-merged, where Setup puts its menu file.
    QFile root(rootMenus + "/applications.menu");
    QVERIFY(root.open(QIODevice::WriteOnly));
    root.write("<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
               "<Menu><Name>Applications</Name><DefaultAppDirs/><DefaultDirectoryDirs/>"
               "<DefaultMergeDirs/></Menu>\n");
    // Closing flushes the text, so Python reads a complete file.
    root.close();

    // Prints a line for each submenu and an indented one for each entry in it; entries directly in
    // the root menu are passed over.
    const char* script = R"(
import sys, xdg.Menu
menu = xdg.Menu.parse(sys.argv[1])
for entry in menu.getEntries():
    if isinstance(entry, xdg.Menu.Menu):
        print("menu", entry.getName())
        for item in entry.getEntries():
            print("  entry", item.DesktopEntry.getName(), "|", item.DesktopEntry.getExec())
)";
    QProcess python;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both system search paths point into the sandbox, which keeps the menus and programs
    // installed on the machine out of the result. The other variables are inherited from this
    // process.
    environment.insert("XDG_CONFIG_DIRS", sandbox.root() + "/xdg-system");
    environment.insert("XDG_DATA_DIRS", sandbox.root() + "/xdg-system");
    python.setProcessEnvironment(environment);
    // A Python traceback ends up in the text shown when the exit code is not 0.
    python.setProcessChannelMode(QProcess::MergedChannels);
    // Debian's own Python, which python3-xdg installs into.
    python.start("/usr/bin/python3", { "-c", script, rootMenus + "/applications.menu" });
    QVERIFY(python.waitForFinished(30000));
    const QString menu = QString::fromUtf8(python.readAll());
    QVERIFY2(python.exitCode() == 0, qPrintable(menu));
    const QString program = installer + "/Vildaro";
    // The order is the menu's, by displayed name, so "Vildaro" comes first here although its file
    // sorts last. The mode argument stands outside the quotes around the path.
    QCOMPARE(menu.split('\n', Qt::SkipEmptyParts),
        (QStringList { "menu Vildaro", "  entry Vildaro | \"" + program + "\"",
            "  entry Vildaro - Modifica | \"" + program + "\" /edit",
            "  entry Vildaro - Nuovo | \"" + program + "\" /new" }));
}

void TestSetup::eachEntryStartsTheProgramInItsMode()
{
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString installer = install(sandbox, "Programmi \"di\" prova/l'agenda di Zoë");
    QVERIFY(!installer.isEmpty());
    const QString program = installer + "/Vildaro";
    QVERIFY(placeRecorder(QStringLiteral(VILDARO_LAUNCH_RECORDER), program));
    QByteArray output;
    QCOMPARE(runSetup(installer, &output), 0);

    int started = 0;
    for (const Entry& entry : groupEntries(sandbox) + modeEntries(installer)) {
        QString failure;
        const QStringList seen = launchEntry(
            entry.file, sandbox.root() + "/avviato-" + QString::number(++started), &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(seen, QStringList { program } + entry.arguments);
    }
}

namespace {

// The hidden temporaries of an atomic write (".NAME-" and six letters or digits) below `folder`.
QStringList temporariesBelow(const QString& folder)
{
    static const QRegularExpression name(QStringLiteral("^\\..+-[A-Za-z0-9]{6}$"));
    QStringList found;
    for (const QString& file : filesBelow(folder))
        if (name.match(QFileInfo(file).fileName()).hasMatch())
            found << file;
    return found;
}

bool makeOld(const QString& file)
{
    // Two minutes ago: what a run killed earlier leaves.
    const timespec then[2] = { { ::time(nullptr) - 120, 0 }, { ::time(nullptr) - 120, 0 } };
    return ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), then, 0) == 0;
}

bool plant(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write("[Desktop Entry]\nType=Appl") > 0;
}

} // namespace

// Setup killed (SIGKILL) at moments spread over its run leaves hidden temporaries of the entries
// it was writing; a later run removes those of its own files that no writer holds, and nothing
// else: not a fresh one, not one a live writer holds, not a file of another name.
void TestSetup::killedRunsLeaveNoTemporaryForGood()
{
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString installer = install(sandbox, "Vildaro");
    QVERIFY(!installer.isEmpty());
    const QString root = sandbox.root();

    QElapsedTimer clock;
    clock.start();
    QByteArray output;
    QCOMPARE(runSetup(installer, &output), 0);
    const qint64 whole = qMax<qint64>(1, clock.nsecsElapsed() / 1000);
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("an uninterrupted run takes %lld us; kill moments drawn with seed %u", whole, seed);
    QRandomGenerator random(seed);
    constexpr int trials = 40;
    for (int i = 0; i < trials; ++i) {
        QProcess setup;
        setup.setWorkingDirectory(QDir::rootPath());
        setup.start(installer + "/Setup", {});
        QVERIFY(setup.waitForStarted(10000));
        QThread::usleep(random.bounded(quint32(whole + whole / 4)));
        ::kill(pid_t(setup.processId()), SIGKILL);
        setup.waitForFinished(10000);
    }
    const QStringList killed = temporariesBelow(root);
    qInfo("%d runs killed, %lld temporaries left behind", trials, qint64(killed.size()));

    // Some more, as a killed run leaves them, beside the group's entries and the program.
    const QString group = sandbox.applications() + "/Vildaro/";
    const QStringList stale
        = { group + ".Vildaro.desktop-Ab12Cd", installer + "/.Vildaro - Nuovo.desktop-zz99ZZ" };
    for (const QString& file : stale)
        QVERIFY(plant(file));
    for (const QString& file : killed)
        QVERIFY(makeOld(root + "/" + file));
    for (const QString& file : stale)
        QVERIFY(makeOld(file));
    // Not abandoned: one just made, one old but held by a live writer; not a temporary: files
    // of other names.
    const QString fresh = group + ".Vildaro.desktop-Fresco";
    const QString held = group + ".Vildaro - Modifica.desktop-Tenuto";
    const QStringList others = { group + ".Vildaro.desktop-note", group + ".Altro.desktop-Ab12Cd",
        group + ".Vildaro.desktop-Ab12Cd.bak" };
    QVERIFY(plant(fresh));
    QVERIFY(plant(held));
    QVERIFY(makeOld(held));
    for (const QString& file : others) {
        QVERIFY(plant(file));
        QVERIFY(makeOld(file));
    }
    const int writer = ::open(QFile::encodeName(held).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(writer >= 0);
    QCOMPARE(::flock(writer, LOCK_EX | LOCK_NB), 0);

    QCOMPARE(runSetup(installer, &output), 0);
    ::close(writer);
    for (const QString& file : killed)
        QVERIFY2(!QFile::exists(root + "/" + file), qPrintable(file + " is still there"));
    for (const QString& file : stale)
        QVERIFY2(!QFile::exists(file), qPrintable(file + " is still there"));
    for (const QString& file : others + QStringList { fresh, held })
        QVERIFY2(QFile::exists(file), qPrintable(file + " was removed"));
    checkEntries(groupEntries(sandbox), installer + "/Vildaro");
    checkEntries(modeEntries(installer), installer + "/Vildaro");
}

// Creates an application object without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestSetup)
#include "tst_setup.moc"
