/*
 * Walks the case list in order and turns what each case throws into a PASS, SKIP or FAIL! line,
 * while the shown overloads give values a readable form for the failure messages. The list is
 * filled during static initialisation, before main calls runAll.
 */
#include "common/windows_check.h"

namespace windows_check {

std::vector<Case>& cases()
{
    // Built at the first call, so a registration in another source file can use the list whatever
    // order static objects are initialised in.
    static std::vector<Case> all;
    return all;
}

std::string utf8(const std::wstring& wide)
{
    if (wide.empty()) {
        return {};
    }
    // This call only measures. The length passed in leaves out the terminator, so the result is
    // exactly the bytes of text.
    const int length = WideCharToMultiByte(
        CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
        nullptr, nullptr);
    return text;
}

std::string shown(const std::string& value)
{
    std::string quoted(1, '"');
    quoted += value;
    quoted += '"';
    return quoted;
}

std::string shown(const std::wstring& value)
{
    return shown(utf8(value));
}

std::string shown(const std::vector<std::wstring>& values)
{
    std::string list = "{";
    for (const std::wstring& value : values) {
        // The size is 1 only while the list holds just its brace, so the first value gets no
        // comma.
        list += (list.size() > 1 ? ", " : " ") + shown(value);
    }
    return list + " }";
}

std::string shown(long long value)
{
    return std::to_string(value);
}

std::string shown(bool value)
{
    return value ? "true" : "false";
}

int runAll(int argc, char** argv)
{
    int failed = 0;
    for (const Case& test : cases()) {
        if (argc > 1 && std::string(argv[1]) != test.name) {
            continue;
        }
        try {
            test.run();
            std::printf("PASS   %s\n", test.name);
        } catch (const Skip& skip) {
            std::printf("SKIP   %s: %s\n", test.name, skip.reason.c_str());
        } catch (const Failure& failure) {
            std::printf("FAIL!  %s\n   %s\n", test.name, failure.message.c_str());
            ++failed;
        } catch (const std::exception& error) {
            std::printf("FAIL!  %s\n   threw: %s\n", test.name, error.what());
            ++failed;
        }
        // Flushed after each case, so the lines so far survive if a later one crashes the process.
        std::fflush(stdout);
    }
    std::printf("%d failed\n", failed);
    return failed;
}

} // namespace windows_check
