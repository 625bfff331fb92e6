#include "os/sistema.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <aclapi.h>
#include <io.h>
#include <sddl.h>
#include <shellapi.h>
#include <userenv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Os {

namespace {

HANDLE maniglia(std::intptr_t valore)
{
    return reinterpret_cast<HANDLE>(valore);
}

struct ChiusuraManiglia {
    HANDLE h;
    ~ChiusuraManiglia()
    {
        if (h && h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
    }
};

struct LiberaLocale {
    void operator()(void* p) const { ::LocalFree(p); }
};

// The user this process runs as, from its token.
std::vector<unsigned char> utenteDelProcesso()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const ChiusuraManiglia chiusura { token };
    DWORD quanti = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &quanti);
    std::vector<unsigned char> dati(quanti);
    if (quanti == 0 || !::GetTokenInformation(token, TokenUser, dati.data(), quanti, &quanti))
        return {};
    return dati;
}

PSID sidUtente(std::vector<unsigned char>& dati)
{
    return dati.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(dati.data())->User.Sid;
}

bool sidDiSistema(PSID sid)
{
    return ::IsWellKnownSid(sid, WinLocalSystemSid)
        || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid)
        || ::IsWellKnownSid(sid, WinCreatorOwnerSid);
}

// The rights that change a file or a folder's entries, or who may use it.
constexpr ACCESS_MASK dirittiDiScrittura = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA
    | FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE
    | GENERIC_ALL | MAXIMUM_ALLOWED;

// Whether an entry of the access list gives someone besides its owner, the system and the
// administrators any of `diritti` on the file itself (entries only for what the folder holds
// apply to other files).
bool altriAccedono(PACL dacl, PSID proprietario, PSID utente, ACCESS_MASK diritti)
{
    if (!dacl)
        return true; // no list at all: everyone may
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace))
            return true;
        const auto* intestazione = static_cast<const ACE_HEADER*>(ace);
        if (intestazione->AceType != ACCESS_ALLOWED_ACE_TYPE
            || (intestazione->AceFlags & INHERIT_ONLY_ACE))
            continue;
        const auto* permesso = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = const_cast<DWORD*>(&permesso->SidStart);
        if ((proprietario && ::EqualSid(sid, proprietario)) || (utente && ::EqualSid(sid, utente))
            || sidDiSistema(sid))
            continue;
        if ((permesso->Mask & diritti) != 0)
            return true;
    }
    return false;
}

// FlushFileBuffers needs the right to write, which a handle opened to read lacks (fsync has no
// such need): the file is then flushed through a second handle of its own with that right.
bool scriviSulDisco(HANDLE h)
{
    if (h == INVALID_HANDLE_VALUE)
        return false;
    if (::FlushFileBuffers(h))
        return true;
    if (::GetLastError() != ERROR_ACCESS_DENIED)
        return false;
    const ChiusuraManiglia scrivibile { ::ReOpenFile(
        h, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0) };
    return scrivibile.h != INVALID_HANDLE_VALUE && ::FlushFileBuffers(scrivibile.h) != 0;
}

Voce voceDaManiglia(HANDLE h)
{
    Voce v;
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(h, &info))
        return v;
    const bool cartella = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        v.tipo = Tipo::Collegamento;
    else if (cartella)
        v.tipo = Tipo::Cartella;
    else if (::GetFileType(h) == FILE_TYPE_DISK)
        v.tipo = Tipo::File;
    else
        v.tipo = Tipo::Altro;
    v.dimensione = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    v.volume = info.dwVolumeSerialNumber;
    v.indice = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;

    PSID proprietario = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descrittore = nullptr;
    if (::GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
            &proprietario, nullptr, &dacl, nullptr, &descrittore)
        != ERROR_SUCCESS)
        return v;
    const std::unique_ptr<void, LiberaLocale> libera(descrittore);
    std::vector<unsigned char> utente = utenteDelProcesso();
    v.mia = sidUtente(utente) && ::EqualSid(proprietario, sidUtente(utente));
    char* testo = nullptr;
    if (::ConvertSidToStringSidA(proprietario, &testo)) {
        v.proprietario = testo;
        ::LocalFree(testo);
    }
    if (altriAccedono(dacl, proprietario, sidUtente(utente), dirittiDiScrittura))
        v.permessi = cartella ? 0777u : 0666u;
    else if (altriAccedono(dacl, proprietario, sidUtente(utente), ~ACCESS_MASK(0)))
        v.permessi = cartella ? 0755u : 0644u;
    else
        v.permessi = cartella ? 0700u : 0600u;
    return v;
}

