/*
 * Each WINDOWS_TEST adds its function to one shared list while static objects are initialised, and
 * the main made by WINDOWS_TEST_MAIN hands over to runAll, which calls them. A check that does not
 * hold throws Failure, which ends that case at once and lets the run go on with the next.
 * CHECK_EQUAL goes through checkEqual, which needs a shown overload for the type of each side.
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

// The name is kept as a pointer, not copied, so it must outlive the run; the string literal made
// by WINDOWS_TEST does.
struct Case {
    const char* name;
    void (*run)();
};

std::vector<Case>& cases();

// Not derived from std::exception, so a case that catches std::exception does not swallow a failed
// check.
struct Failure {
    std::string message;
};

// Thrown by a case that cannot run here; runAll prints the reason and does not count it as failed.
struct Skip {
    std::string reason;
};

std::string utf8(const std::wstring& wide);

std::string shown(const std::string& value);
std::string shown(const std::wstring& value);
std::string shown(const std::vector<std::wstring>& values);
// An int converts equally well to long long and to bool, so a side of type int is ambiguous and
// must be made long long first.
std::string shown(long long value);
std::string shown(bool value);

template<typename A, typename B>
void checkEqual(const A& actual, const B& expected, const char* actualText,
    const char* expectedText, const char* file, int line)
{
    if (!(actual == expected)) {
        throw Failure { std::string(file) + ":" + std::to_string(line) + ": " + actualText
            + " == " + expectedText + "\n      actual:   " + shown(actual)
            + "\n      expected: " + shown(expected) };
    }
}

int runAll(int argc, char** argv);

} // namespace windows_check

// The function is declared first so that its address can be registered before its body, which
// follows the macro. The comma expression yields true only to give the constant a value:
// WINDOWS_TEST(opens) makes opens and opensRegistered.
#define WINDOWS_TEST(name)                                                                         \
    static void name();                                                                            \
    static const bool name##Registered                                                             \
        = (windows_check::cases().push_back({ #name, name }), true);                               \
    static void name()

// The do-while makes the macro one statement, so it takes a semicolon and fits an if without
// braces.
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            throw windows_check::Failure { std::string(__FILE__) + ":" + std::to_string(__LINE__)  \
                + ": " + #condition };                                                             \
        }                                                                                          \
    } while (false)

#define CHECK_EQUAL(actual, expected)                                                              \
    windows_check::checkEqual((actual), (expected), #actual, #expected, __FILE__, __LINE__)

// Types derived from the given one count too. Another exception passes through and is left to
// runAll.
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
