// The shortcut files themselves: the special folders and their defaults, making, replacing and
// removing an entry, the logon entry of the settings dialog, and the group shown as a submenu.

#include "common/avvisi_attesi.h"
#include "common/entry_tools.h"
#include "common/glib_reading.h"
#include "common/scoped_variable.h"
#include "common/xdg_sandbox.h"

#include "shortcut/logon.h"
#include "shortcut/shortcut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cstring>
#include <stdexcept>
#include <system_error>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the shortcut library against real folders and checks what is on disk afterwards. A typical
// test opens an XdgSandbox, takes a folder from the library or makes one, calls create, remove or
// a logon function, then lists the folder with entryFiles and reads the entry back through
// readLikeGlib or readKeyLikeGlib. The class has no fields, so tests pass nothing to each other;
// rows of a _data slot reach the test of the same name through QFETCH. Bad input is expected as
// std::invalid_argument and a refusal by the file system as std::system_error, while removal has
// to stay silent in both cases.
class TestShortcutFiles : public QObject {
    Q_OBJECT

private slots:

    // Qt Test runs this before every test function and again before every data row.
    void init() { soloAvvisiAttesi(); }
    void foldersFollowTheXdgVariables();
    void foldersFallBackBelowHome_data();
    void foldersFallBackBelowHome();
    void dirStartupGivesTheLastComponentAndTheFullPath();
    void logonShortcutIsMadeAndRemoved();
    void menuEntryHasNoLogonKeys();
    void createReplacesTheOldEntryWholeAndLeavesNoTemporaryFile();
    void rightsAndWindowClassByPlace_data();
    void rightsAndWindowClassByPlace();
    void removingAMissingEntryIsSilent();
    void badNamesAndFoldersAreRefused_data();
    void badNamesAndFoldersAreRefused();
    void unwritableFolderThrowsAndLeavesNothing_data();
    void unwritableFolderThrowsAndLeavesNothing();
    void logonShortcutFailsWithoutAStartupFolder();
    void logonShortcutNamesWhyItsFolderCannotBeMade();
    void groupIsAFolderShownAsASubmenu();
};

namespace {

// Hidden and System are listed too, so a leftover temporary file with a leading dot would show up.
// Subfolders are left out, and a folder that does not exist gives an empty list.
QStringList entryFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

void TestShortcutFiles::foldersFollowTheXdgVariables()
{
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    // Has to come before the first startupFolder call, since that call makes the folder; without
    // it the check that the folder exists would prove nothing.
    QVERIFY(!QFileInfo::exists(sandbox.autostart()));
    QCOMPARE(toQString(shortcut::startupFolder()), sandbox.autostart());
    QVERIFY2(QFileInfo(sandbox.autostart()).isDir(), "the Startup folder is made when missing");
    QCOMPARE(toQString(shortcut::programsFolder()), sandbox.applications());

    // A separator at the end names the same folder.
    ScopedVariable config("XDG_CONFIG_HOME", QFile::encodeName(sandbox.configHome() + "/"));
    QCOMPARE(toQString(shortcut::startupFolder()), sandbox.autostart());
}

void TestShortcutFiles::foldersFallBackBelowHome_data()
{
    // Tells the first two rows apart: both carry an empty value, but one leaves the variables out
    // of the environment and the other sets them to nothing.
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("unset") << false << QByteArray();
    QTest::newRow("empty") << true << QByteArray();
    QTest::newRow("relative, which the base directory rules ignore")
        << true << QByteArray("rel/dir");
}

void TestShortcutFiles::foldersFallBackBelowHome()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // HOME is redirected before the library is called, so the fallback folders are made in the
    // temporary directory and not in the real home.
    ScopedVariable homeVariable("HOME", QFile::encodeName(home.path()));
    ScopedVariable config("XDG_CONFIG_HOME", value, set);
    ScopedVariable data("XDG_DATA_HOME", value, set);

    // The temporary home starts empty, so this call has to make .config as well as autostart.
    QCOMPARE(toQString(shortcut::startupFolder()), home.path() + "/.config/autostart");
    QVERIFY(QFileInfo(home.path() + "/.config/autostart").isDir());
    QCOMPARE(toQString(shortcut::programsFolder()), home.path() + "/.local/share/applications");
}