Voce voceAperta(const Percorso& percorso, DWORD flag)
{
    // READ_CONTROL is enough to read the owner and the rights, even of a file nobody may read.
    const ChiusuraManiglia h { ::CreateFileW(percorso.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | flag, nullptr) };
    if (h.h == INVALID_HANDLE_VALUE)
        return {};
    return voceDaManiglia(h.h);
}

// An access list that grants `diritti` to the user of `utente` (utenteDelProcesso) and to
// nobody else; null when it cannot be made. Freed with LocalFree.
PACL soloIlProprio(std::vector<unsigned char>& utente, DWORD diritti)
{
    if (!sidUtente(utente))
        return nullptr;
    EXPLICIT_ACCESS_W accesso {};
    accesso.grfAccessPermissions = diritti;
    accesso.grfAccessMode = SET_ACCESS;
    accesso.grfInheritance = NO_INHERITANCE;
    accesso.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    accesso.Trustee.TrusteeType = TRUSTEE_IS_USER;
    accesso.Trustee.ptstrName = static_cast<LPWSTR>(sidUtente(utente));
    PACL dacl = nullptr;
    if (::SetEntriesInAclW(1, &accesso, nullptr, &dacl) != ERROR_SUCCESS)
        return nullptr;
    return dacl;
}

// Only the current user may use the object from now on: a protected list with one entry,
// which no folder's inherited rights widen.
bool soloUtente(const Percorso& percorso)
{
    std::vector<unsigned char> utente = utenteDelProcesso();
    const std::unique_ptr<ACL, LiberaLocale> dacl(soloIlProprio(utente, GENERIC_ALL));
    if (!dacl)
        return false;
    const SECURITY_INFORMATION cosa
        = DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
    const DWORD esito = ::SetNamedSecurityInfoW(const_cast<wchar_t*>(percorso.c_str()),
        SE_FILE_OBJECT, cosa, nullptr, nullptr, dacl.get(), nullptr);
    ::SetLastError(esito);
    return esito == ERROR_SUCCESS;
}

} // namespace

Voce voce(const Percorso& percorso)
{
    Voce v = voceAperta(percorso, FILE_FLAG_OPEN_REPARSE_POINT);
    // The attributes of the name itself, which a link's own handle may not show.
    const DWORD attributi = ::GetFileAttributesW(percorso.c_str());
    if (v.tipo != Tipo::Assente && attributi != INVALID_FILE_ATTRIBUTES
        && (attributi & FILE_ATTRIBUTE_REPARSE_POINT))
        v.tipo = Tipo::Collegamento;
    return v;
}

Voce voceSeguita(const Percorso& percorso)
{
    return voceAperta(percorso, 0);
}

