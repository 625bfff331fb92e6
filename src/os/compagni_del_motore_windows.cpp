#include "os/compagni_del_motore.h"

#include <sqlcipher/sqlite3.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <aclapi.h>

#include <memory>
#include <string>
#include <vector>

namespace Os {

namespace {

using CreaFile
    = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);

CreaFile g_createFileDelMotore = nullptr;
bool (*g_eUnCompagno)(const char*) = nullptr;

std::string utf8(LPCWSTR testo)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, testo, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string risultato(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, testo, -1, risultato.data(), n, nullptr, nullptr);
    risultato.resize(static_cast<std::size_t>(n - 1));
    return risultato;
}

struct LiberaLocale {
    void operator()(void* p) const { ::LocalFree(p); }
};

// Whether the file behind `h` belongs to the user this process runs as.
bool dellUtente(HANDLE h)
{
    PSID proprietario = nullptr;
    PSECURITY_DESCRIPTOR descrittore = nullptr;
    if (::GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &proprietario, nullptr,
            nullptr, nullptr, &descrittore)
        != ERROR_SUCCESS)
        return false;
    const std::unique_ptr<void, LiberaLocale> libera(descrittore);
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    DWORD quanti = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &quanti);
    std::vector<unsigned char> dati(quanti);
    const bool letto
        = quanti != 0 && ::GetTokenInformation(token, TokenUser, dati.data(), quanti, &quanti);
    ::CloseHandle(token);
    return letto && ::EqualSid(proprietario, reinterpret_cast<TOKEN_USER*>(dati.data())->User.Sid);
}

// The engine's CreateFileW for its own files. A companion is opened as the reparse point
// itself, never through it, and kept only when it is a plain file of this user: a junction,
// a symbolic link, a folder or another user's file makes the engine's open fail, with an error
// the engine does not retry (it retries a refused access for a second and more).
HANDLE WINAPI apriCompagnoSicuro(LPCWSTR percorso, DWORD accesso, DWORD condivisione,
    LPSECURITY_ATTRIBUTES sicurezza, DWORD creazione, DWORD flag, HANDLE modello)
{
    if (!percorso || !g_eUnCompagno(utf8(percorso).c_str()))
        return g_createFileDelMotore(
            percorso, accesso, condivisione, sicurezza, creazione, flag, modello);
    const HANDLE h = g_createFileDelMotore(percorso, accesso | READ_CONTROL, condivisione,
        sicurezza, creazione, flag | FILE_FLAG_OPEN_REPARSE_POINT, modello);
    if (h == INVALID_HANDLE_VALUE)
        return h;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool buono = ::GetFileInformationByHandle(h, &info)
        && (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0
        && ::GetFileType(h) == FILE_TYPE_DISK && dellUtente(h);
    if (!buono) {
        ::CloseHandle(h);
        ::SetLastError(ERROR_CANT_ACCESS_FILE);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

} // namespace

bool proteggiCompagniDelMotore(bool (*eUnCompagno)(const char* percorso))
{
    if (g_createFileDelMotore)
        return true;
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
        return false;
    g_eUnCompagno = eUnCompagno;
    g_createFileDelMotore = reinterpret_cast<CreaFile>(vfs->xGetSystemCall(vfs, "CreateFileW"));
    if (!g_createFileDelMotore)
        return false;
    return vfs->xSetSystemCall(
               vfs, "CreateFileW", reinterpret_cast<sqlite3_syscall_ptr>(&apriCompagnoSicuro))
        == SQLITE_OK;
}

} // namespace Os
