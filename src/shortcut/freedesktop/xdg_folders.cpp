// The special folders by the XDG Base Directory Specification.

#include "shortcut/freedesktop/xdg_folders.h"
#include "os/sistema.h"
#include "shortcut/shortcut.h"

#include <cstdlib>
#include <system_error>

namespace shortcut {

namespace {

std::filesystem::path homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return home;
    }
    return Os::cartellaPersonale();
}

// "/a/b/" and "/a/b" name the same folder; the last component is the folder's own name.
std::filesystem::path withoutTrailingSeparator(std::filesystem::path folder)
{
    return folder.has_filename() ? folder : folder.parent_path();
}

// A base folder: the variable when it names an absolute path (XDG base folders must be
// absolute, and a relative one is ignored), otherwise its default below the home folder.
std::filesystem::path baseFolder(const char* variable, const char* belowHome)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && std::filesystem::path(value).is_absolute()) {
        return withoutTrailingSeparator(std::filesystem::path(value).lexically_normal());
    }
    const std::filesystem::path home = homeFolder();
    return home.empty() ? home : withoutTrailingSeparator((home / belowHome).lexically_normal());
}

} // namespace

std::filesystem::path freedesktop::configHome()
{
    return baseFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path freedesktop::dataHome()
{
    return baseFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path startupFolder()
{
    const std::filesystem::path config = freedesktop::configHome();
    if (config.empty()) {
        return {};
    }
    std::filesystem::path folder = config / "autostart";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::filesystem::path programsFolder()
{
    const std::filesystem::path data = freedesktop::dataHome();
    return data.empty() ? data : data / "applications";
}

} // namespace shortcut
