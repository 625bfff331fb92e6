/*
 * Each WINDOWS_TEST adds its function to one shared list during static initialization, before main
 * starts. runAll then walks that list and calls each selected function inside a try block. A check
 * that does not hold throws a Failure, which ends that case at once but leaves the following ones
 * to run. A Skip thrown from a case leaves through the same path without counting as a failure.
 * The shown overloads turn compared values into text for the messages.
 */
#pragma once

// A small test runner for the Windows test programs, which have no Qt: named cases, checks that
// report file, line and both sides, and a main that runs every case (or the one named on the
// command line) and returns the number that failed.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

namespace windows_check {

struct Case {
    const char* name;
    void (*run)();
};

// The list is built on the first call, so a registration can use it whatever order the source
// files' static objects are initialized in. Being inline, the function gives all source files of a
// program the same list.
inline std::vector<Case>& cases()
{
    static std::vector<Case> all;
    return all;
}

struct Failure {
    std::string message;
};

// Thrown by a case that cannot run here; the reason is printed and the failure count stays as it
// was.
struct Skip {
    std::string reason;
};

inline std::string utf8(const std::wstring& wide)
{
    // WideCharToMultiByte treats a source length of zero as an error, so empty text is answered
    // here.
    if (wide.empty()) {
        return {};
    }
    // The first call only measures. The source length is passed explicitly, so no terminator is
    // counted: L"é" is one wide character and gives a length of 2.
    const int length = WideCharToMultiByte(
        CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
        nullptr, nullptr);
    return text;
}

inline std::string shown(const std::string& value)
{
    std::string quoted(1, '"');
    quoted += value;
    quoted += '"';
    return quoted;
}
inline std::string shown(const std::wstring& value)
{
    return shown(utf8(value));
}
// The size is 1 only while the list holds just the brace, so the comma starts with the second
// value: a and b give { "a", "b" }, and no values give { }.
inline std::string shown(const std::vector<std::wstring>& values)
{
    std::string list = "{";
    for (const std::wstring& value : values) {
        list += (list.size() > 1 ? ", " : " ") + shown(value);
    }
    return list + " }";
}
// An int must be cast to long long before it is compared: it converts equally well to bool, which
// makes the call ambiguous.
inline std::string shown(long long value)
{
    return std::to_string(value);
}
inline std::string shown(bool value)
{
    return value ? "true" : "false";
}

template<typename A, typename B>
void checkEqual(const A& actual, const B& expected, const char* actualText,
    const char* expectedText, const char* file, int line)
{
    // Only operator== is required of the two types.
    if (!(actual == expected)) {
        throw Failure { std::string(file) + ":" + std::to_string(line) + ": " + actualText
            + " == " + expectedText + "\n      actual:   " + shown(actual)
            + "\n      expected: " + shown(expected) };
    }
}

inline int runAll(int argc, char** argv)
{
    int failed = 0;
    for (const Case& test : cases()) {
        // The std::string makes this a comparison of characters, not of pointers; the name must
        // match in full.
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
        // Keeps the results so far visible if a later case brings the process down.
        std::fflush(stdout);
    }
    std::printf("%d failed\n", failed);
    return failed;
}

} // namespace windows_check

// The function is declared first so that the registration can take its address; the body written
// after the macro completes the last line. The comma expression makes the initializer true, since
// push_back returns nothing.
#define WINDOWS_TEST(name)                                                                         \
    static void name();                                                                            \
    static const bool name##Registered                                                             \
        = (windows_check::cases().push_back({ #name, name }), true);                               \
    static void name()

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            throw windows_check::Failure { std::string(__FILE__) + ":" + std::to_string(__LINE__)  \
                + ": " + #condition };                                                             \
        }                                                                                          \
    } while (false)

#define CHECK_EQUAL(actual, expected)                                                              \
    windows_check::checkEqual((actual), (expected), #actual, #expected, __FILE__, __LINE__)

// An exception of another type passes through to runAll. The Failure is thrown outside the try
// block, so that a broad type cannot catch it.
#define CHECK_THROWS(type, expression)                                                             \
    do {                                                                                           \
        bool thrown = false;                                                                       \
        try {                                                                                      \
            expression;                                                                            \
        } catch (const type&) {                                                                    \
            thrown = true;                                                                         \
        }                                                                                          \
        if (!thrown) {                                                                             \
            throw windows_check::Failure { std::string(__FILE__) + ":" + std::to_string(__LINE__)  \
                + ": " + #expression + " did not throw " #type };                                  \
        }                                                                                          \
    } while (false)

#define WINDOWS_TEST_MAIN()                                                                        \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        return windows_check::runAll(argc, argv);                                                  \
    }
