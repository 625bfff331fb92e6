// The special folders as the shell names them, in UTF-16 and of any length.

#include "shortcut/file_name.h"
#include "shortcut/logon.h"
#include "shortcut/shortcut.h"
#include "shortcut/windows/wide_text.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace shortcut {

namespace {

std::filesystem::path knownFolder(REFKNOWNFOLDERID folder, DWORD flags)
{
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(folder, flags, nullptr, &path);
    std::filesystem::path known;
    if (SUCCEEDED(result) && path != nullptr) {
        known = path;
    }
    CoTaskMemFree(path);
    return known;
}

} // namespace

std::filesystem::path startupFolder()
{
    return knownFolder(FOLDERID_Startup, KF_FLAG_CREATE);
}

std::filesystem::path programsFolder()
{
    return knownFolder(FOLDERID_Programs, KF_FLAG_DEFAULT);
}

std::filesystem::path fileNameOf(std::string_view name)
{
    return windows::fileName(name);
}

// The shell shows every folder of Programs as a group of the Start menu by itself.
void showGroupInMenu(
    std::string_view, const std::vector<std::string>&, const std::filesystem::path&)
{
}

// Software centres on Windows list what installers register, not a description of the user's.
void describeProgram(const std::filesystem::path&)
{
}

// The program's icon is in the executable itself.
std::filesystem::path programIcon(const std::filesystem::path& executable)
{
    return executable;
}

} // namespace shortcut
