// Shortcuts as freedesktop Desktop Entries.

#include "shortcut/file_name.h"
#include "shortcut/freedesktop/atomic_file.h"
#include "shortcut/freedesktop/desktop_entry.h"
#include "shortcut/freedesktop/xdg_folders.h"
#include "shortcut/logon.h"
#include "shortcut/shortcut.h"

#include <stdexcept>
#include <system_error>

namespace shortcut {

namespace {

constexpr std::string_view entrySuffix = ".desktop";

// Entries are executable: file managers start a launcher that lies outside the menu folders
// only when it is, and in the menu folders it does no harm.
constexpr auto entryPermissions = std::filesystem::perms::owner_all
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

std::string text(const std::filesystem::path& path)
{
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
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
    freedesktop::EntryText entry { shortcut.name, shortcut.target, shortcut.arguments,
        shortcut.icon, isStartupFolder(shortcut.folder) };
    freedesktop::writeAtomically(shortcutFile(shortcut.folder, shortcut.name),
        freedesktop::applicationEntry(entry), entryPermissions);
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
    freedesktop::writeAtomically(
        directories / directoryId, freedesktop::directoryEntry(name, icon), plainPermissions);
    std::filesystem::create_directories(merged);
    freedesktop::writeAtomically(merged / (vendorId(name) + ".menu"),
        freedesktop::menuMergeFile(name, directoryId, entryIds), plainPermissions);
}

std::filesystem::path programIcon(const std::filesystem::path& executable)
{
    const std::filesystem::path icon = executable.parent_path() / std::string(iconFileName);
    std::error_code error;
    return std::filesystem::is_regular_file(icon, error) ? icon : std::filesystem::path();
}

} // namespace shortcut
