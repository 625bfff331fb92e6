/*
 * Turns UTF-8 names and arguments into UTF-16 for Windows calls. The name check and the command
 * line builder both convert through widen, so malformed text raises std::invalid_argument.
 */
#include "shortcut/windows/wide_text.h"

#include <stdexcept>

#include <windows.h>

namespace shortcut::windows {

std::wstring widen(std::string_view utf8)
{
    // MultiByteToWideChar fails on a zero length, so empty text would be reported as not UTF-8.
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // This first call only measures; with an explicit size the count includes no terminator.
    const int length
        = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0) {
        throw std::invalid_argument("not UTF-8 text: " + std::string(utf8));
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
    return wide;
}

std::wstring fileName(std::string_view name)
{
    const std::wstring wide = widen(name);
    bool valid = !wide.empty() && wide != L"." && wide != L"..";
    for (const wchar_t c : wide) {
        valid = valid && c >= 32
            && std::wstring_view(L"\\/:*?\"<>|").find(c) == std::wstring_view::npos;
    }
    if (!valid) {
        throw std::invalid_argument("not a shortcut name: " + std::string(name));
    }
    return wide;
}

namespace {

// A quote or the end of the argument after n backslashes needs 2n of them, and the quote
// one more; backslashes elsewhere stand for themselves.
void appendQuoted(std::wstring& line, const std::wstring& argument)
{
    // An empty argument must become "" or it would vanish from the line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote gives 2 * 1 + 1 = 3, then the quote itself.
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

} // namespace

std::wstring commandLine(const std::vector<std::string>& arguments)
{
    std::wstring line;
    for (const std::string& argument : arguments) {
        // An empty first argument has already added its two quotes, so the separator is not
        // skipped.
        if (!line.empty()) {
            line += L' ';
        }
        appendQuoted(line, widen(argument));
    }
    return line;
}

} // namespace shortcut::windows
