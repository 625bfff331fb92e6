// Shortcuts as freedesktop Desktop Entries.

#include "os/sistema.h"
#include "shortcut/file_name.h"
#include "shortcut/freedesktop/desktop_entry.h"
#include "shortcut/freedesktop/xdg_folders.h"
#include "shortcut/logon.h"
#include "shortcut/shortcut.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace shortcut {

namespace {

constexpr std::string_view entrySuffix = ".desktop";

// Launchers outside the menu and logon folders are executable: file managers start one only when
// it is. In the menu and logon folders an entry is plain data (systemd warns at every logon about
// an executable one).
constexpr auto launcherPermissions = std::filesystem::perms::owner_all
    | std::filesystem::perms::group_read | std::filesystem::perms::group_exec
    | std::filesystem::perms::others_read | std::filesystem::perms::others_exec;

constexpr auto plainPermissions = std::filesystem::perms::owner_read
    | std::filesystem::perms::owner_write | std::filesystem::perms::group_read
    | std::filesystem::perms::others_read;

void checkName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".."
        || name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        throw std::invalid_argument("not a shortcut name: " + std::string(name));
    }
}

bool isStartupFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    return std::filesystem::equivalent(folder, startupFolder(), error) && !error;
}

// The program menu's folder or a folder inside it.
bool isInMenuFolder(const std::filesystem::path& folder)
{
    const std::filesystem::path menu = programsFolder();
    if (menu.empty())
        return false;
    std::error_code error;
    for (std::filesystem::path walk = folder; !walk.empty(); walk = walk.parent_path()) {
        if (std::filesystem::equivalent(walk, menu, error) && !error)
            return true;
        if (walk == walk.parent_path())
            break;
    }
    return false;
}

std::string text(const std::filesystem::path& path)
{
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

// Through the system layer's one atomic write: a reader, or a crash, sees the old file or the new
// one whole. The new file gets permissions less the umask.
void writeFile(
    const std::filesystem::path& file, std::string_view content, std::filesystem::perms permissions)
{
    const Os::EsitoScrittura result = Os::scriviAtomicamente(
        file, content.data(), content.size(), static_cast<unsigned>(permissions));
    if (result) {
        return;
    }
    const char* step = result.fallito == Os::EsitoScrittura::Passo::Sostituisci
        ? "cannot put in place "
        : "cannot write ";
    throw std::system_error(
        std::make_error_code(std::errc::io_error), step + text(file) + ": " + result.motivo);
}

// The desktop's menus name an entry of a sub-folder of applications by its path below
// applications with "-" for "/" (the desktop file id); a vendor prefix keeps the directory
// entry and the merge file apart from other programs'.
std::string vendorId(std::string_view name)
{
    return "vildaro-" + std::string(name);
}

} // namespace

std::filesystem::path shortcutFile(const std::filesystem::path& folder, std::string_view name)
{
    return folder / (std::string(name) + std::string(entrySuffix));
}

void create(const Shortcut& shortcut)
{
    checkName(shortcut.name);
    if (!shortcut.folder.is_absolute()) {
        throw std::invalid_argument("not an absolute folder: " + text(shortcut.folder));
    }
    const bool atLogon = isStartupFolder(shortcut.folder);
    freedesktop::EntryText entry { shortcut.name, shortcut.target, shortcut.arguments,
        shortcut.icon, atLogon };
    writeFile(shortcutFile(shortcut.folder, shortcut.name), freedesktop::applicationEntry(entry),
        atLogon || isInMenuFolder(shortcut.folder) ? plainPermissions : launcherPermissions);
}

void remove(const std::filesystem::path& folder, std::string_view name) noexcept
{
    try {
        std::error_code ignored;
        std::filesystem::remove(shortcutFile(folder, name), ignored);
    } catch (...) {
        // Only the building of the path can throw (no memory); the removal has no cover.
    }
}

std::filesystem::path fileNameOf(std::string_view name)
{
    checkName(name);
    return std::string(name);
}

void showGroupInMenu(std::string_view name, const std::vector<std::string>& shortcutNames,
    const std::filesystem::path& icon)
{
    checkName(name);
    const std::filesystem::path data = freedesktop::dataHome();
    const std::filesystem::path config = freedesktop::configHome();
    if (data.empty() || config.empty()) {
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
            "the system names no menu folders");
    }
    const std::filesystem::path directories = data / "desktop-directories";
    const std::filesystem::path merged = config / "menus" / "applications-merged";
    const std::string directoryId = vendorId(name) + ".directory";

    std::vector<std::string> entryIds;
    for (const std::string& shortcutName : shortcutNames) {
        entryIds.push_back(std::string(name) + "-" + shortcutName + std::string(entrySuffix));
    }
    std::filesystem::create_directories(directories);
    writeFile(directories / directoryId, freedesktop::directoryEntry(name, icon), plainPermissions);
    std::filesystem::create_directories(merged);
    writeFile(merged / (vendorId(name) + ".menu"),
        freedesktop::menuMergeFile(name, directoryId, entryIds), plainPermissions);
}

void describeProgram(const std::filesystem::path& metainfo)
{
    std::ifstream in(metainfo, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        throw std::system_error(
            std::make_error_code(std::errc::io_error), "cannot read " + text(metainfo));
    }
    const std::filesystem::path data = freedesktop::dataHome();
    if (data.empty()) {
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
            "the system names no data folder");
    }
    const std::filesystem::path folder = data / "metainfo";
    std::filesystem::create_directories(folder);
    writeFile(folder / metainfo.filename(), content, plainPermissions);
}

std::filesystem::path programIcon(const std::filesystem::path& executable)
{
    const std::filesystem::path icon = executable.parent_path() / std::string(iconFileName);
    std::error_code error;
    return std::filesystem::is_regular_file(icon, error) ? icon : std::filesystem::path();
}

} // namespace shortcut
