#pragma once

// What a shell link holds, read back through IShellLinkW as the shell reads it, and temporary
// folders for the Windows tests.

#include <QString>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

struct LinkReadBack {
    std::wstring target; // the path the link keeps beside its shell item list
    std::wstring itemTarget; // the path of the shell item list, which the shell resolves first
    std::wstring arguments;
    std::wstring workingFolder;
    std::wstring icon;
    int iconIndex = -1;
};

// Whether text survives the ANSI code page unchanged.
bool fitsAnsiCodePage(const std::wstring& text);

// A path as the file system names it in full: a link keeps a path longer than MAX_PATH by its
// short (8.3) form.
std::wstring longForm(const std::wstring& path);

// The target as a link holds it, in both its forms wherever Wine's shell can read that form
// back: Wine writes the path that a link keeps beside its item list in the ANSI code page only
// (Windows writes it in UTF-16 too), and turns an item list into a path of at most MAX_PATH
// characters. A link that Wine cannot read back in either form fails. A Qt Test check: the
// caller returns when QTest::currentTestFailed().
void checkLinkTarget(const LinkReadBack& link, const std::filesystem::path& program);

// Long enough for any path the file system takes.
constexpr int linkBufferSize = 32768;

// Throws std::runtime_error when the shell cannot load the link.
LinkReadBack readLink(const std::filesystem::path& file);

// The path in the form that the file calls take at any length.
std::wstring extendedPath(const std::filesystem::path& path);

// Every entry directly in folder by name, sorted: files, and folders when asked. The C runtime's
// folder walk stops at 260 characters, so the shell's own is used.
std::vector<std::wstring> entriesIn(const std::filesystem::path& folder, bool withFolders);

// The files directly in folder by name, sorted, as Qt Test shows them when they differ.
QStringList filesIn(const std::filesystem::path& folder);

inline QString shown(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

void removeTree(const std::filesystem::path& path);

// A fresh folder below the temporary folder, removed with everything in it at the end.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path()
            / (L"vildaro-test-" + std::to_wstring(random()));
        std::filesystem::create_directories(m_path);
    }
    ~TemporaryFolder() { removeTree(m_path); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A folder name of about length characters, to make paths longer than the old 260-character
// limit.
std::wstring longName(std::size_t length);