void TestShortcutFiles::dirStartupGivesTheLastComponentAndTheFullPath()
{
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    std::filesystem::path percorso;
    // percorso is an output: it is empty until this call fills it with the full path, so it can
    // only be compared afterwards.
    QCOMPARE(toQString(shortcut::DirStartup(percorso)), QStringLiteral("autostart"));
    QCOMPARE(toQString(percorso), sandbox.autostart());
}

void TestShortcutFiles::logonShortcutIsMadeAndRemoved()
{
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString program = sandbox.root() + "/programma/Vildaro";
    const QString icon = sandbox.root() + "/programma/Vildaro.svg";
    QVERIFY(QDir().mkpath(sandbox.root() + "/programma"));
    // createLogonShortcut receives only the program's path, yet the entry is expected to name this
    // icon, so the library has to find it beside the program. The program itself is never made;
    // only the icon file exists, and it is empty.
    QFile iconFile(icon);
    QVERIFY(iconFile.open(QIODevice::WriteOnly));
    iconFile.close();

    shortcut::createLogonShortcut(toPath(program));
    const QString entry = sandbox.autostart() + "/Vildaro.desktop";
    QCOMPARE(entryFiles(sandbox.autostart()), QStringList { "Vildaro.desktop" });
    QString report;
    QVERIFY2(validatesEntry(entry, &report), qPrintable(report));
    const EntryReadBack read = readLikeGlib(QFile::encodeName(entry).toStdString());
    QVERIFY2(read.error.empty(), read.error.c_str());
    QCOMPARE(QString::fromStdString(read.name), QStringLiteral("Vildaro"));
    QCOMPARE(toList(read.argv), QStringList { program });
    QCOMPARE(QString::fromStdString(read.icon), icon);
    // What the session managers read before they start an entry at logon.
    const std::string file = QFile::encodeName(entry).toStdString();
    // Session managers ignore an entry whose Hidden key is true, so a logon entry is expected to
    // say false outright.
    QCOMPARE(readKeyLikeGlib(file, "Hidden"), std::string("false"));
    QCOMPARE(readKeyLikeGlib(file, "X-GNOME-Autostart-enabled"), std::string("true"));

    shortcut::removeLogonShortcut();
    QVERIFY(entryFiles(sandbox.autostart()).isEmpty());
}

void TestShortcutFiles::menuEntryHasNoLogonKeys()
{
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QVERIFY(QDir().mkpath(sandbox.applications()));
    // Nothing passed here says whether the entry is for logon; the destination folder is the only
    // thing that can decide whether the logon keys are written.
    shortcut::create({ toPath(sandbox.applications()), "Vildaro", "/opt/Vildaro/Vildaro", {}, {} });
    const QString entry = sandbox.applications() + "/Vildaro.desktop";
    QVERIFY(!read(entry).contains("Autostart"));
    QVERIFY(!read(entry).contains("Hidden"));
    QCOMPARE(readKeyLikeGlib(QFile::encodeName(entry).toStdString(), "Icon"), std::string());
}

void TestShortcutFiles::createReplacesTheOldEntryWholeAndLeavesNoTemporaryFile()
{
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const auto folder = shortcut::startupFolder();
    // The first entry has the longer path and an argument. If the second were written over it
    // without dropping the old content, or merged with it, the command read back would not be the
    // single word /seconda/Vildaro.
    shortcut::create({ folder, "Vildaro", "/prima/cartella/Vildaro", { "/new" }, {} });
    shortcut::create({ folder, "Vildaro", "/seconda/Vildaro", {}, {} });

    QCOMPARE(entryFiles(sandbox.autostart()), QStringList { "Vildaro.desktop" });
    const EntryReadBack entry = readLikeGlib((folder / "Vildaro.desktop").string());
    QCOMPARE(toList(entry.argv), QStringList { "/seconda/Vildaro" });
}

void TestShortcutFiles::rightsAndWindowClassByPlace_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("executable");
    // Plain data where the session and the menus read it (systemd warns at every logon about an
    // executable logon entry); executable beside the program, as file managers want a launcher
    // outside the menu folders to be.
    QTest::newRow("logon folder") << QStringLiteral("autostart") << false;
    QTest::newRow("menu folder") << QStringLiteral("applications") << false;
    QTest::newRow("group in the menu") << QStringLiteral("applications/Vildaro") << false;
    QTest::newRow("beside the program") << QStringLiteral("programma") << true;
}

