#include "widgets/sistema_di_finestre.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>
#include <sys/socket.h>
#include <wayland-client-protocol.h>
#include <xdg-shell-client-protocol.h>

namespace Widgets::SistemaDiFinestre {

// Under Wayland, where Qt draws the title bar and the border itself, Qt 6.4 gives the compositor
// the window's fixed size as its least and greatest size, yet the window's geometry it declares
// holds the decorations too. A compositor keeps the window inside those limits: a drag of a
// corner then shrinks its idea of the window to the client area, while Qt still draws the whole
// frame, and the strip left outside (the bottom row of controls) takes no clicks. The limits
// the compositor gets are the frame's; sent again after each of Qt's own, and only when Qt
// draws decorations (with the compositor's own, the window's frame margins are nil).
void limitaCornice(QWidget* widget)
{
    QWindow* finestra = widget->windowHandle();
    if (!finestra || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    const QMargins margini = finestra->frameMargins();
    if (margini.isNull())
        return;
    QPlatformNativeInterface* nativa = QGuiApplication::platformNativeInterface();
    auto* livello = nativa ? static_cast<xdg_toplevel*>(nativa->nativeResourceForWindow(
                        QByteArrayLiteral("xdg_toplevel"), finestra))
                           : nullptr;
    if (!livello)
        return;
    const QSize minima = finestra->minimumSize().grownBy(margini);
    const QSize massima = finestra->maximumSize().grownBy(margini);
    xdg_toplevel_set_min_size(livello, minima.width(), minima.height());
    // A window without a greatest size keeps the "none" that Qt sent.
    if (massima.width() < QWIDGETSIZE_MAX && massima.height() < QWIDGETSIZE_MAX)
        xdg_toplevel_set_max_size(livello, massima.width(), massima.height());
    // Applied with the surface's next commit, the frame that this asks for.
    widget->update();
}

// sway stacks its floating windows (dialogs and fixed-size windows) in the order in which they
// were last mapped or pressed, whatever their parents: a press on the owner of a modal dialog
// raises the owner over the dialog, and a request for the focus, when granted, raises nothing.
// A window mapped anew comes on top and takes the focus, whatever focus_on_window_activation
// says: after a press on a window that a modal dialog blocks, the dialog is mapped anew.

namespace {

// Whether the compositor at the other end of the program's connection is sway: asked of the
// connection's peer, not of the environment, which a nested compositor inherits.
bool compositoreSway()
{
    static const bool sway = [] {
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            return false;
        QPlatformNativeInterface* nativa = QGuiApplication::platformNativeInterface();
        auto* display = nativa ? static_cast<wl_display*>(
                            nativa->nativeResourceForIntegration(QByteArrayLiteral("wl_display")))
                               : nullptr;
        if (!display)
            return false;
        ucred pari {};
        socklen_t misura = sizeof pari;
        if (getsockopt(wl_display_get_fd(display), SOL_SOCKET, SO_PEERCRED, &pari, &misura) != 0
            || pari.pid <= 0)
            return false;
        QFile nome(QStringLiteral("/proc/%1/comm").arg(pari.pid));
        return nome.open(QIODevice::ReadOnly) && nome.readAll().trimmed() == "sway";
    }();
    return sway;
}

wl_surface* superficieDi(QWidget* finestra)
{
    QPlatformNativeInterface* nativa = QGuiApplication::platformNativeInterface();
    QWindow* nativo = finestra->windowHandle();
    return nativa && nativo && nativo->handle() ? static_cast<wl_surface*>(
               nativa->nativeResourceForWindow(QByteArrayLiteral("surface"), nativo))
                                                : nullptr;
}

// Unmapped and mapped again below Qt, which goes on seeing the same shown window: its widgets,
// what was typed into them, the focus among them and its modal loop are untouched.
void rimappa(QWidget* modale)
{
    if (QWindow* nativo = modale->windowHandle(); nativo && nativo->handle()) {
        nativo->handle()->setVisible(false);
        nativo->handle()->setVisible(true);
    }
}

// A press of a pointer button on one of the program's windows. Qt throws away a press on a
// window that a modal dialog blocks, without a trace: the presses are seen through a pointer of
// the program's own on the seat (a client may hold several, and each gets every event).
void premuto(wl_surface* superficie)
{
    QWidget* modale = QApplication::activeModalWidget();
    if (!superficie || !modale || !modale->isVisible())
        return;
    QWidget* premuta = nullptr;
    for (QWidget* finestra : QApplication::topLevelWidgets())
        if (finestra->isVisible() && superficieDi(finestra) == superficie)
            premuta = finestra;
    // The dialog's own windows (a list that one of its boxes opens) are not blocked.
    for (QWidget* w = premuta; w; w = w->parentWidget())
        if (w == modale)
            return;
    if (!premuta)
        return;
    // The modal dialog and the modal dialogs below it (a message box over the settings dialog),
    // down to the pressed window, which sway has raised over them all: mapped anew from the
    // lowest, the dialog that has the focus last, on top.
    QList<QPointer<QWidget>> daRialzare;
    for (QWidget* w = modale; w && w != premuta && w->isVisible() && w->isModal();
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        daRialzare.prepend(w);
    // After sway has raised the pressed window, which it does before telling the program.
    QMetaObject::invokeMethod(
        qApp,
        [daRialzare, modale = QPointer<QWidget>(modale)] {
            if (!modale || modale != QApplication::activeModalWidget() || !modale->isVisible())
                return;
            for (const QPointer<QWidget>& dialogo : daRialzare)
                if (dialogo && dialogo->isVisible())
                    rimappa(dialogo);
        },
        Qt::QueuedConnection);
}

struct Puntatore {
    wl_registry* registro = nullptr;
    wl_seat* sedile = nullptr;
    wl_pointer* puntatore = nullptr;
    wl_surface* sotto = nullptr;
};
Puntatore g_puntatore;

// The events of the first version, which the pointer is bound with; those of later versions
// never come.
const wl_pointer_listener ascoltoPuntatore = [] {
    wl_pointer_listener ascolto {};
    ascolto.enter = [](void*, wl_pointer*, uint32_t, wl_surface* superficie, wl_fixed_t,
                        wl_fixed_t) { g_puntatore.sotto = superficie; };
    ascolto.leave = [](void*, wl_pointer*, uint32_t, wl_surface*) { g_puntatore.sotto = nullptr; };
    ascolto.motion = [](void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {};
    ascolto.button = [](void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t stato) {
        if (stato == WL_POINTER_BUTTON_STATE_PRESSED)
            premuto(g_puntatore.sotto);
    };
    ascolto.axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {};
    return ascolto;
}();

// The seat's pointer comes and goes with its devices.
const wl_seat_listener ascoltoSedile = {
    .capabilities =
        [](void*, wl_seat* sedile, uint32_t capacita) {
            const bool haPuntatore = capacita & WL_SEAT_CAPABILITY_POINTER;
            if (haPuntatore && !g_puntatore.puntatore) {
                g_puntatore.puntatore = wl_seat_get_pointer(sedile);
                wl_pointer_add_listener(g_puntatore.puntatore, &ascoltoPuntatore, nullptr);
            } else if (!haPuntatore && g_puntatore.puntatore) {
                wl_pointer_destroy(g_puntatore.puntatore);
                g_puntatore.puntatore = nullptr;
                g_puntatore.sotto = nullptr;
            }
        },
    .name = [](void*, wl_seat*, const char*) {},
};

const wl_registry_listener ascoltoRegistro = {
    .global =
        [](void*, wl_registry* registro, uint32_t nome, const char* interfaccia, uint32_t) {
            if (g_puntatore.sedile || qstrcmp(interfaccia, wl_seat_interface.name) != 0)
                return;
            g_puntatore.sedile
                = static_cast<wl_seat*>(wl_registry_bind(registro, nome, &wl_seat_interface, 1));
            wl_seat_add_listener(g_puntatore.sedile, &ascoltoSedile, nullptr);
        },
    .global_remove = [](void*, wl_registry*, uint32_t) {},
};

} // namespace

// From the first window shown on, for the program's life; dispatched by Qt with its own events.
void seguiPressioni()
{
    static bool seguite = false;
    if (seguite || !compositoreSway())
        return;
    seguite = true;
    QPlatformNativeInterface* nativa = QGuiApplication::platformNativeInterface();
    auto* display = static_cast<wl_display*>(
        nativa->nativeResourceForIntegration(QByteArrayLiteral("wl_display")));
    g_puntatore.registro = wl_display_get_registry(display);
    wl_registry_add_listener(g_puntatore.registro, &ascoltoRegistro, nullptr);
}

} // namespace Widgets::SistemaDiFinestre
