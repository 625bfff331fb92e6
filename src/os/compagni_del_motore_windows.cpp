#include "os/compagni_del_motore.h"

namespace Os {

// The engine's Windows side opens its files through CreateFileW, whose hook would need the
// engine's header and library built for Windows, which this build does not have. The store's
// check of the companions before each open still refuses a link or another user's file there.
bool proteggiCompagniDelMotore(bool (*)(const char*))
{
    return false;
}

} // namespace Os