// The C library's check: the read-only attribute. Rights refused by the access list show at
// the open that follows, with the system's reason.
Percorso eseguibile()
{
    // The path may be longer than MAX_PATH: the buffer grows until it fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n
            = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return Percorso(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool discoPieno(int codice)
{
    return codice == ERROR_DISK_FULL || codice == ERROR_HANDLE_DISK_FULL;
}

bool altriScrivonoIn(const Percorso& cartella)
{
    // voce gives 0777 to a folder that someone but the owner, the system and the administrators
    // may change, 0755 to one they may only read.
    return (voceSeguita(cartella).permessi & 022u) != 0;
}

bool puoScrivere(const Percorso& file)
{
    return ::_waccess(file.c_str(), 2) == 0;
}

bool puoCreareIn(const Percorso& cartella)
{
    const DWORD attributi = ::GetFileAttributesW(cartella.c_str());
    return attributi != INVALID_FILE_ATTRIBUTES && (attributi & FILE_ATTRIBUTE_DIRECTORY);
}

bool sostituisci(const Percorso& da, const Percorso& a)
{
    return ::MoveFileExW(da.c_str(), a.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        != 0;
}

bool togli(const Percorso& percorso)
{
    return ::DeleteFileW(percorso.c_str()) != 0;
}

std::int64_t spazioLibero(const Percorso& cartella)
{
    ULARGE_INTEGER perChiama {};
    if (!::GetDiskFreeSpaceExW(cartella.c_str(), &perChiama, nullptr, nullptr))
        return -1;
    return static_cast<std::int64_t>(perChiama.QuadPart);
}

void sincronizzaCartella(const Percorso& cartella)
{
    // A folder is flushed through a handle with the right to write; NTFS keeps its names in its
    // own log, so a refusal here costs little.
    const ChiusuraManiglia h { ::CreateFileW(cartella.c_str(), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr) };
    if (h.h != INVALID_HANDLE_VALUE)
        ::FlushFileBuffers(h.h);
}

bool rendiPrivato(int, const Percorso& percorso)
{
    return soloUtente(percorso);
}

bool sincronizza(int descrittore)
{
    return scriviSulDisco(reinterpret_cast<HANDLE>(::_get_osfhandle(descrittore)));
}

std::string ultimoErrore()
{
    const DWORD codice = ::GetLastError();
    char* testo = nullptr;
    const DWORD n = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, codice, 0, reinterpret_cast<char*>(&testo), 0, nullptr);
    std::string risultato = n ? std::string(testo, n) : "errore " + std::to_string(codice);
    ::LocalFree(testo);
    while (!risultato.empty() && (risultato.back() == '\n' || risultato.back() == '\r'))
        risultato.pop_back();
    return risultato;
}

File::File(const Percorso& percorso, Modo modo, unsigned permessi)
{
    DWORD accesso = GENERIC_READ;
    DWORD creazione = OPEN_EXISTING;
    DWORD flag = FILE_ATTRIBUTE_NORMAL;
    switch (modo) {
    case Modo::Leggi:
        break;
    case Modo::LeggiSenzaCollegamento:
        flag |= FILE_FLAG_OPEN_REPARSE_POINT;
        break;
    case Modo::CreaNuovo:
        // CREATE_NEW refuses any name that is there, a link included.
        accesso = GENERIC_WRITE;
        creazione = CREATE_NEW;
        break;
    case Modo::Sovrascrivi:
        accesso = GENERIC_WRITE;
        creazione = OPEN_ALWAYS;
        break;
    case Modo::Blocco:
        accesso = GENERIC_READ | GENERIC_WRITE;
        creazione = OPEN_ALWAYS;
        flag |= FILE_FLAG_OPEN_REPARSE_POINT;
        break;
    }
    HANDLE h = ::CreateFileW(percorso.c_str(), accesso,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, creazione, flag, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    const bool nuovo = creazione == CREATE_NEW
        || (creazione == OPEN_ALWAYS && ::GetLastError() != ERROR_ALREADY_EXISTS);
    m_maniglia = reinterpret_cast<std::intptr_t>(h);
    // FILE_FLAG_OPEN_REPARSE_POINT opens the link itself: refused, as O_NOFOLLOW does.
    if ((flag & FILE_FLAG_OPEN_REPARSE_POINT) && stato().tipo == Tipo::Collegamento) {
        chiudi();
        ::SetLastError(ERROR_CANT_ACCESS_FILE);
        return;
    }
    if (modo == Modo::Sovrascrivi && !::SetEndOfFile(h)) {
        chiudi();
        return;
    }
    // Through the name: the handle of a file opened to be written lacks the right to change its
    // rights, which its owner has all the same.
    if (nuovo && (permessi & 077u) == 0 && !soloUtente(percorso)) {
        const DWORD errore = ::GetLastError();
        chiudi();
        ::DeleteFileW(percorso.c_str());
        ::SetLastError(errore);
    }
}

void File::chiudi()
{
    if (aperto()) {
        const DWORD erroreSalvato = ::GetLastError();
        ::CloseHandle(maniglia(m_maniglia));
        ::SetLastError(erroreSalvato);
    }
    m_maniglia = chiuso;
}

std::int64_t File::leggi(void* dove, std::size_t quanti)
{
    DWORD letti = 0;
    const DWORD chiesti = quanti > 0x7fffffffu ? 0x7fffffffu : static_cast<DWORD>(quanti);
    if (!::ReadFile(maniglia(m_maniglia), dove, chiesti, &letti, nullptr))
        return -1;
    return static_cast<std::int64_t>(letti);
}

std::int64_t File::leggiDa(std::int64_t posizione, void* dove, std::size_t quanti)
{
    OVERLAPPED dalPunto {};
    dalPunto.Offset = static_cast<DWORD>(std::uint64_t(posizione) & 0xffffffffu);
    dalPunto.OffsetHigh = static_cast<DWORD>(std::uint64_t(posizione) >> 32);
    DWORD letti = 0;
    const DWORD chiesti = quanti > 0x7fffffffu ? 0x7fffffffu : static_cast<DWORD>(quanti);
    // On a handle opened for plain reads, a read past the end fails with this code.
    if (!::ReadFile(maniglia(m_maniglia), dove, chiesti, &letti, &dalPunto))
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<std::int64_t>(letti);
}

bool File::scriviTutto(const void* dati, std::size_t quanti)
{
    const auto* byte = static_cast<const char*>(dati);
    for (std::size_t scritti = 0; scritti < quanti;) {
        const std::size_t resto = quanti - scritti;
        const DWORD chiesti = resto > 0x7fffffffu ? 0x7fffffffu : static_cast<DWORD>(resto);
        DWORD n = 0;
        if (!::WriteFile(maniglia(m_maniglia), byte + scritti, chiesti, &n, nullptr) || n == 0)
            return false;
        scritti += n;
    }
    return true;
}

bool File::sincronizza()
{
    return scriviSulDisco(maniglia(m_maniglia));
}

Voce File::stato() const
{
    return voceDaManiglia(maniglia(m_maniglia));
}

bool File::bloccaSubito()
{
    OVERLAPPED dove {};
    return ::LockFileEx(maniglia(m_maniglia), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
               0, MAXDWORD, MAXDWORD, &dove)
        != 0;
}

bool File::byteBloccatoDaAltri(std::int64_t byte)
{
    // Windows cannot be asked about a lock, only try it: a lock taken through this fresh handle
    // conflicts with every other handle's, this process's included, and goes again at once.
    OVERLAPPED dove {};
    dove.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(byte) & 0xffffffffu);
    dove.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(byte) >> 32);
    if (!::LockFileEx(maniglia(m_maniglia), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
            1, 0, &dove))
        return true;
    ::UnlockFileEx(maniglia(m_maniglia), 0, 1, 0, &dove);
    return false;
}

bool proteggiProcesso()
{
    // No crash dialog and no report of a crash, whose dump would hold the password.
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    // The process's own access list: its user may still end it and see that it runs, but no
    // other process of that user (one without the debug privilege) may read its memory or
    // attach a debugger.
    std::vector<unsigned char> utente = utenteDelProcesso();
    const std::unique_ptr<ACL, LiberaLocale> dacl(soloIlProprio(utente,
        PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | READ_CONTROL));
    if (!dacl)
        return false;
    return ::SetSecurityInfo(::GetCurrentProcess(), SE_KERNEL_OBJECT,
               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
               dacl.get(), nullptr)
        == ERROR_SUCCESS;
}

void cancellaMemoria(void* dati, std::size_t quanti)
{
    ::SecureZeroMemory(dati, quanti);
}

bool ingressoDaTerminale()
{
    DWORD modo = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &modo) != 0;
}