void TestShortcutFiles::rightsAndWindowClassByPlace()
{
    QFETCH(QString, place);
    QFETCH(bool, executable);
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    // Turns the row's place into a path: "applications/Vildaro" becomes that subfolder of the data
    // folder, so the menu's rule is also tested one level down, while "programma" lies directly
    // under the sandbox root, outside both special folders.
    const QString folder = place == "autostart" ? sandbox.autostart()
        : place.startsWith("applications")      ? sandbox.dataHome() + "/" + place
                                                : sandbox.root() + "/" + place;
    QVERIFY(QDir().mkpath(folder));
    shortcut::create({ toPath(folder), "Vildaro", "/opt/Vildaro/Vildaro", { "/new" }, {} });
    const QString entry = folder + "/Vildaro.desktop";
    const QFile::Permissions rights = QFile::permissions(entry);
    // On Unix, Qt reports the owner's rights under the User flags as well, so both sets must be
    // listed for the exact comparison. This set is mode 0644; with the execute flags below it
    // becomes 0755.
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
        | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions runnable
        = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    QCOMPARE(rights, executable ? readable | runnable : readable);
    // Docks group the program's window (class "Vildaro", from its file name) with the entry.
    QCOMPARE(readKeyLikeGlib(QFile::encodeName(entry).toStdString(), "StartupWMClass"),
        std::string("Vildaro"));
}

void TestShortcutFiles::removingAMissingEntryIsSilent()
{
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    // Four removals with nothing to remove: from an existing empty folder, from a missing folder,
    // with an empty folder and name (which create refuses), and through the logon function. An
    // exception from one of them would fail the test, so the calls need no check of their own.
    shortcut::remove(shortcut::startupFolder(), "Vildaro");
    shortcut::remove(toPath(sandbox.root() + "/non/esiste"), "Vildaro");
    shortcut::remove({}, "");
    shortcut::removeLogonShortcut();
    QVERIFY(entryFiles(sandbox.autostart()).isEmpty());

    // Only the named entry goes.
    const auto folder = shortcut::startupFolder();
    shortcut::create({ folder, "Altro", "/opt/altro", {}, {} });
    shortcut::removeLogonShortcut();
    QCOMPARE(entryFiles(sandbox.autostart()), QStringList { "Altro.desktop" });
}

void TestShortcutFiles::badNamesAndFoldersAreRefused_data()
{
    // An empty folder stands for the real Startup folder, so that only the name is at fault in
    // those rows; "-" stands for an empty path, and other text is used as it is.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("empty name") << QString() << QString();
    // Joined to the Startup folder, this name would put the entry one level above it.
    QTest::newRow("name with a slash") << QString() << QStringLiteral("../Vildaro");
    // With the suffix the file would be called "...desktop", an ordinary file name; the name is
    // expected to be refused on its own, before the suffix counts.
    QTest::newRow("dot dot") << QString() << QStringLiteral("..");
    QTest::newRow("relative folder") << QStringLiteral("autostart") << QStringLiteral("Vildaro");
    QTest::newRow("no folder") << QStringLiteral("-") << QStringLiteral("Vildaro");
}

void TestShortcutFiles::badNamesAndFoldersAreRefused()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const std::filesystem::path place = folder.isEmpty() ? shortcut::startupFolder()
        : folder == "-"                                  ? std::filesystem::path()
                                                         : toPath(folder);
    // The type matters: bad input must be told apart from a disk failure, which is reported as
    // std::system_error.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
        shortcut::create({ place, name.toStdString(), "/opt/Vildaro", {}, {} }));
    QVERIFY(entryFiles(sandbox.autostart()).isEmpty());
}

void TestShortcutFiles::unwritableFolderThrowsAndLeavesNothing_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("a file where the folder should be") << "file";
    QTest::newRow("a folder where the entry should be") << "folder";
    QTest::newRow("a folder without write permission") << "permission";
}

