#pragma once

// The shell's calls take UTF-16; the library's names and arguments are UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace shortcut::windows {

// Throws std::invalid_argument for text that is not UTF-8.
std::wstring widen(std::string_view utf8);

// A shortcut's or group's name as a file name, refused with std::invalid_argument when Windows
// could not name a file so (empty, "." or "..", a character of \ / : * ? " < > | or a control).
std::wstring fileName(std::string_view name);

// The arguments as one command line that CommandLineToArgvW (and the C runtime) split back into
// exactly these arguments.
std::wstring commandLine(const std::vector<std::string>& arguments);

} // namespace shortcut::windows