std::optional<std::wstring> rigaDalConsole(std::size_t massimo)
{
    const HANDLE ingresso = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD modo = 0;
    if (!::GetConsoleMode(ingresso, &modo))
        return std::nullopt;
    std::wstring riga;
    riga.reserve(massimo + 2);
    wchar_t blocco[128];
    std::optional<std::wstring> letta;
    for (;;) {
        DWORD letti = 0;
        if (!::ReadConsoleW(ingresso, blocco, DWORD(std::size(blocco)), &letti, nullptr))
            break;
        if (letti == 0) {
            letta = riga;
            break;
        }
        const std::wstring_view parte(blocco, letti);
        const std::size_t fine = parte.find(L'\n');
        riga.append(parte.substr(0, fine));
        if (riga.size() > massimo + 1)
            break;
        if (fine != std::wstring_view::npos) {
            if (!riga.empty() && riga.back() == L'\r')
                riga.pop_back();
            letta = riga;
            break;
        }
    }
    cancellaMemoria(blocco, sizeof blocco);
    cancellaMemoria(riga.data(), riga.size() * sizeof(wchar_t));
    if (letta && letta->size() > massimo) {
        cancellaMemoria(letta->data(), letta->size() * sizeof(wchar_t));
        return std::nullopt;
    }
    return letta;
}

