// Setup.exe run as a user runs it, from the folder the program was installed in: the group
// "Vildaro" in the Programs folder with its three links, the two mode links beside the program,
// a second run, installer folders with blanks and letters outside any ANSI code page, and a
// Programs folder that cannot be written. The Programs folder
// is moved into a temporary folder for each case, as the user's own setting of the shell.

#include "common/windows_check.h"
#include "common/windows_links.h"

#include <fstream>
#include <string>

#include <knownfolders.h>
#include <shlobj.h>

namespace {

std::filesystem::path setupExe;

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
        if (FAILED(setPath(folder.wstring()))) {
            throw windows_check::Failure { "cannot move the Programs folder" };
        }
    }
    ~ProgramsFolderMoved() { setPath(m_old); }
    ProgramsFolderMoved(const ProgramsFolderMoved&) = delete;
    ProgramsFolderMoved& operator=(const ProgramsFolderMoved&) = delete;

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
};

// Setup.exe copied into installer; its exit status, or -1 when it did not end within a minute.
long long runSetup(const std::filesystem::path& installer)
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
        throw windows_check::Failure { "cannot start " + windows_check::utf8(program) + ": error "
            + std::to_string(GetLastError()) };
    }
    DWORD status = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &status);
    } else {
        TerminateProcess(process.hProcess, 99);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status == static_cast<DWORD>(-1) ? -1 : static_cast<long long>(status);
}

void checkLink(const std::filesystem::path& file, const std::filesystem::path& installer,
    const std::wstring& arguments)
{
    if (!std::filesystem::exists(file)) {
        throw windows_check::Failure { "missing " + windows_check::utf8(file.wstring()) };
    }
    const LinkReadBack link = readLink(file);
    checkLinkTarget(link, installer / L"Vildaro.exe");
    CHECK_EQUAL(link.arguments, arguments);
    CHECK_EQUAL(longForm(link.workingFolder), installer.wstring());
    CHECK_EQUAL(longForm(link.icon), (installer / L"Vildaro.exe").wstring());
}

// The two mode links beside the program, and nothing else made there.
void checkModeLinks(const std::filesystem::path& installer)
{
    CHECK_EQUAL(filesIn(installer),
        (std::vector<std::wstring> {
            L"Setup.exe", L"Vildaro - Modifica.lnk", L"Vildaro - Nuovo.lnk" }));
    checkLink(installer / L"Vildaro - Nuovo.lnk", installer, L"/new");
    checkLink(installer / L"Vildaro - Modifica.lnk", installer, L"/edit");
}

void checkFiveLinks(const std::filesystem::path& programs, const std::filesystem::path& installer)
{
    const std::filesystem::path group = programs / L"Vildaro";
    CHECK_EQUAL(filesIn(group),
        (std::vector<std::wstring> {
            L"Vildaro - Modifica.lnk", L"Vildaro - Nuovo.lnk", L"Vildaro.lnk" }));
    checkLink(group / L"Vildaro - Nuovo.lnk", installer, L"/new");
    checkLink(group / L"Vildaro - Modifica.lnk", installer, L"/edit");
    checkLink(group / L"Vildaro.lnk", installer, L"");
    checkModeLinks(installer);
}

} // namespace

// Installer folders as users name them. Paths beyond 260 characters are the library's tests:
// Wine starts no program from a folder that long and names no Programs folder that long.
WINDOWS_TEST(makesTheFiveLinks)
{
    struct Case {
        std::wstring programs;
        std::wstring installer;
    };
    const std::vector<Case> cases = {
        { L"Start Menu\\Programs", L"Progs\\App" },
        { L"Start Menu\\Programs", L"Users\\Zoë\\Programmi di prova\\Vildaro àèìòù Ωμέγα 日本語" },
    };
    for (const Case& test : cases) {
        TemporaryFolder temporary;
        const std::filesystem::path programs = temporary.path() / test.programs;
        std::filesystem::create_directories(programs);
        ProgramsFolderMoved moved(programs);
        const std::filesystem::path installer = temporary.path() / test.installer;
        CHECK_EQUAL(runSetup(installer), 0LL);
        checkFiveLinks(programs, installer);
    }
}

WINDOWS_TEST(secondRunRewritesTheLinks)
{
    TemporaryFolder temporary;
    const std::filesystem::path programs = temporary.path() / L"Programs";
    std::filesystem::create_directories(programs);
    ProgramsFolderMoved moved(programs);
    const std::filesystem::path installer = temporary.path() / L"Vildaro";
    CHECK_EQUAL(runSetup(installer), 0LL);
    std::filesystem::remove(programs / L"Vildaro" / L"Vildaro.lnk");
    std::filesystem::remove(installer / L"Vildaro - Nuovo.lnk");
    CHECK_EQUAL(runSetup(installer), 0LL);
    checkFiveLinks(programs, installer);
}

// A file where the Programs folder should be stops every user: the group and its links fail,
// the mode links beside the program are still made, and the status says so.
WINDOWS_TEST(unwritableProgramsFolder)
{
    TemporaryFolder temporary;
    const std::filesystem::path programs = temporary.path() / L"Programs";
    std::ofstream(programs) << "x";
    ProgramsFolderMoved moved(programs);
    const std::filesystem::path installer = temporary.path() / L"Vildaro";
    CHECK_EQUAL(runSetup(installer), 1LL);
    checkModeLinks(installer);
}

int main(int argc, char** argv)
{
    // The Setup.exe under test, given by CTest.
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (count < 2) {
        std::printf("usage: tst_setup_windows SETUP.EXE [CASE]\n");
        return 2;
    }
    setupExe = std::filesystem::path(arguments[1]);
    LocalFree(arguments);
    argv[1] = argv[0];
    return windows_check::runAll(argc - 1, argv + 1);
}
