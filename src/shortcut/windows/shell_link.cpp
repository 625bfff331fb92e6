// Shortcuts as shell links (NAME.lnk), made through IShellLinkW and saved through IPersistFile.

#include "shortcut/shortcut.h"
#include "shortcut/windows/wide_text.h"

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shlguid.h>
#include <shobjidl.h>

namespace shortcut {

namespace {

[[noreturn]] void fail(HRESULT result, const std::string& what)
{
    throw std::system_error(static_cast<int>(result), std::system_category(), what);
}

void check(HRESULT result, const char* what)
{
    if (FAILED(result)) {
        fail(result, what);
    }
}

// COM for this thread while a link is made; a caller that already runs COM (the program's
// window toolkit does) keeps its own set-up.
class ComScope {
public:
    ComScope()
    {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (result == RPC_E_CHANGED_MODE) {
            return;
        }
        check(result, "cannot start COM");
        owned_ = true;
    }
    ~ComScope()
    {
        if (owned_) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool owned_ = false;
};

template<typename Interface> class ComPointer {
public:
    ComPointer() = default;
    ~ComPointer()
    {
        if (pointer_ != nullptr) {
            pointer_->Release();
        }
    }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;

    Interface* operator->() const { return pointer_; }
    Interface* get() const { return pointer_; }
    void** out() { return reinterpret_cast<void**>(&pointer_); }

private:
    Interface* pointer_ = nullptr;
};

// A shell link keeps its target, working folder and icon in fields of at most MAX_PATH
// characters, so a longer path goes in by its short form (the volume's 8.3 names), which
// names the same file. Where the volume has none the link cannot be made.
std::wstring shellPath(const std::filesystem::path& path)
{
    const std::wstring full = path.wstring();
    if (full.size() < MAX_PATH) {
        return full;
    }
    std::wstring shortForm(full.size() + 1, L'\0');
    const DWORD size
        = GetShortPathNameW(full.c_str(), shortForm.data(), static_cast<DWORD>(shortForm.size()));
    if (size == 0 || size >= MAX_PATH) {
        throw std::system_error(std::make_error_code(std::errc::filename_too_long),
            "the shell cannot keep so long a path in a link");
    }
    shortForm.resize(size);
    return shortForm;
}

std::wstring temporaryName(const std::wstring& name)
{
    std::random_device random;
    return L"." + name + L"." + std::to_wstring(random()) + L".tmp";
}

// The new link is saved beside the old one and moved over it, so that a crash leaves the old
// link or the new one whole.
void saveAtomically(IShellLinkW* link, const std::filesystem::path& file, const std::wstring& name)
{
    ComPointer<IPersistFile> persist;
    check(link->QueryInterface(IID_IPersistFile, persist.out()), "cannot save a shell link");
    const std::filesystem::path temporary = file.parent_path() / temporaryName(name);
    check(persist->Save(temporary.c_str(), FALSE), "cannot write the shortcut");

    const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool flushed = handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
    const DWORD flushError = GetLastError();
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
    if (!flushed
        || !MoveFileExW(
            temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = flushed ? GetLastError() : flushError;
        DeleteFileW(temporary.c_str());
        fail(HRESULT_FROM_WIN32(error), "cannot put the shortcut in place");
    }
}

} // namespace

std::filesystem::path shortcutFile(const std::filesystem::path& folder, std::string_view name)
{
    return folder / (windows::widen(name) + L".lnk");
}

void create(const Shortcut& shortcut)
{
    const std::wstring name = windows::fileName(shortcut.name);
    if (!shortcut.folder.is_absolute()) {
        throw std::invalid_argument("not an absolute folder");
    }
    const std::wstring arguments = windows::commandLine(shortcut.arguments);

    ComScope com;
    ComPointer<IShellLinkW> link;
    check(CoCreateInstance(
              CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.out()),
        "cannot make a shell link");
    check(link->SetPath(shellPath(shortcut.target).c_str()), "cannot set the shortcut's target");
    check(link->SetArguments(arguments.c_str()), "cannot set the shortcut's arguments");
    // The program starts in its own folder, as it does when started from there.
    check(link->SetWorkingDirectory(shellPath(shortcut.target.parent_path()).c_str()),
        "cannot set the shortcut's working folder");
    if (!shortcut.icon.empty()) {
        check(link->SetIconLocation(shellPath(shortcut.icon).c_str(), 0),
            "cannot set the shortcut's icon");
    }
    saveAtomically(link.get(), shortcut.folder / (name + L".lnk"), name);
}

void remove(const std::filesystem::path& folder, std::string_view name) noexcept
{
    try {
        DeleteFileW(shortcutFile(folder, name).c_str());
    } catch (...) {
        // A name that is no UTF-8 names no file; the removal has no cover.
    }
}

} // namespace shortcut