std::optional<std::string> testoDelTerminale(const std::string& byte, const char*)
{
    return byte;
}

bool scriviTesto(bool errore, std::string_view utf8)
{
    std::FILE* flusso = errore ? stderr : stdout;
    std::fflush(flusso);
    const HANDLE h = ::GetStdHandle(errore ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD modo = 0;
    if (h == INVALID_HANDLE_VALUE || h == nullptr || !::GetConsoleMode(h, &modo)) {
        // A file or a pipe: the bytes as they are, for the program or the file that reads them.
        const bool scritto = std::fwrite(utf8.data(), 1, utf8.size(), flusso) == utf8.size();
        return std::fflush(flusso) == 0 && scritto;
    }
    if (utf8.empty())
        return true;
    // The console shows UTF-16 as it is; bytes it would read in its code page (850 or 437 in
    // cmd), where "«" and "è" come out as two other letters each.
    const int lunghezza = static_cast<int>(utf8.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), lunghezza, nullptr, 0);
    if (n <= 0)
        return false;
    std::wstring testo(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), lunghezza, testo.data(), n);
    // In pieces: older consoles refuse one write of more than some tens of kilobytes.
    constexpr std::size_t pezzo = 8192;
    bool scritto = true;
    for (std::size_t da = 0; scritto && da < testo.size(); da += pezzo) {
        const DWORD quanti = static_cast<DWORD>(std::min(pezzo, testo.size() - da));
        DWORD scritti = 0;
        scritto
            = ::WriteConsoleW(h, testo.data() + da, quanti, &scritti, nullptr) && scritti == quanti;
    }
    // The text may be the recovery key: its UTF-16 copy goes like its others.
    cancellaMemoria(testo.data(), testo.size() * sizeof(wchar_t));
    return scritto;
}

namespace {

// `testo` in the ANSI code page, when every letter of it is there.
std::optional<std::string> inCodiceAnsi(const std::wstring& testo)
{
    // A code page of UTF-8 (Windows' "Beta: UTF-8" setting) loses no letter, and takes neither
    // the flag nor the lost-letter answer.
    const UINT pagina = ::GetACP();
    const bool utf8 = pagina == CP_UTF8;
    BOOL perso = FALSE;
    const DWORD opzioni = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int n = ::WideCharToMultiByte(
        pagina, opzioni, testo.c_str(), -1, nullptr, 0, nullptr, utf8 ? nullptr : &perso);
    if (n <= 0 || perso)
        return std::nullopt;
    std::string risultato(static_cast<std::size_t>(n), '\0');
    if (::WideCharToMultiByte(pagina, opzioni, testo.c_str(), -1, risultato.data(), n, nullptr,
            utf8 ? nullptr : &perso)
            != n
        || perso)
        return std::nullopt;
    risultato.resize(static_cast<std::size_t>(n - 1));
    return risultato;
}

} // namespace

