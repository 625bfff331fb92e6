// The Windows backend of the shortcut library (under Wine here): real .lnk files read back
// through IShellLinkW, for folders with blanks, letters outside any ANSI code page and paths
// longer than 260 characters, and the logon shortcut of the settings dialog.

#include "common/avvisi_attesi.h"
#include "common/windows_links.h"

#include "shortcut/logon.h"
#include "shortcut/shortcut.h"

#include <QTest>

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace {

// A program file to point at, in its own folder.
std::filesystem::path programIn(const std::filesystem::path& folder)
{
    // Intermediate folders are created too, which the row with two nested long names needs, and a
    // folder that already exists is no error.
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / L"Vildaro.exe";
    // Two bytes are enough: nothing here runs the program, the link only needs a file to point at.
    std::ofstream(program) << "MZ";
    return program;
}

// Reads the link back from disk and compares target, arguments and working folder. A failed check
// returns only from this helper, so a caller with more to compare asks QTest::currentTestFailed()
// first.
void checkLink(const std::filesystem::path& file, const std::filesystem::path& program,
    const QString& arguments)
{
    const LinkReadBack link = readLink(file);
    checkLinkTarget(link, program);
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(shown(link.arguments), arguments);
    // The working folder has to be the program's own folder, not the one that holds the link.
    QCOMPARE(shown(longForm(link.workingFolder)), shown(program.parent_path().wstring()));
}

} // namespace

class TstShellLink : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and again before each data row.
    void init() { soloAvvisiAttesi(); }

    void linkHoldsTargetArgumentsWorkingFolderAndIcon_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks") << QStringLiteral("Programmi di prova");
        QTest::newRow("letters outside the ANSI code page")
            << QStringLiteral("Zoë àèìòù ß Ωμέγα 日本語");
        // None of these signs may be expanded, quoted or cut: $HOME and the percent sign have to
        // come back as plain letters of the path.
        QTest::newRow("the shell's and the runtime's signs")
            << QStringLiteral("l'agenda $HOME 100% (x86) & co; [1] #");
        // The name alone is 200 + 1 + 100 = 301 characters, before the temporary folder's path is
        // added. It is split in two because a single file name may not exceed 255.
        QTest::newRow("longer than 260 characters") << shown(longName(200) + L"\\" + longName(100));
    }

    void linkHoldsTargetArgumentsWorkingFolderAndIcon()
    {
        QFETCH(QString, name);
        TemporaryFolder temporary;
        const std::filesystem::path program = programIn(temporary.path() / name.toStdWString());
        // The links folder lies under the same difficult name, so the .lnk file's own path is put
        // to the test as well as its target.
        const std::filesystem::path links
            = temporary.path() / name.toStdWString() / L"Collegamenti";
        std::filesystem::create_directories(links);
        // The values are the link's folder, its name without the extension, the program, the
        // arguments and the file the icon comes from.
        shortcut::create({ links, "Vildaro - Nuovo", program, { "/new" }, program });

        QCOMPARE(filesIn(links), QStringList { "Vildaro - Nuovo.lnk" });
        checkLink(links / L"Vildaro - Nuovo.lnk", program, "/new");
        if (QTest::currentTestFailed()) {
            return;
        }
        // checkLink keeps what it read to itself, so the link is read again for the icon.
        const LinkReadBack link = readLink(links / L"Vildaro - Nuovo.lnk");
        QCOMPARE(shown(longForm(link.icon)), shown(program.wstring()));
        QCOMPARE(link.iconIndex, 0);
    }

    void createReplacesTheOldLinkAndLeavesNoTemporaryFile()
    {
        TemporaryFolder temporary;
        const std::filesystem::path first = programIn(temporary.path() / L"prima");
        const std::filesystem::path second = programIn(temporary.path() / L"seconda");
        // The first link has an argument and the second has none. An old link that was merely
        // updated could keep "/new", which the empty arguments expected below would reveal.
        shortcut::create({ temporary.path(), "Vildaro", first, { "/new" }, {} });
        shortcut::create({ temporary.path(), "Vildaro", second, {}, {} });
        // The folders prima and seconda are here too, but filesIn lists files only. The exact list
        // also rules out a leftover temporary file.
        QCOMPARE(filesIn(temporary.path()), QStringList { "Vildaro.lnk" });
        checkLink(temporary.path() / L"Vildaro.lnk", second, "");
    }

    void removeDeletesTheLinkAndIgnoresEveryFailure()
    {
        TemporaryFolder temporary;
        const std::filesystem::path program = programIn(temporary.path() / L"programma");
        // Nothing has been created yet: a missing link, a missing folder and an empty folder with
        // an empty name must each pass without an exception, which would fail the test.
        shortcut::remove(temporary.path(), "Vildaro");
        shortcut::remove(temporary.path() / L"non esiste", "Vildaro");
        shortcut::remove({}, "");
        shortcut::create({ temporary.path(), "Vildaro", program, {}, {} });
        // A second link shows that remove takes away only the one it is given.
        shortcut::create({ temporary.path(), "Altro", program, {}, {} });
        shortcut::remove(temporary.path(), "Vildaro");
        QCOMPARE(filesIn(temporary.path()), QStringList { "Altro.lnk" });
    }

    void badNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : { "", "..", "a/b", "a\\b", "due:punti", "domanda?", "<>" }) {
            // An empty tag would leave the row without a name in the test's output.
            QTest::newRow(name[0] == '\0' ? "empty" : name) << QString::fromUtf8(name);
        }
    }

    void badNamesAreRefused()
    {
        QFETCH(QString, name);
        TemporaryFolder temporary;
        const std::filesystem::path program = programIn(temporary.path() / L"programma");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
            shortcut::create({ temporary.path(), name.toStdString(), program, {}, {} }));
        QCOMPARE(filesIn(temporary.path()), QStringList {});
    }

    void relativeAndUnwritableFoldersAreRefused()
    {
        TemporaryFolder temporary;
        const std::filesystem::path program = programIn(temporary.path() / L"programma");
        // A relative folder is a wrong argument and gives invalid_argument. The absolute path
        // below is well formed and fails only at the file system, hence system_error.
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument, shortcut::create({ L"relativa", "Vildaro", program, {}, {} }));

        // A file where the folder should be stops every user.
        const std::filesystem::path notAFolder = temporary.path() / L"file";
        std::ofstream(notAFolder) << "x";
        QVERIFY_THROWS_EXCEPTION(
            std::system_error, shortcut::create({ notAFolder, "Vildaro", program, {}, {} }));
        QCOMPARE(filesIn(temporary.path()), QStringList { "file" });
    }

    void logonShortcutIsMadeInStartupAndRemoved()
    {
        TemporaryFolder temporary;
        const std::filesystem::path program = programIn(temporary.path() / L"Programmi di Zoë");
        // This is the account's own Startup folder, outside the temporary one, so the link goes
        // away only through removeLogonShortcut.
        const std::filesystem::path link = shortcut::startupFolder() / L"Vildaro.lnk";
        shortcut::createLogonShortcut(program);
        checkLink(link, program, "");
        QCOMPARE(shown(readLink(link).icon), shown(program.wstring()));
        shortcut::removeLogonShortcut();
        QVERIFY(!std::filesystem::exists(link));
        // Removing a link that is already gone must pass silently.
        shortcut::removeLogonShortcut();
    }
};

QTEST_GUILESS_MAIN(TstShellLink)
#include "tst_shell_link.moc"
