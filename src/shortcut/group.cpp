// The group folder in the Programs folder, the same on every system once the name is a file name.

#include "shortcut/file_name.h"
#include "shortcut/shortcut.h"

#include <system_error>

namespace shortcut {

std::filesystem::path createGroup(std::string_view name)
{
    const std::filesystem::path folderName = fileNameOf(name);
    const std::filesystem::path programs = programsFolder();
    if (programs.empty()) {
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
            "the system names no Programs folder");
    }
    const std::filesystem::path group = programs / folderName;
    std::filesystem::create_directories(group);
    return group;
}

} // namespace shortcut
