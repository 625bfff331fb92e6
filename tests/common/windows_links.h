#pragma once

// What a shell link holds, read back through IShellLinkW as the shell reads it, and temporary
// folders for the Windows tests.

#include "windows_check.h"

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
inline bool fitsAnsiCodePage(const std::wstring& text)
{
    BOOL lost = FALSE;
    const int length = WideCharToMultiByte(
        CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &lost);
    return length > 0 && !lost;
}

// A path as the file system names it in full: a link keeps a path longer than MAX_PATH by its
// short (8.3) form.
inline std::wstring longForm(const std::wstring& path)
{
    std::wstring full(32768, L'\0');
    const DWORD size = GetLongPathNameW(path.c_str(), full.data(), static_cast<DWORD>(full.size()));
    return size == 0 || size >= full.size() ? path : full.substr(0, size);
}

// The target as a link holds it, in both its forms wherever Wine's shell can read that form
// back: Wine writes the path that a link keeps beside its item list in the ANSI code page only
// (Windows writes it in UTF-16 too), and turns an item list into a path of at most MAX_PATH
// characters. A link that Wine cannot read back in either form fails.
inline void checkLinkTarget(const LinkReadBack& link, const std::filesystem::path& program)
{
    bool checked = false;
    if (program.wstring().size() < MAX_PATH) {
        CHECK_EQUAL(longForm(link.itemTarget), program.wstring());
        checked = true;
    }
    if (fitsAnsiCodePage(program.wstring())) {
        CHECK_EQUAL(longForm(link.target), program.wstring());
        checked = true;
    }
    CHECK(checked);
}

// Long enough for any path the file system takes.
constexpr int linkBufferSize = 32768;

inline LinkReadBack readLink(const std::filesystem::path& file)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    IPersistFile* persist = nullptr;
    LinkReadBack read;
    std::wstring buffer(linkBufferSize, L'\0');
    const auto text = [&buffer] { return std::wstring(buffer.c_str()); };
    bool loaded = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                      IID_IShellLinkW, reinterpret_cast<void**>(&link)))
        && SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))
        && SUCCEEDED(persist->Load(file.c_str(), STGM_READ));
    if (loaded && SUCCEEDED(link->GetPath(buffer.data(), linkBufferSize, nullptr, SLGP_RAWPATH))) {
        read.target = text();
    }
    PIDLIST_ABSOLUTE items = nullptr;
    if (loaded && SUCCEEDED(link->GetIDList(&items)) && items != nullptr) {
        if (SHGetPathFromIDListEx(items, buffer.data(), linkBufferSize, GPFIDL_DEFAULT)) {
            read.itemTarget = text();
        }
        CoTaskMemFree(items);
    }
    if (loaded && SUCCEEDED(link->GetArguments(buffer.data(), linkBufferSize))) {
        read.arguments = text();
    }
    if (loaded && SUCCEEDED(link->GetWorkingDirectory(buffer.data(), linkBufferSize))) {
        read.workingFolder = text();
    }
    if (loaded
        && SUCCEEDED(link->GetIconLocation(buffer.data(), linkBufferSize, &read.iconIndex))) {
        read.icon = text();
    }
    if (persist != nullptr) {
        persist->Release();
    }
    if (link != nullptr) {
        link->Release();
    }
    CoUninitialize();
    if (!loaded) {
        throw windows_check::Failure { "cannot load the link "
            + windows_check::utf8(file.wstring()) };
    }
    return read;
}

// The path in the form that the file calls take at any length.
inline std::wstring extendedPath(const std::filesystem::path& path)
{
    return L"\\\\?\\" + path.wstring();
}

// Every entry directly in folder by name, sorted: files, and folders when asked. The C runtime's
// folder walk stops at 260 characters, so the shell's own is used.
inline std::vector<std::wstring> entriesIn(const std::filesystem::path& folder, bool withFolders)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((extendedPath(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring name = found.cFileName;
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (name != L"." && name != L".." && (withFolders || !isFolder)) {
            names.push_back(name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::wstring> filesIn(const std::filesystem::path& folder)
{
    return entriesIn(folder, false);
}

inline void removeTree(const std::filesystem::path& path)
{
    if ((GetFileAttributesW(extendedPath(path).c_str()) & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DeleteFileW(extendedPath(path).c_str());
        return;
    }
    for (const std::wstring& name : entriesIn(path, true)) {
        removeTree(path / name);
    }
    RemoveDirectoryW(extendedPath(path).c_str());
}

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
inline std::wstring longName(std::size_t length)
{
    std::wstring name = L"cartella-molto-lunga-";
    while (name.size() < length) {
        name += L'x';
    }
    return name;
}
