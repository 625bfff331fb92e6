#include "widgets/finestra_fissa.h"

#include "widgets/sistema_di_finestre.h"
#include "widgets/twip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace SistemaDiFinestre = Widgets::SistemaDiFinestre;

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

} // namespace

FinestraFissa::FinestraFissa(int larghezzaTwip, int altezzaTwip, QWidget* parent)
    // A window opened over another is a dialog: Qt makes only a dialog transient for its owner
    // (on X11 WM_TRANSIENT_FOR), so that window managers keep it above the owner.
    : QWidget(parent,
        (parent ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::MSWindowsFixedSizeDialogHint | SistemaDiFinestre::menuDiFinestra())
{
    // Before anything tells assistive technology about the window: the interface made for that
    // first notice is the one kept for the window's life.
    // Qt keeps one copy of a factory, however often it is installed.
    QAccessible::installFactory(accessibilitaFinestra);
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
    // Cleared before the loop goes out of scope, or a later hide would call quit() through a
    // dangling pointer.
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
        SistemaDiFinestre::limitaCornice(this);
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
        SistemaDiFinestre::suggerisciDecorazioni(this);
        SistemaDiFinestre::seguiPressioni();
        if (QWindow* finestra = windowHandle(); finestra && !m_cornice) {
            m_cornice = true;
            finestra->installEventFilter(this);
            // Qt sends its own limits again whenever they change; ours follow.
            const auto ancora = [this] {
                QMetaObject::invokeMethod(
                    this, [this] { SistemaDiFinestre::limitaCornice(this); }, Qt::QueuedConnection);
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