std::optional<std::string> percorsoPerFopen(const Percorso& percorso)
{
    const std::wstring lungo = percorso.wstring();
    if (auto testo = inCodiceAnsi(lungo))
        return testo;
    const DWORD n = ::GetShortPathNameW(lungo.c_str(), nullptr, 0);
    if (n == 0)
        return std::nullopt;
    std::wstring corto(n, L'\0');
    const DWORD scritti = ::GetShortPathNameW(lungo.c_str(), corto.data(), n);
    if (scritti == 0 || scritti >= n)
        return std::nullopt;
    corto.resize(scritti);
    return inCodiceAnsi(corto);
}

std::optional<std::vector<std::wstring>> argomentiEstesi()
{
    int n = 0;
    wchar_t** parole = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    if (parole == nullptr)
        return std::nullopt;
    std::vector<std::wstring> argomenti;
    for (int i = 1; i < n; ++i)
        argomenti.emplace_back(parole[i]);
    ::LocalFree(parole);
    return argomenti;
}

bool busDiSessione()
{
    return false;
}

void nessunBusDaAvviare()
{
}

Percorso cartellaPersonale()
{
    HANDLE gettone = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &gettone))
        return {};
    DWORD lunghezza = 0;
    ::GetUserProfileDirectoryW(gettone, nullptr, &lunghezza);
    std::wstring cartella(lunghezza, L'\0');
    const bool fatto
        = lunghezza > 0 && ::GetUserProfileDirectoryW(gettone, cartella.data(), &lunghezza);
    ::CloseHandle(gettone);
    if (!fatto)
        return {};
    cartella.resize(std::wcslen(cartella.c_str()));
    return Percorso(cartella);
}

static_assert(sizeof(DWORD) <= 128, "SenzaEco keeps the console mode in its buffer");

SenzaEco::SenzaEco()
{
    const HANDLE ingresso = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD prima = 0;
    if (!::GetConsoleMode(ingresso, &prima))
        return;
    std::memcpy(m_prima, &prima, sizeof prima);
    m_attivo = ::SetConsoleMode(ingresso, prima & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
}

SenzaEco::~SenzaEco()
{
    if (!m_attivo)
        return;
    DWORD prima = 0;
    std::memcpy(&prima, m_prima, sizeof prima);
    ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), prima);
}

namespace {

HANDLE g_fine = nullptr;

BOOL WINAPI allaFineConsole(DWORD evento)
{
    if (evento != CTRL_CLOSE_EVENT && evento != CTRL_LOGOFF_EVENT && evento != CTRL_SHUTDOWN_EVENT)
        return FALSE;
    ::SetEvent(g_fine);
    // The system ends the process as soon as this returns. Waiting gives the event loop the few
    // seconds the system grants to close the database; the program's own exit ends this thread.
    ::Sleep(INFINITE);
    return TRUE;
}

} // namespace

std::intptr_t canaleDiFine()
{
    static const std::intptr_t canale = [] {
        g_fine = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!g_fine)
            return nessunCanale;
        ::SetConsoleCtrlHandler(&allaFineConsole, TRUE);
        return reinterpret_cast<std::intptr_t>(g_fine);
    }();
    return canale;
}

void svuotaCanaleDiFine(std::intptr_t)
{
}

bool togliChiudiDalMenuDiFinestra(std::uintptr_t finestra)
{
    // The window's own copy of the menu (not reverting to the class's), which the title bar's
    // buttons follow.
    HMENU menu = ::GetSystemMenu(reinterpret_cast<HWND>(finestra), FALSE);
    return menu && ::RemoveMenu(menu, SC_CLOSE, MF_BYCOMMAND);
}

} // namespace Os
