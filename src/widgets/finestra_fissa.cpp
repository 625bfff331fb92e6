#include "widgets/finestra_fissa.h"

#include "widgets/twip.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

FinestraFissa::FinestraFissa(int larghezzaTwip, int altezzaTwip, QWidget* parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::MSWindowsFixedSizeDialogHint)
{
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
    if (m_attesa)
        m_attesa->quit();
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
