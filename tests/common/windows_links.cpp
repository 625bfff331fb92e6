/*
 * Reads shell links back through COM, and lists and deletes folders through Win32 calls on
 * extended paths. readLink fills a LinkReadBack, whose two targets checkLinkTarget compares with
 * the program after longForm has expanded them. entriesIn does the listing for both filesIn and
 * removeTree.
 */
#include "common/windows_links.h"

#include <QTest>

#include <stdexcept>

bool fitsAnsiCodePage(const std::wstring& text)
{
    BOOL lost = FALSE;
    // Without best fit, a character that has only a lookalike in the code page counts as lost. The
    // -1 includes the terminator, so empty text still gives length 1 and fits.
    const int length = WideCharToMultiByte(
        CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &lost);
    return length > 0 && !lost;
}

std::wstring longForm(const std::wstring& path)
{
    std::wstring full(32768, L'\0');
    const DWORD size = GetLongPathNameW(path.c_str(), full.data(), static_cast<DWORD>(full.size()));
    // Zero means the call failed, and a size not below the buffer's means the buffer was too
    // small; both return the path unchanged.
    return size == 0 || size >= full.size() ? path : full.substr(0, size);
}

void checkLinkTarget(const LinkReadBack& link, const std::filesystem::path& program)
{
    bool checked = false;
    // MAX_PATH is 260 with the terminator, so 259 characters is the longest path compared here.
    if (program.wstring().size() < MAX_PATH) {
        QCOMPARE(shown(longForm(link.itemTarget)), shown(program.wstring()));
        checked = true;
    }
    if (fitsAnsiCodePage(program.wstring())) {
        QCOMPARE(shown(longForm(link.target)), shown(program.wstring()));
        checked = true;
    }
    QVERIFY2(checked, "Wine reads the link's target back in neither form");
}

LinkReadBack readLink(const std::filesystem::path& file)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    IPersistFile* persist = nullptr;
    LinkReadBack read;
    std::wstring buffer(linkBufferSize, L'\0');
    // The buffer keeps its full size, so the text is cut at the first null and copied before the
    // next call overwrites it.
    const auto text = [&buffer] { return std::wstring(buffer.c_str()); };
    // The chain stops at the first failure, which leaves the later pointers null for the checks
    // before Release.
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
        // The shell allocates the item list and the caller must free it.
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
    // Both interfaces must be released before this, and the exception waits until after it so that
    // a failed load cleans up too.
    CoUninitialize();
    if (!loaded) {
        throw std::runtime_error(
            "cannot load the link " + QString::fromStdWString(file.wstring()).toStdString());
    }
    return read;
}

std::wstring extendedPath(const std::filesystem::path& path)
{
    // The prefix also turns off path parsing, so the path must be absolute and use backslashes.
    return L"\\\\?\\" + path.wstring();
}

std::vector<std::wstring> entriesIn(const std::filesystem::path& folder, bool withFolders)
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
        // Without this test removeTree would follow "." and ".." and never end.
        if (name != L"." && name != L".." && (withFolders || !isFolder)) {
            names.push_back(name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

QStringList filesIn(const std::filesystem::path& folder)
{
    QStringList names;
    for (const std::wstring& name : entriesIn(folder, false)) {
        names.append(shown(name));
    }
    return names;
}

void removeTree(const std::filesystem::path& path)
{
    // A missing path gives a value with every bit set, so it passes as a folder, lists nothing,
    // and the removal fails quietly.
    if ((GetFileAttributesW(extendedPath(path).c_str()) & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DeleteFileW(extendedPath(path).c_str());
        return;
    }
    // RemoveDirectoryW takes only an empty folder, so the entries go first.
    for (const std::wstring& name : entriesIn(path, true)) {
        removeTree(path / name);
    }
    RemoveDirectoryW(extendedPath(path).c_str());
}

std::wstring longName(std::size_t length)
{
    // These are 21 characters: a length of 30 adds nine x, and one below 21 returns the prefix
    // whole.
    std::wstring name = L"cartella-molto-lunga-";
    while (name.size() < length) {
        name += L'x';
    }
    return name;
}
