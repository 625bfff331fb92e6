/*
 * Answers the operating system layer's calls with POSIX ones, from file status, writing and
 * locking to the terminal, the process's limits, the session bus and the end signals. Most
 * failures come back as a return value with the reason left in errno, which ultimoErrore puts into
 * words, so cleanup on a failure path has to preserve errno. Status by path and by open descriptor
 * passes through one conversion, so the resulting Voce values can be compared. End signals reach
 * the event loop through a pipe whose write end is shared with the handler.
 */
#include "os/sistema.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <langinfo.h>
#include <pwd.h>
#include <string.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

#include <system_error>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace Os {

namespace {

// Collegamento can come only from an lstat, since stat and fstat describe what was reached or
// opened. FIFOs, sockets and devices all end up as Altro, and busDiSessione counts on that to
// recognise a socket.
Voce daStat(const struct stat& st)
{
    Voce v;
    if (S_ISREG(st.st_mode))
        v.tipo = Tipo::File;
    else if (S_ISDIR(st.st_mode))
        v.tipo = Tipo::Cartella;
    else if (S_ISLNK(st.st_mode))
        v.tipo = Tipo::Collegamento;
    else
        v.tipo = Tipo::Altro;
    v.mia = st.st_uid == ::geteuid();
    v.dimensione = static_cast<std::int64_t>(st.st_size);
    // The mask drops the file type and keeps the rights with the set-id and sticky bits: 0100644
    // becomes 0644.
    v.permessi = static_cast<unsigned>(st.st_mode & 07777);
    v.proprietario = std::to_string(st.st_uid);
    v.volume = static_cast<std::uint64_t>(st.st_dev);
    v.indice = static_cast<std::uint64_t>(st.st_ino);
    return v;
}

int descrittore(std::intptr_t maniglia)
{
    return static_cast<int>(maniglia);
}

} // namespace

Percorso eseguibile()
{
    std::error_code errore;
    // The overload with an error code reports an unreadable link through `errore` instead of
    // throwing.
    Percorso p = std::filesystem::read_symlink("/proc/self/exe", errore);
    // A program whose file was replaced or removed while it runs is named "… (deleted)": that
    // name leads nowhere, or to another file.
    if (errore || !p.is_absolute() || p.native().ends_with(" (deleted)"))
        return {};
    return p;
}

// Every lstat failure gives the default Voce, so an entry in a folder that may not be searched
// reads as Assente too.
Voce voce(const Percorso& percorso)
{
    struct stat st { };
    if (::lstat(percorso.c_str(), &st) != 0)
        return {};
    return daStat(st);
}

Voce voceSeguita(const Percorso& percorso)
{
    struct stat st { };
    if (::stat(percorso.c_str(), &st) != 0)
        return {};
    return daStat(st);
}

bool altriScrivonoIn(const Percorso& cartella)
{
    struct stat st { };
    if (::stat(cartella.c_str(), &st) != 0)
        return false;
    if ((st.st_mode & S_IWOTH) != 0)
        return true;
    // Mode 0755 ends here with false, 0777 has already returned true, and 0775 goes on to the
    // questions about the group.
    if ((st.st_mode & S_IWGRP) == 0)
        return false;
    // A user private group (the usual umask 002 setup) gives nobody else the right.
    const passwd* utente = ::getpwuid(::geteuid());
    if (!utente || utente->pw_gid != st.st_gid)
        return true;
    const std::string nomeUtente = utente->pw_name;
    const group* gruppo = ::getgrgid(st.st_gid);
    if (!gruppo || nomeUtente != gruppo->gr_name)
        return true;
    // The list may name the user himself, which changes nothing; one other name is enough for
    // someone else to have the right.
    for (char** membro = gruppo->gr_mem; membro && *membro; ++membro)
        if (nomeUtente != *membro)
            return true;
    return false;
}

bool puoScrivere(const Percorso& file)
{
    return ::access(file.c_str(), W_OK) == 0;
}

bool puoCreareIn(const Percorso& cartella)
{
    // A new entry needs search permission on the folder as well as write permission.
    return ::access(cartella.c_str(), W_OK | X_OK) == 0;
}

