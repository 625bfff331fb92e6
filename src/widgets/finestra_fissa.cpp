#include "widgets/finestra_fissa.h"

#include "os/sistema.h"
#include "widgets/twip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cstdlib>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#ifdef VILDARO_WAYLAND
#include <QFile>
#include <QPointer>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>
#include <sys/socket.h>
#include <wayland-client-protocol.h>
#include <xdg-shell-client-protocol.h>
#endif

namespace {

// A plain QWidget window is a filler to assistive technology, which then neither announces it
// nor reads a dialog's texts when it opens: the window without an owner is a frame, a window
// opened over another a dialog.
QAccessibleInterface* accessibilitaFinestra(const QString& classe, QObject* oggetto)
{
    if (classe != QLatin1String("QWidget") || !oggetto || !oggetto->isWidgetType())
        return nullptr;
    auto* finestra = dynamic_cast<FinestraFissa*>(static_cast<QWidget*>(oggetto));
    if (!finestra)
        return nullptr;
    return new QAccessibleWidget(
        finestra, finestra->parentWidget() ? QAccessible::Dialog : QAccessible::Window);
}

// The states the window has no button for: larger than its fixed size, or minimised (a window
// manager that offers the button all the same minimises an owner with its dialog).
constexpr Qt::WindowStates daAnnullare
    = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;

// On X11 Qt tells the window manager which functions the window has (move, and resize, which
// the fixed size takes back) but not which decorations: a window manager then draws them all.
// The Motif hints the layout implies: a border, a title and a window menu; no resize handle, no
// minimise or maximise button, and no function but moving. Written before the window is
// mapped, when window managers read them.
void suggerisciDecorazioni([[maybe_unused]] QWidget* finestra)
{
#if QT_CONFIG(xcb)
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
#endif
}

// Under Wayland, where Qt draws the title bar and the border itself, Qt 6.4 gives the compositor
// the window's fixed size as its least and greatest size, yet the window's geometry it declares
// holds the decorations too. A compositor keeps the window inside those limits: a drag of a
// corner then shrinks its idea of the window to the client area, while Qt still draws the whole
// frame, and the strip left outside (the bottom row of controls) takes no clicks. The limits
// the compositor gets are the frame's; sent again after each of Qt's own, and only when Qt
// draws decorations (with the compositor's own, the window's frame margins are nil).
void limitaCornice([[maybe_unused]] QWidget* widget)
{
#ifdef VILDARO_WAYLAND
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
#endif
}

#ifdef VILDARO_WAYLAND
// sway stacks its floating windows (dialogs and fixed-size windows) in the order in which they
// were last mapped or pressed, whatever their parents: a press on the owner of a modal dialog
// raises the owner over the dialog, and a request for the focus, when granted, raises nothing.
// A window mapped anew comes on top and takes the focus, whatever focus_on_window_activation
// says: after a press on a window that a modal dialog blocks, the dialog is mapped anew.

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
#endif

} // namespace

// Windows draws the icon in a title bar only beside a window menu: there the window has one, and
// its Close entry goes when the window is shown. Elsewhere the window manager's hints say it.
#ifdef Q_OS_WIN
constexpr Qt::WindowFlags menuDiFinestra = Qt::WindowSystemMenuHint;
#else
constexpr Qt::WindowFlags menuDiFinestra = {};
#endif

