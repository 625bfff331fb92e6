// Setup.exe run as a user runs it, from the folder the program was installed in (under Wine
// here): the group "Vildaro" in the Programs folder with its three links, the two mode links
// beside the program, a second run, installer folders with blanks and letters outside any ANSI
// code page, and a Programs folder that cannot be written. The Programs folder is moved into a
// temporary folder for each case, as the user's own setting of the shell.

#include "common/avvisi_attesi.h"
#include "common/windows_links.h"

#include <QTest>

#include <fstream>
#include <string>

#include <knownfolders.h>
#include <shlobj.h>

namespace {

// The Setup.exe under test; Wine names the Unix file system's root Z:.
const std::filesystem::path setupExe = std::filesystem::path(L"Z:" VILDARO_SETUP);

// The Programs folder of the shell pointed elsewhere for one case, and put back after.
class ProgramsFolderMoved {
public:
    explicit ProgramsFolderMoved(const std::filesystem::path& folder)
    {
        PWSTR path = nullptr;
        if (SUCCEEDED(
                SHGetKnownFolderPath(FOLDERID_Programs, KF_FLAG_DONT_VERIFY, nullptr, &path))) {
            m_old = path;
        }
        CoTaskMemFree(path);
        m_moved = SUCCEEDED(setPath(folder.wstring()));
    }
    ~ProgramsFolderMoved()
    {
        if (m_moved) {
            setPath(m_old);
        }
    }
    ProgramsFolderMoved(const ProgramsFolderMoved&) = delete;
    ProgramsFolderMoved& operator=(const ProgramsFolderMoved&) = delete;

    bool moved() const { return m_moved; }

private:
    // The user's own setting of the folder, which the shell reads before its default (Wine
    // has no SHSetKnownFolderPath, and its folder manager does not keep a new path).
    static HRESULT setPath(const std::wstring& path)
    {
        const DWORD bytes = static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t));
        return HRESULT_FROM_WIN32(RegSetKeyValueW(HKEY_CURRENT_USER,
            L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
            L"Programs", REG_EXPAND_SZ, path.c_str(), bytes));
    }

    std::wstring m_old;
    bool m_moved = false;
};

// Setup.exe copied into installer and run; its exit status, -1 when it did not end within a
// minute, -2 when it could not start.
int runSetup(const std::filesystem::path& installer)
{
    std::filesystem::create_directories(installer);
    const std::filesystem::path setup = installer / L"Setup.exe";
    std::filesystem::copy_file(setupExe, setup, std::filesystem::copy_options::overwrite_existing);
    const std::wstring program = setup.wstring();
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process {};
    std::wstring commandLine = L"\"" + program + L"\"";
    // Started from elsewhere: Setup must find its folder by itself.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
            std::filesystem::temp_directory_path().c_str(), &startup, &process)) {
        qWarning("cannot start %ls: error %lu", program.c_str(), GetLastError());
        return -2;
    }
    DWORD status = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &status);
    } else {
        TerminateProcess(process.hProcess, 99);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

void checkLink(const std::filesystem::path& file, const std::filesystem::path& installer,
    const QString& arguments)
{
    QVERIFY2(std::filesystem::exists(file), qPrintable("missing " + shown(file.wstring())));
    const LinkReadBack link = readLink(file);
    checkLinkTarget(link, installer / L"Vildaro.exe");
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(shown(link.arguments), arguments);
    QCOMPARE(shown(longForm(link.workingFolder)), shown(installer.wstring()));
    QCOMPARE(shown(longForm(link.icon)), shown((installer / L"Vildaro.exe").wstring()));
}

// The two mode links beside the program, and nothing else made there.
void checkModeLinks(const std::filesystem::path& installer)
{
    QCOMPARE(filesIn(installer),
        (QStringList { "Setup.exe", "Vildaro - Modifica.lnk", "Vildaro - Nuovo.lnk" }));
    for (const auto& [name, arguments] :
        { std::pair { L"Vildaro - Nuovo.lnk", "/new" }, { L"Vildaro - Modifica.lnk", "/edit" } }) {
        checkLink(installer / name, installer, arguments);
        if (QTest::currentTestFailed()) {
            return;
        }
    }
}

void checkFiveLinks(const std::filesystem::path& programs, const std::filesystem::path& installer)
{
    const std::filesystem::path group = programs / L"Vildaro";
    QCOMPARE(filesIn(group),
        (QStringList { "Vildaro - Modifica.lnk", "Vildaro - Nuovo.lnk", "Vildaro.lnk" }));
    for (const auto& [name, arguments] : { std::pair { L"Vildaro - Nuovo.lnk", "/new" },
             { L"Vildaro - Modifica.lnk", "/edit" }, { L"Vildaro.lnk", "" } }) {
        checkLink(group / name, installer, arguments);
        if (QTest::currentTestFailed()) {
            return;
        }
    }
    checkModeLinks(installer);
}

} // namespace

class TstSetupWindows : public QObject {
    Q_OBJECT

private slots:
    void init() { soloAvvisiAttesi(); }

    // Installer folders as users name them. Paths beyond 260 characters are the library's
    // tests: Wine starts no program from a folder that long and names no Programs folder that
    // long.
    void makesTheFiveLinks_data()
    {
        QTest::addColumn<QString>("installer");
        QTest::newRow("plain") << QStringLiteral("Progs\\App");
        QTest::newRow("blanks and letters outside the ANSI code page")
            << QStringLiteral("Users\\Zoë\\Programmi di prova\\Vildaro àèìòù Ωμέγα 日本語");
    }

    void makesTheFiveLinks()
    {
        QFETCH(QString, installer);
        TemporaryFolder temporary;
        const std::filesystem::path programs = temporary.path() / L"Start Menu\\Programs";
        std::filesystem::create_directories(programs);
        ProgramsFolderMoved moved(programs);
        QVERIFY(moved.moved());
        const std::filesystem::path folder = temporary.path() / installer.toStdWString();
        QCOMPARE(runSetup(folder), 0);
        checkFiveLinks(programs, folder);
    }

    void secondRunRewritesTheLinks()
    {
        TemporaryFolder temporary;
        const std::filesystem::path programs = temporary.path() / L"Programs";
        std::filesystem::create_directories(programs);
        ProgramsFolderMoved moved(programs);
        QVERIFY(moved.moved());
        const std::filesystem::path installer = temporary.path() / L"Vildaro";
        QCOMPARE(runSetup(installer), 0);
        std::filesystem::remove(programs / L"Vildaro" / L"Vildaro.lnk");
        std::filesystem::remove(installer / L"Vildaro - Nuovo.lnk");
        QCOMPARE(runSetup(installer), 0);
        checkFiveLinks(programs, installer);
    }

    // A file where the Programs folder should be stops every user: the group and its links
    // fail, the mode links beside the program are still made, and the status says so.
    void unwritableProgramsFolder()
    {
        TemporaryFolder temporary;
        const std::filesystem::path programs = temporary.path() / L"Programs";
        std::ofstream(programs) << "x";
        ProgramsFolderMoved moved(programs);
        QVERIFY(moved.moved());
        const std::filesystem::path installer = temporary.path() / L"Vildaro";
        QCOMPARE(runSetup(installer), 1);
        checkModeLinks(installer);
    }
};

QTEST_GUILESS_MAIN(TstSetupWindows)
#include "tst_setup_windows.moc"