// rename replaces the target in one step, but only within one file system; scriviAtomicamente
// therefore makes its temporary in the target's own folder.
bool sostituisci(const Percorso& da, const Percorso& a)
{
    return ::rename(da.c_str(), a.c_str()) == 0;
}

bool togli(const Percorso& percorso)
{
    return ::unlink(percorso.c_str()) == 0;
}

std::int64_t spazioLibero(const Percorso& cartella)
{
    struct statvfs st { };
    if (::statvfs(cartella.c_str(), &st) != 0)
        return -1;
    // f_bavail leaves out the blocks reserved for privileged processes and counts in units of
    // f_frsize: 1000 blocks of 4096 bytes give 4096000.
    return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

void sincronizzaCartella(const Percorso& cartella)
{
    // A folder cannot be opened for writing, but fsync accepts a read-only descriptor.
    const int fd = ::open(cartella.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool rendiPrivato(int fd, const Percorso&)
{
    return ::fchmod(fd, 0600) == 0;
}

bool sincronizza(int fd)
{
    return ::fsync(fd) == 0;
}

bool discoPieno(int codice)
{
    return codice == ENOSPC || codice == EDQUOT;
}

// Reads errno as it stands, so ask before making another call that may change it.
std::string ultimoErrore()
{
    return std::strerror(errno);
}

// The rights matter only in the modes that may create a file. For CreaNuovo with 0600, a umask of
// 0277 would leave 0400 and the fchmod restores 0600; with 0644 the umask's result stands. If the
// fchmod fails, the new file is removed and the object stays closed.
File::File(const Percorso& percorso, Modo modo, unsigned permessi)
{
    int flags = O_CLOEXEC;
    switch (modo) {
    case Modo::Leggi:
        // Without O_NONBLOCK, opening a FIFO would wait for a writer; O_NOCTTY keeps a terminal
        // from becoming the process's controlling one.
        flags |= O_RDONLY | O_NOCTTY | O_NONBLOCK;
        break;
    case Modo::LeggiSenzaCollegamento:
        flags |= O_RDONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
        break;
    case Modo::CreaNuovo:
        // O_EXCL makes the open fail when the name is taken, which is what lets scriviAtomicamente
        // try another one.
        flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
        break;
    case Modo::Sovrascrivi:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case Modo::Blocco:
        // No O_TRUNC here: an existing file keeps its content while it is opened for locking.
        flags |= O_RDWR | O_CREAT | O_NOFOLLOW;
        break;
    }
    m_maniglia = ::open(percorso.c_str(), flags, static_cast<mode_t>(permessi));
    // The umask may have taken owner bits away: a file for its owner alone gets them all back.
    if (modo == Modo::CreaNuovo && aperto() && (permessi & 077u) == 0
        && ::fchmod(descrittore(m_maniglia), static_cast<mode_t>(permessi)) != 0) {
        // unlink may change errno, and the caller needs the reason fchmod gave.
        const int errore = errno;
        chiudi();
        ::unlink(percorso.c_str());
        errno = errore;
    }
}

void File::chiudi()
{
    if (aperto()) {
        // close may change errno, and the reason of the failure that led here matters more.
        const int erroreSalvato = errno;
        ::close(descrittore(m_maniglia));
        errno = erroreSalvato;
    }
    m_maniglia = chiuso;
}

// A read interrupted by a signal before it got any byte is repeated. Fewer bytes than asked is no
// failure, so a caller that wants the whole file goes on until 0.
std::int64_t File::leggi(void* dove, std::size_t quanti)
{
    for (;;) {
        const ssize_t letti = ::read(descrittore(m_maniglia), dove, quanti);
        if (letti < 0 && errno == EINTR)
            continue;
        return letti;
    }
}

std::int64_t File::leggiDa(std::int64_t posizione, void* dove, std::size_t quanti)
{
    for (;;) {
        // pread leaves the file offset alone, so a following leggi continues where the last leggi
        // stopped.
        const ssize_t letti = ::pread(descrittore(m_maniglia), dove, quanti, off_t(posizione));
        if (letti < 0 && errno == EINTR)
            continue;
        return letti;
    }
}

// write may take only part of the data: if 4096 of 10000 bytes go out, the next round starts at
// offset 4096 with 5904 left. With `quanti` at 0 nothing is written and the result is true.
bool File::scriviTutto(const void* dati, std::size_t quanti)
{
    const auto* byte = static_cast<const char*>(dati);
    for (std::size_t scritti = 0; scritti < quanti;) {
        const ssize_t n = ::write(descrittore(m_maniglia), byte + scritti, quanti - scritti);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        scritti += static_cast<std::size_t>(n);
    }
    return true;
}

bool File::sincronizza()
{
    return ::fsync(descrittore(m_maniglia)) == 0;
}

Voce File::stato() const
{
    struct stat st { };
    if (::fstat(descrittore(m_maniglia), &st) != 0)
        return {};
    return daStat(st);
}

// flock ties the lock to this open of the file, so a second File on the same file is refused even
// within one process. LOCK_NB makes that refusal immediate.
bool File::bloccaSubito()
{
    return ::flock(descrittore(m_maniglia), LOCK_EX | LOCK_NB) == 0;
}

bool File::byteBloccatoDaAltri(std::int64_t byte)
{
    // An open-file-description lock is asked about, so that no lock of this process is touched
    // and none of them is mistaken for the asker's own.
    struct flock domanda { };
    // The question is posed as a write lock because that conflicts with shared and exclusive locks
    // alike. The kernel sets l_type to F_UNLCK when nothing stands in the way. The zeroed l_pid is
    // required for this kind of request.
    domanda.l_type = F_WRLCK;
    domanda.l_whence = SEEK_SET;
    domanda.l_start = static_cast<off_t>(byte);
    domanda.l_len = 1;
    if (::fcntl(descrittore(m_maniglia), F_OFD_GETLK, &domanda) != 0)
        return true;
    return domanda.l_type != F_UNLCK;
}

bool proteggiProcesso()
{
    const rlimit nessuno { 0, 0 };
    // The second step is evaluated before `fatto` is consulted, so it is taken even when the limit
    // could not be set.
    bool fatto = ::setrlimit(RLIMIT_CORE, &nessuno) == 0;
#ifdef __linux__
    // Not dumpable: no core even when the limit is raised again, and only a
    // privileged process may attach or read /proc/<pid>/mem.
    fatto = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && fatto;
#endif
    return fatto;
}

void cancellaMemoria(void* dati, std::size_t quanti)
{
    ::explicit_bzero(dati, quanti);
}

bool ingressoDaTerminale()
{
    return ::isatty(STDIN_FILENO) != 0;
}

std::optional<std::wstring> rigaDalConsole(std::size_t)
{
    return std::nullopt;
}

std::optional<std::string> testoDelTerminale(const std::string& byte, const char* codifica)
{
    const char* da = codifica ? codifica : ::nl_langinfo(CODESET);
    if (!da || std::strcmp(da, "UTF-8") == 0)
        return byte;
    const iconv_t conversione = ::iconv_open("UTF-8", da);
    if (conversione == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Each byte becomes at most four in UTF-8.
    std::string uscita(byte.size() * 4 + 4, '\0');
    // iconv wants a pointer to non-const input, hence this copy, which is wiped below with the
    // output buffer.
    std::string ingresso = byte;
    char* in = ingresso.data();
    std::size_t restanti = ingresso.size();
    char* out = uscita.data();
    std::size_t spazio = uscita.size();
    // An invalid or cut-off sequence makes iconv return -1, and then no partial text is given
    // back.
    const bool riuscita
        = ::iconv(conversione, &in, &restanti, &out, &spazio) != std::size_t(-1) && restanti == 0;
    ::iconv_close(conversione);
    // For 10 input bytes the buffer has 44; with 32 still free, 12 were written.
    const std::size_t scritti = uscita.size() - spazio;
    std::optional<std::string> testo;
    if (riuscita)
        testo = std::string(uscita.data(), scritti);
    cancellaMemoria(uscita.data(), uscita.size());
    cancellaMemoria(ingresso.data(), ingresso.size());
    return testo;
}

bool scriviTesto(bool errore, std::string_view utf8)
{
    std::FILE* flusso = errore ? stderr : stdout;
    const bool scritto = std::fwrite(utf8.data(), 1, utf8.size(), flusso) == utf8.size();
    // The flush runs even after a short write, and both must succeed: a refusal by the system may
    // show only when the buffer is emptied.
    return std::fflush(flusso) == 0 && scritto;
}

std::optional<std::vector<std::wstring>> argomentiEstesi()
{
    return std::nullopt;
}

std::optional<std::string> percorsoPerFopen(const Percorso& percorso)
{
    return percorso.string();
}

Percorso cartellaPersonale()
{
    const passwd* utente = ::getpwuid(::getuid());
    return utente != nullptr && utente->pw_dir != nullptr ? Percorso(utente->pw_dir) : Percorso();
}

// The address that nessunBusDaAvviare gives the process: a transport that D-Bus's library does
// not know, so that asking for the bus fails at once; GLib's own D-Bus reads it as "no bus".
constexpr char indirizzoSenzaBus[] = "disabled:";

bool busDiSessione()
{
    const char* indirizzo = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // An address that is set decides alone, without a look at the socket; an empty one counts as
    // unset.
    if (indirizzo != nullptr && *indirizzo != '\0')
        return std::strcmp(indirizzo, indirizzoSenzaBus) != 0;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0')
        return false;
    // The bus's socket, or whatever else that is neither a file nor a folder stands there.
    return voceSeguita(Percorso(runtime) / "bus").tipo == Tipo::Altro;
}

// The existing value is overwritten because the variable may be present but empty, which
// busDiSessione treats as missing.
void nessunBusDaAvviare()
{
    if (!busDiSessione())
        ::setenv("DBUS_SESSION_BUS_ADDRESS", indirizzoSenzaBus, 1);
}

static_assert(sizeof(termios) <= 128, "SenzaEco keeps a termios in its buffer");

SenzaEco::SenzaEco()
{
    termios prima {};
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &prima) == 0) {
        std::memcpy(m_prima, &prima, sizeof prima);
        termios muto = prima;
        // Only the echo goes; line editing and the interrupt key work as before.
        muto.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards input typed but not yet read. The destructor restores the
        // settings only if this call succeeded.
        m_attivo = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &muto) == 0;
    }
}

SenzaEco::~SenzaEco()
{
    if (m_attivo) {
        termios prima {};
        std::memcpy(&prima, m_prima, sizeof prima);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &prima);
    }
}

