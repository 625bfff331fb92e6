// The Windows backend of the shortcut library: the shell's special folders and real .lnk files,
// read back through IShellLinkW, for folders with blanks, letters outside any ANSI code page and
// paths longer than 260 characters.

#include "common/windows_check.h"
#include "common/windows_links.h"

#include "shortcut/logon.h"
#include "shortcut/shortcut.h"
#include "shortcut/windows/wide_text.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

namespace {

std::filesystem::path shellFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) {
        folder = path;
    }
    CoTaskMemFree(path);
    return folder;
}

// A program file to point at, in its own folder.
std::filesystem::path programIn(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / L"Vildaro.exe";
    std::ofstream(program) << "MZ";
    return program;
}

std::vector<std::wstring> splitLikeTheRuntime(const std::wstring& arguments)
{
    // CommandLineToArgvW wants the program first.
    int count = 0;
    const std::wstring line = L"Vildaro.exe " + arguments;
    LPWSTR* parts = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> split(parts + 1, parts + count);
    LocalFree(parts);
    return split;
}

void checkLink(const std::filesystem::path& file, const std::filesystem::path& program,
    const std::wstring& arguments)
{
    const LinkReadBack link = readLink(file);
    checkLinkTarget(link, program);
    CHECK_EQUAL(link.arguments, arguments);
    CHECK_EQUAL(longForm(link.workingFolder), program.parent_path().wstring());
}

const std::vector<std::wstring> hostileFolders = {
    L"Programmi di prova",
    L"Zoë àèìòù ß Ωμέγα 日本語",
    L"l'agenda $HOME 100% (x86) & co; [1] #",
    longName(200) + L"\\" + longName(100),
};

} // namespace

WINDOWS_TEST(foldersAreTheShellsOwn)
{
    CHECK(!shortcut::startupFolder().empty());
    CHECK_EQUAL(shortcut::startupFolder().wstring(), shellFolder(FOLDERID_Startup).wstring());
    CHECK_EQUAL(shortcut::programsFolder().wstring(), shellFolder(FOLDERID_Programs).wstring());
    CHECK(std::filesystem::is_directory(shortcut::startupFolder()));
}

// The Startup folder lies in Programs: its last component is "Startup", and PercorsoStartup
// holds the whole path.
WINDOWS_TEST(dirStartupGivesTheLastComponentAndTheFullPath)
{
    std::filesystem::path percorso;
    // "Startup" on Windows, "StartUp" in Wine's prefix.
    CHECK_EQUAL(shortcut::DirStartup(percorso).wstring(),
        shellFolder(FOLDERID_Startup).filename().wstring());
    CHECK(!percorso.filename().empty());
    CHECK_EQUAL(percorso.wstring(), shellFolder(FOLDERID_Startup).wstring());
    CHECK_EQUAL(percorso.parent_path().wstring(), shellFolder(FOLDERID_Programs).wstring());
}

WINDOWS_TEST(linkHoldsTargetArgumentsWorkingFolderAndIcon)
{
    for (const std::wstring& name : hostileFolders) {
        TemporaryFolder temporary;
        const std::filesystem::path program = programIn(temporary.path() / name);
        const std::filesystem::path links = temporary.path() / name / L"Collegamenti";
        std::filesystem::create_directories(links);
        shortcut::create({ links, "Vildaro - Nuovo", program, { "/new" }, program });

        CHECK_EQUAL(filesIn(links), std::vector<std::wstring> { L"Vildaro - Nuovo.lnk" });
        checkLink(links / L"Vildaro - Nuovo.lnk", program, L"/new");
        const LinkReadBack link = readLink(links / L"Vildaro - Nuovo.lnk");
        CHECK_EQUAL(longForm(link.icon), program.wstring());
        CHECK_EQUAL(static_cast<long long>(link.iconIndex), 0LL);
    }
}

WINDOWS_TEST(argumentsSplitBackAsTheyWereGiven)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        { "/edit" },
        { "due parole", "" },
        { "virgolette \"dentro\"", "fine\\", "a\\\\b\\\"c", "tab\tqui" },
        { "Zoë", "日本" },
    };
    for (const auto& arguments : cases) {
        std::vector<std::wstring> wide;
        for (const std::string& argument : arguments) {
            wide.push_back(shortcut::windows::widen(argument));
        }
        CHECK_EQUAL(splitLikeTheRuntime(shortcut::windows::commandLine(arguments)), wide);
    }
}

WINDOWS_TEST(createReplacesTheOldLinkAndLeavesNoTemporaryFile)
{
    TemporaryFolder temporary;
    const std::filesystem::path first = programIn(temporary.path() / L"prima");
    const std::filesystem::path second = programIn(temporary.path() / L"seconda");
    shortcut::create({ temporary.path(), "Vildaro", first, { "/new" }, {} });
    shortcut::create({ temporary.path(), "Vildaro", second, {}, {} });
    CHECK_EQUAL(filesIn(temporary.path()), std::vector<std::wstring> { L"Vildaro.lnk" });
    checkLink(temporary.path() / L"Vildaro.lnk", second, L"");
}

WINDOWS_TEST(removeDeletesTheLinkAndIgnoresEveryFailure)
{
    TemporaryFolder temporary;
    const std::filesystem::path program = programIn(temporary.path() / L"programma");
    shortcut::remove(temporary.path(), "Vildaro");
    shortcut::remove(temporary.path() / L"non esiste", "Vildaro");
    shortcut::remove({}, "");
    shortcut::create({ temporary.path(), "Vildaro", program, {}, {} });
    shortcut::create({ temporary.path(), "Altro", program, {}, {} });
    shortcut::remove(temporary.path(), "Vildaro");
    CHECK_EQUAL(filesIn(temporary.path()), std::vector<std::wstring> { L"Altro.lnk" });
}

WINDOWS_TEST(badNamesAndUnwritableFoldersAreRefused)
{
    TemporaryFolder temporary;
    const std::filesystem::path program = programIn(temporary.path() / L"programma");
    for (const char* name : { "", "..", "a/b", "a\\b", "due:punti", "domanda?", "<>" }) {
        CHECK_THROWS(
            std::invalid_argument, shortcut::create({ temporary.path(), name, program, {}, {} }));
    }
    CHECK_THROWS(
        std::invalid_argument, shortcut::create({ L"relativa", "Vildaro", program, {}, {} }));

    // A file where the folder should be stops every user.
    const std::filesystem::path notAFolder = temporary.path() / L"file";
    std::ofstream(notAFolder) << "x";
    CHECK_THROWS(std::system_error, shortcut::create({ notAFolder, "Vildaro", program, {}, {} }));
    CHECK_EQUAL(filesIn(temporary.path()), std::vector<std::wstring> { L"file" });
}

WINDOWS_TEST(logonShortcutIsMadeInStartupAndRemoved)
{
    TemporaryFolder temporary;
    const std::filesystem::path program = programIn(temporary.path() / L"Programmi di Zoë");
    const std::filesystem::path link = shortcut::startupFolder() / L"Vildaro.lnk";
    shortcut::createLogonShortcut(program);
    checkLink(link, program, L"");
    CHECK_EQUAL(readLink(link).icon, program.wstring());
    shortcut::removeLogonShortcut();
    CHECK(!std::filesystem::exists(link));
    shortcut::removeLogonShortcut();
}

WINDOWS_TEST_MAIN()
