#include "os/sistema.h"

// What an open file does alike on every system: it closes itself when it goes and moves its
// handle along.

namespace Os {

File::~File()
{
    chiudi();
}

File::File(File&& altro) noexcept
    : m_maniglia(altro.m_maniglia)
{
    altro.m_maniglia = chiuso;
}

File& File::operator=(File&& altro) noexcept
{
    if (this != &altro) {
        chiudi();
        m_maniglia = altro.m_maniglia;
        altro.m_maniglia = chiuso;
    }
    return *this;
}

} // namespace Os