namespace {

// The write end of the pipe that carries a signal into the event loop.
int g_scrittura = -1;

extern "C" void allaFineSegnale(int)
{
    // Only what is safe in a signal handler: one byte down the pipe.
    const int erroreSalvato = errno;
    const char byte = 1;
    // If the pipe is full the byte is dropped, but the reading end is then already readable, so
    // the request still arrives.
    [[maybe_unused]] const auto scritti = ::write(g_scrittura, &byte, 1);
    errno = erroreSalvato;
}

} // namespace

std::intptr_t canaleDiFine()
{
    // The initialiser runs once, so later calls return the same descriptor, or nessunCanale again
    // if the pipe could not be made.
    static const std::intptr_t canale = [] {
        int estremi[2];
        // Non-blocking at both ends: the handler cannot hang on a full pipe, and
        // svuotaCanaleDiFine stops when the pipe is empty.
        if (::pipe2(estremi, O_CLOEXEC | O_NONBLOCK) != 0) {
            std::perror("Vildaro: pipe2");
            return nessunCanale;
        }
        // Set before the handlers are installed, or an early signal would write to descriptor -1.
        g_scrittura = estremi[1];
        struct sigaction sa = {};
        sa.sa_handler = allaFineSegnale;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (const int segnale : { SIGTERM, SIGHUP })
            ::sigaction(segnale, &sa, nullptr);
        return static_cast<std::intptr_t>(estremi[0]);
    }();
    return canale;
}

void svuotaCanaleDiFine(std::intptr_t canale)
{
    char scarto[64];
    // Several signals may have queued several bytes; all are drained, so together they count as
    // one request.
    while (::read(descrittore(canale), scarto, sizeof scarto) > 0) { }
}

bool togliChiudiDalMenuDiFinestra(std::uintptr_t)
{
    return true;
}

} // namespace Os
