#pragma once

// Vildaro's own shortcuts on top of the shortcut interface: the program's icon and the logon
// shortcut "Vildaro" of the settings dialog. The dialog calls them like this:
//
//     std::filesystem::path percorso;
//     const auto ultima = shortcut::DirStartup(percorso); // "autostart"; percorso: the full path
//     PercorsoStartup = QString::fromStdU16String(percorso.u16string());
//
//     const std::filesystem::path
//     eseguibile(QCoreApplication::applicationFilePath().toStdU16String());
//     shortcut::createLogonShortcut(eseguibile); // "Esegui all'avvio" checked; may throw
//     shortcut::removeLogonShortcut();        // box clear; never fails

#include <filesystem>
#include <string>
#include <string_view>

namespace shortcut {

// The name of the logon shortcut (Vildaro.desktop, Vildaro.lnk).
inline constexpr std::string_view logonShortcutName = "Vildaro";

// The file name of the program's icon, installed beside the executable.
inline constexpr std::string_view iconFileName = "Vildaro.svg";

// The icon a shortcut to the program shows: the Vildaro.svg beside the executable on freedesktop
// (empty when there is none, so that the desktop shows its default); the executable's own icon on
// Windows.
std::filesystem::path programIcon(const std::filesystem::path& executable);

// Returns the last component of the Startup folder's path ("autostart" on freedesktop, "Startup"
// on Windows) and stores the full path in PercorsoStartup. Both are empty when the system cannot
// name the folder. The folder is created when missing.
std::filesystem::path DirStartup(std::filesystem::path& PercorsoStartup);

// Makes the shortcut "Vildaro" in the Startup folder, starting executable with no arguments.
// Throws as shortcut::create does, and std::system_error when there is no Startup folder.
void createLogonShortcut(const std::filesystem::path& executable);

// What to tell the user when the desktop will not start the shortcuts to executable, though they
// are written (UTF-8); empty when nothing stands in the way. GLib, which starts the menu and
// logon entries of GNOME and others, refuses every entry whose program lies in a folder with
// "%" in its path.
std::string shortcutWarning(const std::filesystem::path& executable);

// Deletes the shortcut "Vildaro" of the Startup folder, ignoring every failure.
void removeLogonShortcut() noexcept;

} // namespace shortcut
