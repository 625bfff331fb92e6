#include "widgets/sistema_di_finestre.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace Widgets::SistemaDiFinestre {

// Windows draws the icon in a title bar only beside a window menu
// (sistema_di_finestre_windows.cpp); here the window manager's hints say it.
Qt::WindowFlags menuDiFinestra()
{
    return {};
}

// On X11 Qt tells the window manager which functions the window has (move, and resize, which
// the fixed size takes back) but not which decorations: a window manager then draws them all.
// The Motif hints the layout implies: a border, a title and a window menu; no resize handle, no
// minimise or maximise button, and no function but moving. Written before the window is
// mapped, when window managers read them.
void suggerisciDecorazioni(QWidget* finestra)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    static const char nome[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atomo
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof nome - 1, nome), nullptr);
    if (!atomo)
        return;
    enum : uint32_t { funzioniDate = 1, decorazioniDate = 2 };
    enum : uint32_t { sposta = 4 };
    enum : uint32_t { bordo = 2, titolo = 8, menu = 16 };
    const uint32_t suggerimenti[5]
        = { funzioniDate | decorazioniDate, sposta, bordo | titolo | menu, 0, 0 };
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(finestra->winId()),
        atomo->atom, atomo->atom, 32, 5, suggerimenti);
    xcb_flush(c);
    std::free(atomo);
}

} // namespace Widgets::SistemaDiFinestre
