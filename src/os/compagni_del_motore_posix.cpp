/*
 * Swaps the "open" entry in SQLite's default VFS for a wrapper that applies the caller's predicate
 * to each path. The engine's former open still does the opening: unchanged for other paths, with
 * stricter flags and a check for the named ones.
 */
#include "os/compagni_del_motore.h"

#include <sqlcipher/sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Os {

namespace {

sqlite3_syscall_ptr g_openDelMotore = nullptr;
bool (*g_eUnCompagno)(const char*) = nullptr;

int apriCompagnoSicuro(const char* percorso, int flags, int modo)
{
    const auto apri = reinterpret_cast<int (*)(const char*, int, int)>(g_openDelMotore);
    if (!g_eUnCompagno(percorso))
        return apri(percorso, flags, modo);
    const int fd = apri(percorso, flags | O_NOFOLLOW, modo);
    struct stat st { };
    // The descriptor is examined, not the path, so the file checked is the very one the engine
    // receives.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

} // namespace

bool proteggiCompagniDelMotore(bool (*eUnCompagno)(const char* percorso))
{
    if (g_openDelMotore)
        return true;
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
        return false;
    // Set before the wrapper is installed, because the wrapper calls it without a null test.
    g_eUnCompagno = eUnCompagno;
    g_openDelMotore = vfs->xGetSystemCall(vfs, "open");
    if (!g_openDelMotore)
        return false;
    return vfs->xSetSystemCall(
               vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&apriCompagnoSicuro))
        == SQLITE_OK;
}

} // namespace Os
