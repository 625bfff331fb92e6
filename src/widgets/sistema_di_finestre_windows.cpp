#include "widgets/sistema_di_finestre.h"

#include "os/sistema.h"

#include <cstdint>

namespace Widgets::SistemaDiFinestre {

// Windows draws the icon in a title bar only beside a window menu: there the window has one, and
// its Close entry goes when the window is shown.
Qt::WindowFlags menuDiFinestra()
{
    return Qt::WindowSystemMenuHint;
}

void suggerisciDecorazioni(QWidget* finestra)
{
    // Qt only greys the entry, which a window menu would still list; a window made again (a new
    // native window) has the whole menu back.
    Os::togliChiudiDalMenuDiFinestra(static_cast<std::uintptr_t>(finestra->winId()));
}

// Nothing to do for these two: Windows draws the frame itself, and keeps an owned window above
// its owner.
void limitaCornice(QWidget*)
{
}

void seguiPressioni()
{
}

} // namespace Widgets::SistemaDiFinestre
