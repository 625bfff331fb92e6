#include "platform/caricamento_caratteri.h"

#include <system_error>

#ifndef _WIN32
#include <fontconfig/fontconfig.h>
#endif

namespace Platform {

CaricamentoCaratteri::CaricamentoCaratteri()
{
#ifndef _WIN32
    try {
        m_filo = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // Qt's own first use of fontconfig loads it, as it always did.
    }
#endif
}

CaricamentoCaratteri::~CaricamentoCaratteri()
{
    if (m_filo.joinable())
        m_filo.join();
}

} // namespace Platform
