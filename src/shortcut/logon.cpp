#include "shortcut/logon.h"

#include "shortcut/shortcut.h"

#include <system_error>

namespace shortcut {

std::filesystem::path DirStartup(std::filesystem::path& PercorsoStartup)
{
    PercorsoStartup = startupFolder();
    return PercorsoStartup.filename();
}

void createLogonShortcut(const std::filesystem::path& executable)
{
    std::filesystem::path folder;
    DirStartup(folder);
    if (folder.empty()) {
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
            "the system names no Startup folder");
    }
    // Made here with its failure kept: a folder that cannot be made (a configuration folder
    // that may not be written) would otherwise show only as the entry's missing folder.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        const std::u8string name = folder.u8string();
        throw std::system_error(
            error, "cannot make the folder " + std::string(name.begin(), name.end()));
    }
    create({ folder, std::string(logonShortcutName), executable, {}, programIcon(executable) });
}

std::string shortcutWarning(const std::filesystem::path& executable)
{
#ifdef _WIN32
    (void)executable;
    return {};
#else
    const std::u8string text = executable.u8string();
    const std::string path(text.begin(), text.end());
    if (path.find('%') == std::string::npos)
        return {};
    return "Il percorso del programma «" + path
        + "» contiene il carattere «%»: i desktop che avviano i collegamenti con GLib (GNOME tra "
          "gli altri) li rifiutano, e Vildaro non si avvierà da essi né all'accesso. Spostare il "
          "programma in una cartella senza «%» e ripetere l'installazione.";
#endif
}

void removeLogonShortcut() noexcept
{
    try {
        std::filesystem::path folder;
        DirStartup(folder);
        if (!folder.empty()) {
            remove(folder, logonShortcutName);
        }
    } catch (...) {
        // The removal ignores every failure, a full memory included.
    }
}

} // namespace shortcut
