// The shortcut library's UTF-16 text on Windows (under Wine here): a link's arguments as one
// command line that the C runtime splits back into exactly the arguments given.

#include "common/avvisi_attesi.h"

#include "shortcut/windows/wide_text.h"

#include <QStringList>
#include <QTest>

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

using Argomenti = std::vector<std::string>;
// The vector needs a metatype to travel through the data table's column and QFETCH, and the macro
// has to stand at global scope.
Q_DECLARE_METATYPE(Argomenti)

namespace {

// Returns the arguments without the program. For an empty string the line is just "Vildaro.exe ",
// count is 1, the loop never runs and the list is empty.
QStringList splitLikeTheRuntime(const std::wstring& arguments)
{
    // CommandLineToArgvW wants the program first.
    int count = 0;
    const std::wstring line = L"Vildaro.exe " + arguments;
    LPWSTR* parts = CommandLineToArgvW(line.c_str(), &count);
    QStringList split;
    for (int i = 1; i < count; ++i) {
        split.append(QString::fromWCharArray(parts[i]));
    }
    // The pointers and their strings are one block, freed by one call; the list already holds its
    // own copies.
    LocalFree(parts);
    return split;
}

} // namespace

class TstWideText : public QObject {
    Q_OBJECT

private slots:
    void init() { soloAvvisiAttesi(); }

    void argumentsSplitBackAsTheyWereGiven_data()
    {
        QTest::addColumn<Argomenti>("arguments");
        QTest::newRow("none") << Argomenti {};
        QTest::newRow("one switch") << Argomenti { "/edit" };
        QTest::newRow("a blank inside, and an empty one") << Argomenti { "due parole", "" };
        // Backslashes are special only before a quote: a\\b\"c has to be written as a\\b\\\"c, the
        // first pair left alone, the one before the quote doubled and the quote escaped.
        QTest::newRow("quotes, backslashes before a quote and at the end, a tab")
            << Argomenti { "virgolette \"dentro\"", "fine\\", "a\\\\b\\\"c", "tab\tqui" };
        QTest::newRow("letters outside the ANSI code page") << Argomenti { "Zoë", "日本" };
    }

    void argumentsSplitBackAsTheyWereGiven()
    {
        QFETCH(Argomenti, arguments);
        QStringList wide;
        for (const std::string& argument : arguments) {
            wide.append(QString::fromStdWString(shortcut::windows::widen(argument)));
            // Widening is checked by itself first, so a failure below points at commandLine.
            QCOMPARE(wide.last(), QString::fromStdString(argument));
        }
        QCOMPARE(splitLikeTheRuntime(shortcut::windows::commandLine(arguments)), wide);
    }
};

QTEST_GUILESS_MAIN(TstWideText)
#include "tst_wide_text.moc"
