#include "store/memoria_riservata.h"

#include <cstring>
#include <sys/resource.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace Store {

bool proteggiMemoria()
{
    const rlimit nessuno { 0, 0 };
    bool fatto = ::setrlimit(RLIMIT_CORE, &nessuno) == 0;
#ifdef __linux__
    // Not dumpable: no core even when the limit is raised again, and only a
    // privileged process may attach or read /proc/<pid>/mem.
    fatto = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && fatto;
#endif
    return fatto;
}

void cancella(QByteArray& dati)
{
    // Shared bytes still serve another holder, which wipes them in its turn.
    if (!dati.isEmpty() && dati.isDetached())
        ::explicit_bzero(dati.data(), static_cast<size_t>(dati.size()));
    dati.clear();
}

} // namespace Store
