#pragma once

// What the store, the programs and the desktop layers ask of the operating system, said once in
// plain C++ (no Qt) and answered by each system in its own file: sistema_posix.cpp here,
// sistema_windows.cpp on Windows. Paths are std::filesystem::path: the system's bytes on POSIX,
// UTF-16 on Windows. A call that fails leaves the reason for ultimoErrore().

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Os {

using Percorso = std::filesystem::path;

enum class Tipo { Assente, File, Cartella, Collegamento, Altro };

// One entry of the file system as the system sees it.
struct Voce {
    Tipo tipo = Tipo::Assente;
    // Owned by the user who runs the program.
    bool mia = false;
    std::int64_t dimensione = 0;
    // The POSIX mode bits (07777). On Windows: 0600 (0700 for a folder) when only the owner, the
    // system and the administrators may use the entry, 0644 (0755) when someone else may only
    // read it, 0666 (0777) when someone else may change it too.
    unsigned permessi = 0;
    // The owner as the system names it: the uid here, the SID on Windows.
    std::string proprietario;
    // The file's identity: two names of one file give the same pair (device and inode here,
    // volume serial and file index on Windows).
    std::uint64_t volume = 0;
    std::uint64_t indice = 0;
};

// The running program's executable as the system names it, every byte of it (/proc/self/exe
// here, GetModuleFileNameW on Windows); empty when the system does not say.
Percorso eseguibile();

// The entry itself: a symbolic link (a reparse point on Windows) is a Collegamento.
Voce voce(const Percorso& percorso);
// What a link leads to; Assente when nothing is there.
Voce voceSeguita(const Percorso& percorso);

// Whether a user other than this process's may create, rename or remove entries in the folder
// (a link is followed): others may write it, or its group may and the group is not this user's
// own (one named after the user, the user's primary group, with no other member). On Windows:
// someone other than the owner, the system and the administrators may write it.
bool altriScrivonoIn(const Percorso& cartella);

// Whether this process may write the file, or create files in the folder.
bool puoScrivere(const Percorso& file);
bool puoCreareIn(const Percorso& cartella);

// `da` renamed to `a`, replacing a file that is there.
bool sostituisci(const Percorso& da, const Percorso& a);
bool togli(const Percorso& percorso);
// The bytes this process may still write on the file system that holds the folder; -1 when the
// system does not say.
std::int64_t spazioLibero(const Percorso& cartella);
// A rename or a new name in the folder survives a power cut only once the folder is on disk.
// Best effort: a system that cannot say is not asked twice.
void sincronizzaCartella(const Percorso& cartella);

// An open file that this process made through the C library (QFile::handle()): only its owner
// may use it from now on, and its bytes reach the disk. Windows changes the rights through the
// path, since the handle was opened without the right to change them.
bool rendiPrivato(int descrittore, const Percorso& percorso);
bool sincronizza(int descrittore);

// Whether a system error code (errno here, GetLastError on Windows, as the database engine
// reports it) says that the disk, or the user's share of it, is full.
bool discoPieno(int codice);

// The system's words for the last failure of a call above, in the local 8-bit encoding.
std::string ultimoErrore();

// An open file, closed when it goes.
class File {
public:
    enum class Modo {
        // Read; a link is followed. Never waits on a FIFO or a device.
        Leggi,
        // Read; a link in its place is refused.
        LeggiSenzaCollegamento,
        // A new file with the given rights (less the umask on POSIX); anything already there, a
        // link included, is refused. Rights that give nothing to group and others make the file
        // its owner's alone, whatever the umask or the folder's inherited rights.
        CreaNuovo,
        // Written from its start, emptied first, made with the given rights when missing; a link
        // is followed, so that a file that is a link stays one.
        Sovrascrivi,
        // Read and write, made when missing with the given rights; a link is refused.
        Blocco,
    };

    File() = default;
    File(const Percorso& percorso, Modo modo, unsigned permessi = 0600);
    ~File();
    File(File&& altro) noexcept;
    File& operator=(File&& altro) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool aperto() const { return m_maniglia != chiuso; }
    void chiudi();

    // The bytes read, 0 at the end, -1 on a failure.
    std::int64_t leggi(void* dove, std::size_t quanti);
    // The same at `posizione` from the file's start, wherever the last read ended. Where a
    // plain read goes on from afterwards differs between the systems: a file is read one way
    // or the other.
    std::int64_t leggiDa(std::int64_t posizione, void* dove, std::size_t quanti);
    bool scriviTutto(const void* dati, std::size_t quanti);
    bool sincronizza();
    // The file that is open, not whatever its name leads to now.
    Voce stato() const;
    // An exclusive lock on the whole file, taken at once or not at all, that the system drops
    // when the file is closed or the process ends however it ends.
    bool bloccaSubito();
    // Whether some open file (of any process, this one included) holds a lock on this byte. True
    // as well when the system cannot tell.
    bool byteBloccatoDaAltri(std::int64_t byte);

private:
    static constexpr std::intptr_t chiuso = -1;
    // A descriptor on POSIX, a HANDLE on Windows.
    std::intptr_t m_maniglia = chiuso;
};

// How scriviAtomicamente ended: the step that failed, if one did, and the system's words for why
// (in the local 8-bit encoding).
struct EsitoScrittura {
    enum class Passo { Nessuno, Crea, Scrivi, Sostituisci };
    Passo fallito = Passo::Nessuno;
    std::string motivo;
    explicit operator bool() const { return fallito == Passo::Nessuno; }
};

// Writes `quanti` bytes to `file` so that a reader, or a crash at any moment, sees the old file
// or the new one whole: a hidden file beside it (".NAME-XXXXXX", six random letters or digits)
// is made new with `permessi` (File::Modo::CreaNuovo), written and put on disk, then renamed over
// `file`, and the rename put on disk with the folder. A link standing at `file` is replaced,
// not followed. After a failure the hidden file is gone and `file` is as it was.
EsitoScrittura scriviAtomicamente(
    const Percorso& file, const void* dati, std::size_t quanti, unsigned permessi);

// The process's memory kept out of core dumps and crash reports, and away from debuggers run
// by the same user. False when the system refused either.
bool proteggiProcesso();
// Bytes overwritten in a way the compiler may not drop as a dead store.
void cancellaMemoria(void* dati, std::size_t quanti);

// Whether standard input is a terminal (a console on Windows).
bool ingressoDaTerminale();

// One line typed on the console, without its line end, as the console's own text: on Windows
// ReadConsoleW gives what was typed in UTF-16, whatever the console's code page, where a read of
// bytes would give them in that code page. nullopt where standard input is no console, on
// failure, when the line is longer than `massimo` characters, and always on POSIX, whose
// terminal gives bytes (see testoDelTerminale). The caller wipes the line once used.
std::optional<std::wstring> rigaDalConsole(std::size_t massimo);

// Bytes typed on the terminal, in the encoding that the locale names (`codifica`, or
// nl_langinfo(CODESET) when null), as UTF-8; nullopt when they are no text of it. On Windows
// the bytes are given back as they are. Every passing copy is wiped.
std::optional<std::string> testoDelTerminale(
    const std::string& byte, const char* codifica = nullptr);
// UTF-8 text written whole to standard output (standard error when `errore`) and flushed. On
// Windows a console gets it as UTF-16 through the console's own call, which shows every letter
// whatever its code page; a file or a pipe gets the UTF-8 bytes, here as on Windows. False when
// the system refused the write.
bool scriviTesto(bool errore, std::string_view utf8);

// The program's arguments after its name in the system's own wide form: on Windows the command
// line split as the C runtime splits it, keeping every letter that main's argv, in the ANSI code
// page, loses. nullopt where argv already is the system's own form (POSIX) or the system did not
// answer.
std::optional<std::vector<std::wstring>> argomentiEstesi();
// The path in the bytes that a C library's fopen() takes: the system's own bytes here; on
// Windows the ANSI code page's, or its short (8.3) form's when a letter of it is outside that
// code page. nullopt when neither names it (a volume without short names).
std::optional<std::string> percorsoPerFopen(const Percorso& percorso);
// The user's home folder as the system's account records name it (the password database here,
// the profile folder on Windows), whatever the environment says; empty when there is none.
Percorso cartellaPersonale();

// Whether this session has a D-Bus session bus that can be reached without starting one: an
// address in the environment, or the user's bus socket in the runtime folder
// ($XDG_RUNTIME_DIR/bus). Always false on Windows, which has no session bus.
bool busDiSessione();
// Without a session bus, D-Bus's library has dbus-launch start one of its own for the first
// caller that asks for the bus (Qt's accessibility bridge asks as the first window is built),
// and that bus then stays behind. This gives the process an address that leads nowhere
// instead ("disabled:", which busDiSessione reads as no bus), so that asking fails at once and
// nothing is started. It changes the environment: call it before any other thread runs.
// Nothing to do on Windows.
void nessunBusDaAvviare();

// While one lives, what is typed on the terminal is not shown.
class SenzaEco {
public:
    SenzaEco();
    ~SenzaEco();
    SenzaEco(const SenzaEco&) = delete;
    SenzaEco& operator=(const SenzaEco&) = delete;
    bool attivo() const { return m_attivo; }

private:
    bool m_attivo = false;
    // The terminal's settings to put back: a termios on POSIX, the console mode on Windows.
    alignas(std::max_align_t) unsigned char m_prima[128] = {};
};

// The system's requests to end the program (SIGTERM and SIGHUP here; closing the console, the
// logoff and the shutdown on Windows) made into something an event loop can wait on: a
// descriptor that becomes readable on POSIX, an event that is set on Windows. Installed once
// per process; nessunCanale when the system refused.
inline constexpr std::intptr_t nessunCanale = -1;
std::intptr_t canaleDiFine();
// Empties the descriptor after a request (nothing to do for an event, which resets itself).
void svuotaCanaleDiFine(std::intptr_t canale);

// The window menu of a top-level window without its Close entry, removed by its command
// (SC_CLOSE) as the window menu's owner may: Windows then shows the title bar's close button
// unavailable, and Alt+F4 does nothing. `finestra` is the window's handle (an HWND on Windows).
// Nothing to do on POSIX, where the window menu is the window manager's. False when the system
// refused, or the menu had no such entry.
bool togliChiudiDalMenuDiFinestra(std::uintptr_t finestra);

} // namespace Os
