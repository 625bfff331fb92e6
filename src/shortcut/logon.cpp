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
    create({ folder, std::string(logonShortcutName), executable, {}, programIcon(executable) });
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