// Root writes into any folder, so the first two obstacles are ones that stop root too.
void TestShortcutFiles::unwritableFolderThrowsAndLeavesNothing()
{
    QFETCH(QString, obstacle);
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString folder = sandbox.root() + "/cartella";
    QVERIFY(QDir().mkpath(folder));
    if (obstacle == "file") {
        // The folder must go first, because a file cannot be created under a name that a folder
        // holds. Opening the file for writing then leaves an empty file there.
        QVERIFY(QDir(folder).rmdir(folder));
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (obstacle == "folder") {
        // The inner folder keeps Vildaro.desktop from being empty, so it can neither be replaced
        // by renaming a file onto it nor be deleted as an empty folder.
        QVERIFY(QDir().mkpath(folder + "/Vildaro.desktop/occupato"));
    } else {
        if (::geteuid() == 0) {
            QSKIP("root writes into a folder without write permission");
        }
        // The old entry has to be written while the folder is still writable. The folder then
        // drops to mode 0500, which allows listing and reading but no creating, renaming or
        // deleting inside it.
        shortcut::create({ toPath(folder), "Vildaro", "/vecchio/Vildaro", {}, {} });
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Holds Vildaro.desktop in the permission row and nothing in the other two, since entryFiles
    // skips folders. A temporary file left by the failed create would make the later comparison
    // differ.
    const QStringList before = QFileInfo(folder).isDir() ? entryFiles(folder) : QStringList();

    QVERIFY_THROWS_EXCEPTION(std::system_error,
        shortcut::create({ toPath(folder), "Vildaro", "/nuovo/Vildaro", {}, {} }));
    shortcut::remove(toPath(folder), "Vildaro"); // cannot delete, says nothing

    if (obstacle == "permission") {
        // Reading the entry would work without this, but a user other than root could not delete
        // the folder's contents while write permission is missing.
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The old command must survive both calls: the failed create may not damage the entry it
        // was to replace, and remove had no right to delete it.
        const EntryReadBack entry
            = readLikeGlib(QFile::encodeName(folder + "/Vildaro.desktop").toStdString());
        QCOMPARE(toList(entry.argv), QStringList { "/vecchio/Vildaro" });
    }
    if (QFileInfo(folder).isDir()) {
        QCOMPARE(entryFiles(folder), before);
    }
}

// A configuration folder this user may not write: the Startup folder inside it cannot be made,
// and the failure says so, not that the entry's folder is missing. Root writes anywhere, so the
// attempt runs in a child that has become another user.
void TestShortcutFiles::logonShortcutNamesWhyItsFolderCannotBeMade()
{
    // Looked up only for root. For an ordinary user it stays null, and the child then keeps its
    // own identity, which the read-only folder already stops.
    const passwd* other = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
    if (::geteuid() == 0 && !other)
        QSKIP("no other user to become");
    QTemporaryDir base(QStringLiteral("/tmp/vildaro-altro-XXXXXX"));
    QVERIFY(base.isValid());
    // QTemporaryDir makes its folder for the owner alone. Others get read and search rights here
    // (0705), so the other user can reach config and is stopped by that folder's own mode, not
    // earlier on the way.
    QVERIFY(QFile::setPermissions(base.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QByteArray config = QFile::encodeName(base.path() + "/config");
    QCOMPARE(::mkdir(config.constData(), 0555), 0);

    // Made before the fork so that both processes hold it: the child writes the failure's text to
    // channel[1] and the parent reads it from channel[0].
    int channel[2];
    QCOMPARE(::pipe(channel), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child must leave through _exit on each path. Returning would make it carry on with the
    // test run as a second process, and its copy of base would delete the folder the parent still
    // uses.
    if (child == 0) {
        ::close(channel[0]);
        // The order is fixed: changing groups needs root's rights, so the user id goes last.
        // Root's supplementary groups are dropped as well, since they could still grant access.
        // Exit code 77 makes the parent's status check fail.
        if (other
            && (::setgroups(0, nullptr) != 0 || ::setgid(other->pw_gid) != 0
                || ::setuid(other->pw_uid) != 0))
            ::_exit(77);
        ::setenv("XDG_CONFIG_HOME", config.constData(), 1);
        // Sent as it stands if nothing is thrown; it lacks the folder's path, so the parent's
        // first text check then fails and shows it.
        std::string what = "no failure";
        try {
            shortcut::createLogonShortcut("/opt/Vildaro/Vildaro");
        } catch (const std::exception& e) {
            what = e.what();
        }
        // The result is not checked here, because if nothing is written the parent reads an empty
        // text and fails on the missing path.
        [[maybe_unused]] const auto written = ::write(channel[1], what.data(), what.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    // The parent has to close its own write end before this loop, or read would never report the
    // end of the data. A 700-byte message already in the pipe arrives as 512 and then 188 bytes,
    // and the next read gives 0 once the child has exited.
    QByteArray what;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        what.append(buffer, n);
    ::close(channel[0]);
    // The child is waited for after the pipe is drained, so it cannot be stuck writing while the
    // parent waits for it to end.
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    qInfo("%s", what.constData());
    // The message must name the folder that could not be made and give the permission error. The
    // text for ENOENT would mean that the failure was noticed only later, when writing into the
    // missing folder.
    QVERIFY2(what.contains(config + "/autostart"), what.constData());
    QVERIFY2(what.contains(std::strerror(EACCES)), what.constData());
    QVERIFY2(!what.contains(std::strerror(ENOENT)), what.constData());
}

void TestShortcutFiles::logonShortcutFailsWithoutAStartupFolder()
{
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    // A plain file takes the configuration folder's place, so autostart cannot be made below it,
    // not even by root.
    QFile file(sandbox.configHome());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY_THROWS_EXCEPTION(
        std::system_error, shortcut::createLogonShortcut("/opt/Vildaro/Vildaro"));
    // Must not throw, although there is no Startup folder and none can be made.
    shortcut::removeLogonShortcut();
}

void TestShortcutFiles::groupIsAFolderShownAsASubmenu()
{
    XdgSandbox sandbox;
    QVERIFY(sandbox.isValid());
    // The Programs folder is made with the group when a fresh account has none.
    QCOMPARE(toQString(shortcut::createGroup("Vildaro")), sandbox.applications() + "/Vildaro");
    QVERIFY(QFileInfo(sandbox.applications() + "/Vildaro").isDir());
    // A second call for the same group has to return the existing folder and not treat it as an
    // error.
    QCOMPARE(toQString(shortcut::createGroup("Vildaro")), sandbox.applications() + "/Vildaro");

    // Only names are passed, and no entries are made for them. The "&" in the second name has to
    // be escaped in the merge file, or the XML reader below would stop with an error.
    shortcut::showGroupInMenu(
        "Vildaro", { "Vildaro - Nuovo", "Vildaro & co" }, "/opt/Vildaro/Vildaro.svg");
    const QString directory = sandbox.dataHome() + "/desktop-directories/vildaro-Vildaro.directory";
    QString report;
    QVERIFY2(validatesEntry(directory, &report), qPrintable(report));
    const std::string directoryFile = QFile::encodeName(directory).toStdString();
    QCOMPARE(readKeyLikeGlib(directoryFile, "Type"), std::string("Directory"));
    QCOMPARE(readKeyLikeGlib(directoryFile, "Name"), std::string("Vildaro"));
    QCOMPARE(readKeyLikeGlib(directoryFile, "Icon"), std::string("/opt/Vildaro/Vildaro.svg"));

    // The merge file: a submenu of Applications named Vildaro, described by that directory
    // entry, holding the entries by their desktop file ids (the path below applications with
    // "-" for "/").
    QFile merge(sandbox.configHome() + "/menus/applications-merged/vildaro-Vildaro.menu");
    QVERIFY(merge.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&merge);
    // The names of the elements open at the moment, outermost first. Each piece of text is
    // recorded with this path in front, so a name inside two nested menus reads
    // "Menu/Menu/Name=Vildaro" and a wrongly nested element is noticed.
    QStringList path;
    QStringList seen;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            path << xml.name().toString();
        } else if (xml.isEndElement()) {
            path.removeLast();
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            // Indentation between elements is skipped by the whitespace test, and the reader has
            // already turned "&amp;" back into "&".
            seen << path.join('/') + '=' + xml.text().toString();
        }
    }
    // atEnd is also true after a parse error, so this comes before the comparison: a broken file
    // is then reported as such and not as a list that is too short.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(seen,
        (QStringList { "Menu/Name=Applications", "Menu/Menu/Name=Vildaro",
            "Menu/Menu/Directory=vildaro-Vildaro.directory",
            "Menu/Menu/Include/Filename=Vildaro-Vildaro - Nuovo.desktop",
            "Menu/Menu/Include/Filename=Vildaro-Vildaro & co.desktop" }));
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestShortcutFiles)
#include "tst_shortcut_files.moc"
