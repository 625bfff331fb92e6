#include "widgets/pulsante_menu.h"

#include "platform/mouse_capture.h"
#include "widgets/twip.h"

#include <QMouseEvent>
#include <QThread>

namespace Capture = Platform::MouseCapture;
using Twip::pixel;

namespace {

int g_pausaPassoMs = 2;

} // namespace

PulsanteMenu::PulsanteMenu(const QString& lettera, const QString& didascalia, QRect aRiposoTwip,
    int larghezzaApertaTwip, QWidget* parent)
    : PulsanteTesto(lettera, parent)
    , m_lettera(lettera)
    , m_didascaliaAperta(didascalia)
    , m_riposoTwip(aRiposoTwip)
    , m_larghezzaApertaTwip(larghezzaApertaTwip)
    , m_sinistraTwip(aRiposoTwip.left())
    , m_larghezzaTwip(aRiposoTwip.width())
{
    // A screen reader names the button by what it does, whatever it shows now.
    impostaNomeProprio(m_didascaliaAperta);
    QPalette faccia = palette();
    faccia.setColor(QPalette::Window, faccia.color(QPalette::Button));
    setPalette(faccia);
    applicaGeometria();
    // Connected before anyone else can be: the click's own handlers find the button at rest.
    connect(this, &PulsanteTesto::cliccato, this, &PulsanteMenu::tornaARiposo);
}

void PulsanteMenu::impostaPausaPasso(int millisecondi)
{
    g_pausaPassoMs = millisecondi;
}

bool PulsanteMenu::aRiposo() const
{
    return m_larghezzaTwip == m_riposoTwip.width() && m_sinistraTwip == m_riposoTwip.left()
        && !evidenziato() && didascalia() == m_lettera;
}

void PulsanteMenu::applicaGeometria()
{
    // The right edge is one fixed pixel column, whatever the rounding of the left one.
    const int destra = pixel(m_riposoTwip.left() + m_riposoTwip.width());
    const int sinistra = pixel(m_sinistraTwip);
    setGeometry(
        sinistra, pixel(m_riposoTwip.top()), destra - sinistra, pixel(m_riposoTwip.height()));
}

void PulsanteMenu::mostra(const QString& testo)
{
    impostaDidascalia(testo);
}

bool PulsanteMenu::sopra(const QPointF& punto) const
{
    // Both edges count as over the button.
    return punto.x() >= 0 && punto.x() <= width() && punto.y() >= 0 && punto.y() <= height();
}

void PulsanteMenu::passo(int deltaTwip)
{
    m_sinistraTwip -= deltaTwip;
    m_larghezzaTwip += deltaTwip;
    applicaGeometria();
    mostra(didascalia());
    // On the screen now, not when the event loop next paints: the steps are the slide.
    repaint();
    if (g_pausaPassoMs > 0 && isVisible())
        QThread::msleep(static_cast<unsigned long>(g_pausaPassoMs));
}

void PulsanteMenu::apri()
{
    evidenzia();
    if (m_larghezzaTwip < m_larghezzaApertaTwip) {
        // Open, the box lies over its neighbours to the left. The menu's other buttons, which
        // it never opens over, come up after it again: assistive technology reads siblings in
        // their stacking order, and the letters stay in theirs.
        QList<PulsanteMenu*> dopo;
        if (QWidget* genitore = parentWidget()) {
            bool trovato = false;
            for (QObject* figlio : genitore->children()) {
                if (figlio == this)
                    trovato = true;
                else if (auto* altro = qobject_cast<PulsanteMenu*>(figlio); altro && trovato)
                    dopo.append(altro);
            }
        }
        raise();
        for (PulsanteMenu* altro : dopo)
            altro->raise();
        mostra(m_didascaliaAperta);
    }
    while (m_larghezzaTwip < m_larghezzaApertaTwip)
        passo(passoTwip);
}

void PulsanteMenu::chiudi()
{
    while (m_larghezzaTwip > m_riposoTwip.width())
        passo(-passoTwip);
    impostaAspettoARiposo();
    mostra(m_lettera);
    // A close that the keyboard's focus makes leaves another button's capture alone.
    if (Capture::holder() == this)
        Capture::release();
}

void PulsanteMenu::tornaARiposo()
{
    m_sinistraTwip = m_riposoTwip.left();
    m_larghezzaTwip = m_riposoTwip.width();
    applicaGeometria();
    impostaAspettoARiposo();
    mostra(m_lettera);
    repaint();
}

void PulsanteMenu::mouseMoveEvent(QMouseEvent* event)
{
    const bool over = sopra(event->position());
    if (Capture::holder() != this) {
        // The first move over the button only takes the pointer. A move from outside without
        // the capture (a mouse button held since a press here) means the pointer has gone.
        if (over)
            Capture::set(this);
        else if (!aRiposo())
            chiudi();
    } else if (over) {
        apri();
    } else {
        chiudi();
    }
    emit movimentoGestito();
}

void PulsanteMenu::focusInEvent(QFocusEvent* event)
{
    PulsanteTesto::focusInEvent(event);
    if (isEnabled())
        apri();
}

void PulsanteMenu::focusOutEvent(QFocusEvent* event)
{
    PulsanteTesto::focusOutEvent(event);
    // Under the pointer it stays open until the pointer leaves.
    if (Capture::holder() != this && !aRiposo())
        chiudi();
}

void PulsanteMenu::leaveEvent(QEvent* event)
{
    // The pointer can leave without a move off the button reaching it (another window takes
    // the pointer); the leave stands in for that move.
    if (Capture::holder() == this || !aRiposo()) {
        chiudi();
        emit movimentoGestito();
    }
    QWidget::leaveEvent(event);
}
