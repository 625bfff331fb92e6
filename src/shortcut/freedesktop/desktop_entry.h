#pragma once

// The text of a Desktop Entry file, by the rules of the Desktop Entry Specification: the value
// layer (escapes of string values), the Exec line's quoting and its field codes.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace shortcut::freedesktop {

// A string value as it is written after "Key=": backslash, newline, tab and carriage return
// escaped, and a leading blank written as \s (a reader drops blanks after the "=").
std::string escapeValue(std::string_view value);

// The program that starts a target systemd would refuse as a program (see execCommand).
inline constexpr std::string_view envProgram = "/usr/bin/env";

// Text in double quotes, with ", `, $ and \ escaped inside them.
std::string quote(std::string_view text);

// One argument of the command line: left bare when it holds only characters that need no
// quoting, otherwise quoted.
std::string quoteArgument(std::string_view argument);

// The value of the Exec key (before escapeValue): the target, always quoted (and given to
// envProgram when systemd would refuse it as a program), and its arguments, with every % written
// as %% so that no part reads as a field code.
std::string execCommand(
    const std::filesystem::path& target, const std::vector<std::string>& arguments);

// What an entry holds.
struct EntryText {
    std::string name;
    std::filesystem::path target;
    std::vector<std::string> arguments;
    std::filesystem::path icon; // empty: no Icon key
    bool startsAtLogon = false; // the keys the session managers read in autostart
};

// The whole file of an application entry.
std::string applicationEntry(const EntryText& entry);

// The whole file of a menu directory entry (Type=Directory) named name.
std::string directoryEntry(std::string_view name, const std::filesystem::path& icon);

// The menu merge file that shows the desktop entries with the given ids in a submenu named name,
// described by the directory entry with id directoryId.
std::string menuMergeFile(
    std::string_view name, std::string_view directoryId, const std::vector<std::string>& entryIds);

} // namespace shortcut::freedesktop
