#pragma once

// Shortcuts that start a program: the user's special folders, and making and removing one
// shortcut in a folder. Plain C++ on the standard library and the operating system, so that the
// window-less installer links nothing else and a build for Windows needs no toolkit. The backend
// is picked at compile time: freedesktop Desktop Entries (NAME.desktop) on Linux, shell links
// (NAME.lnk) on Windows.
//
// Paths are std::filesystem::path (bytes, normally UTF-8, on Linux; UTF-16 on Windows); names
// and arguments are UTF-8. From Qt: std::filesystem::path(text.toStdU16String()) one way,
// QString::fromStdU16String(path.u16string()) the other.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace shortcut {

// The folder whose shortcuts start when the user logs on, created when missing: on freedesktop
// $XDG_CONFIG_HOME/autostart (~/.config/autostart when the variable is unset or not absolute),
// on Windows the shell's Startup folder. Empty when the system cannot name the folder.
std::filesystem::path startupFolder();

// The folder of the user's program menu: on freedesktop $XDG_DATA_HOME/applications
// (~/.local/share/applications), on Windows the Start menu's Programs folder. Not created here.
// Empty when the system cannot name it.
std::filesystem::path programsFolder();

// One shortcut: the file NAME.desktop (NAME.lnk on Windows) in folder, starting target with
// arguments. icon may be empty (the desktop's default icon).
struct Shortcut {
    std::filesystem::path folder;
    std::string name;
    std::filesystem::path target;
    std::vector<std::string> arguments;
    std::filesystem::path icon;
};

// The file that a shortcut named name in folder is.
std::filesystem::path shortcutFile(const std::filesystem::path& folder, std::string_view name);

// Makes the shortcut, replacing one of the same name. On Windows the link also names the
// target's folder as its working folder. The file is written to a temporary file
// beside it and renamed over the old one, so that a crash leaves either the old or the new
// shortcut, never half of one. A shortcut in the Startup folder also carries what the desktops
// read to start it at logon. Throws std::system_error when the file cannot be written and
// std::invalid_argument for a folder that is not absolute or a name that is no file name.
void create(const Shortcut& shortcut);

// Deletes the shortcut named name in folder. Every failure (no such shortcut, no such folder,
// no right to delete) is ignored.
void remove(const std::filesystem::path& folder, std::string_view name) noexcept;

// Makes the group folder name inside the Programs folder (and the Programs folder when
// missing); an existing folder is no failure. Returns the group folder. Throws std::system_error
// when the folder cannot be made.
std::filesystem::path createGroup(std::string_view name);

// Makes the desktop show the group folder name as a submenu of that name holding the named
// shortcuts. On freedesktop the menus only show a sub-folder of applications as a submenu when
// told so (a .directory file and a menu merge file, as xdg-desktop-menu writes them); the
// Windows shell shows every folder of Programs by itself, so there it does nothing. Throws
// std::system_error when a file cannot be written.
void showGroupInMenu(std::string_view name, const std::vector<std::string>& shortcutNames,
    const std::filesystem::path& icon);

// Puts the program's AppStream description (a metainfo file, whose launchable names the menu
// entry) where software centres look for the user's own programs: on freedesktop a copy under
// the file's own name in $XDG_DATA_HOME/metainfo (~/.local/share/metainfo), made when missing and
// replacing an older one. Windows has no such place: there it does nothing. Throws
// std::system_error when the file cannot be read or the copy cannot be written.
void describeProgram(const std::filesystem::path& metainfo);

} // namespace shortcut
