#include "widgets/finestra_fissa.h"

#include "widgets/twip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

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

// The states of a window larger than its fixed size.
constexpr Qt::WindowStates grandi = Qt::WindowMaximized | Qt::WindowFullScreen;

} // namespace

FinestraFissa::FinestraFissa(int larghezzaTwip, int altezzaTwip, QWidget* parent)
    // A window opened over another is a dialog: Qt makes only a dialog transient for its owner
    // (on X11 WM_TRANSIENT_FOR), so that window managers keep it above the owner.
    : QWidget(parent,
        (parent ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::MSWindowsFixedSizeDialogHint)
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
    if (event->type() != QEvent::WindowStateChange)
        return;
    // The window cannot grow, yet a maximised state would stay and turn the title bar's button
    // into "restore": the state goes back, after this change has been delivered everywhere.
    if (windowState() & grandi) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (windowState() & grandi)
                    setWindowState(windowState() & ~grandi);
            },
            Qt::QueuedConnection);
    }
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
    if (m_centrata)
        return;
    m_centrata = true;
    if (QScreen* schermo = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(schermo->availableGeometry().center());
        move(r.topLeft());
    }
}