FinestraFissa::FinestraFissa(int larghezzaTwip, int altezzaTwip, QWidget* parent)
    // A window opened over another is a dialog: Qt makes only a dialog transient for its owner
    // (on X11 WM_TRANSIENT_FOR), so that window managers keep it above the owner.
    : QWidget(parent,
        (parent ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::MSWindowsFixedSizeDialogHint | menuDiFinestra)
{
    // Before anything tells assistive technology about the window: the interface made for that
    // first notice is the one kept for the window's life.
    static const bool installata = [] {
        QAccessible::installFactory(accessibilitaFinestra);
        return true;
    }();
    (void)installata;
    setFixedSize(Twip::dimensione(larghezzaTwip, altezzaTwip));
}

void FinestraFissa::eseguiModale()
{
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop attesa;
    m_attesa = &attesa;
    // The program's end leaves every event loop, this one included.
    attesa.exec();
    m_attesa = nullptr;
    hide();
}

void FinestraFissa::chiudiModale()
{
    hide();
}

void FinestraFissa::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hide from the window system (a minimise from a title bar that offers it) is no answer:
    // the window comes back as it was when the user restores it.
    if (m_attesa && !event->spontaneous())
        m_attesa->quit();
}

void FinestraFissa::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        riportaSopraIlModale();
        return;
    }
    if (event->type() != QEvent::WindowStateChange)
        return;
    // The window cannot grow, yet a maximised state would stay and turn the title bar's button
    // into "restore"; and it has no minimise button, yet a window manager that draws one
    // minimises the main window with a dialog over it. The state goes back, after this change
    // has been delivered everywhere.
    if (windowState() & daAnnullare) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (windowState() & daAnnullare)
                    setWindowState(windowState() & ~daAnnullare);
            },
            Qt::QueuedConnection);
    }
}

void FinestraFissa::riportaSopraIlModale()
{
    // A compositor or window manager that focuses and raises a window on a click (sway does)
    // gives the owner of a modal dialog the keys, which Qt then throws away as the owner is
    // blocked. The dialog asks for the focus back (under Wayland with an activation token; the
    // compositor decides whether it grants it and whether it raises the dialog too), after this
    // change has been delivered.
    QWidget* modale = QApplication::activeModalWidget();
    if (!isActiveWindow() || !modale || modale == this || !modale->isVisible())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            QWidget* ancora = QApplication::activeModalWidget();
            if (isActiveWindow() && ancora && ancora != this && ancora->isVisible()) {
                ancora->raise();
                ancora->activateWindow();
            }
        },
        Qt::QueuedConnection);
}

bool FinestraFissa::eventFilter(QObject* oggetto, QEvent* event)
{
    // Each time the compositor shows the window (its first configure included), after the
    // limits that Qt sent when it made the window's surface.
    if (event->type() == QEvent::Expose && oggetto == windowHandle() && windowHandle()->isExposed())
        limitaCornice(this);
    return QWidget::eventFilter(oggetto, event);
}

void FinestraFissa::closeEvent(QCloseEvent* event)
{
    // The window has no close button: whatever asks it to close is refused. The end of the
    // session does not come as a close request (see Platform::FineSessione).
    event->ignore();
}

void FinestraFissa::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Sent before the window is mapped.
    if (!event->spontaneous()) {
        suggerisciDecorazioni(this);
        // Qt only greys the entry, which a window menu would still list; a window made again
        // (a new native window) has the whole menu back.
#ifdef Q_OS_WIN
        Os::togliChiudiDalMenuDiFinestra(static_cast<std::uintptr_t>(winId()));
#endif
#ifdef VILDARO_WAYLAND
        seguiPressioni();
#endif
        if (QWindow* finestra = windowHandle(); finestra && !m_cornice) {
            m_cornice = true;
            finestra->installEventFilter(this);
            // Qt sends its own limits again whenever they change; ours follow.
            const auto ancora = [this] {
                QMetaObject::invokeMethod(
                    this, [this] { limitaCornice(this); }, Qt::QueuedConnection);
            };
            connect(finestra, &QWindow::minimumWidthChanged, this, ancora);
            connect(finestra, &QWindow::minimumHeightChanged, this, ancora);
            connect(finestra, &QWindow::maximumWidthChanged, this, ancora);
            connect(finestra, &QWindow::maximumHeightChanged, this, ancora);
        }
    }
    if (m_centrata)
        return;
    m_centrata = true;
    if (QScreen* schermo = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(schermo->availableGeometry().center());
        move(r.topLeft());
    }
}
