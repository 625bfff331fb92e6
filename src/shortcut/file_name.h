#pragma once

// How each backend turns a shortcut's or group's name into a file name: the rules differ between
// the systems (Windows refuses more characters than a freedesktop file system does).

#include <filesystem>
#include <string_view>

namespace shortcut {

// name as one component of a path. Throws std::invalid_argument when the system could not name
// a file so (empty, "." or "..", a separator, or a character the system refuses in file names).
std::filesystem::path fileNameOf(std::string_view name);

} // namespace shortcut
