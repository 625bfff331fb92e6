#include "widgets/pulsante_testo.h"

#include "platform/mouse_capture.h"
#include "widgets/pulsante_accessibile.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace Capture = Platform::MouseCapture;

PulsanteTesto::PulsanteTesto(QWidget* parent)
    : PulsanteTesto(QString(), parent)
{
}

PulsanteTesto::PulsanteTesto(const QString& didascalia, QWidget* parent)
    : QWidget(parent)
    , m_didascalia(didascalia)
    , m_carattere(carattereARiposo())
    , m_colore(coloreARiposo())
{
    // Before anything below tells assistive technology about the button: the interface made
    // for that first notice is the one kept for the button's life.
    Widgets::installaAccessibilitaPulsanti();
    // The box paints every pixel itself (see paintEvent), without telling Qt so: under Wayland
    // with Qt's own title bar an opaque child of a fixed-size window is not drawn. The mouse must
    // not move the focus away from the text boxes, but Tab reaches every button.
    setFocusPolicy(Qt::TabFocus);
    // Moves without a mouse button held are the whole point of the button.
    setMouseTracking(true);
    setAccessibleName(didascalia);
}

QFont PulsanteTesto::carattereARiposo()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

QColor PulsanteTesto::coloreARiposo()
{
    return QColor(0, 0, 0);
}

QColor PulsanteTesto::coloreEvidenziato()
{
    return QColor(0, 0, 255);
}

void PulsanteTesto::impostaDidascalia(const QString& didascalia)
{
    m_didascalia = didascalia;
    // Qt tells assistive technology of every name set, also of the same name again: a screen
    // reader then reads each notice, and falls behind the focus.
    if (!m_nomeProprio && accessibleName() != didascalia)
        setAccessibleName(didascalia);
    ridisegna();
}

void PulsanteTesto::impostaNomeProprio(const QString& nome)
{
    m_nomeProprio = true;
    if (accessibleName() != nome)
        setAccessibleName(nome);
}

bool PulsanteTesto::evidenziato() const
{
    return m_carattere.bold() && m_colore == coloreEvidenziato();
}

void PulsanteTesto::evidenzia()
{
    m_carattere.setBold(true);
    m_colore = coloreEvidenziato();
}

void PulsanteTesto::impostaAspettoARiposo()
{
    m_carattere.setBold(false);
    m_colore = coloreARiposo();
}

void PulsanteTesto::ripristinaStile()
{
    m_carattere = carattereARiposo();
    m_colore = coloreARiposo();
}

void PulsanteTesto::ridisegna()
{
    // Inside the owner's repaint rule the paint under way draws the new state anyway. A hidden
    // button gets no paint from update(), so nothing may be marked as pending for it either:
    // its next paint (when it is shown) is a repaint.
    if (m_dentroRegolaRidipintura || !isVisible() || !updatesEnabled())
        return;
    m_disegnoProprioInAttesa = true;
    update();
}

QPixmap PulsanteTesto::istantanea()
{
    m_inIstantanea = true;
    QPixmap pixmap = grab();
    m_inIstantanea = false;
    return pixmap;
}

void PulsanteTesto::paintEvent(QPaintEvent*)
{
    const bool isRepaint = !m_inIstantanea && !m_disegnoProprioInAttesa;
    if (!m_inIstantanea)
        m_disegnoProprioInAttesa = false;
    if (isRepaint) {
        m_dentroRegolaRidipintura = true;
        emit ridipinturaRichiesta();
        m_dentroRegolaRidipintura = false;
    }

    QPainter painter(this);
    painter.fillRect(rect(), palette().color(backgroundRole()));
    painter.setFont(m_carattere);
    // A disabled button keeps its caption as it is: no greyed text.
    painter.setPen(m_colore);
    painter.drawText(QPointF(0, painter.fontMetrics().ascent()), m_didascalia);

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect();
        option.backgroundColor = palette().color(backgroundRole());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
    painter.end();

    if (isRepaint)
        emit ridipinto();
}

bool PulsanteTesto::sopra(const QPointF& position) const
{
    // Both edges count as over the button.
    return position.x() >= 0 && position.x() <= width() && position.y() >= 0
        && position.y() <= height();
}

bool PulsanteTesto::tieneCattura() const
{
    return Capture::holder() == this;
}

void PulsanteTesto::mouseMoveEvent(QMouseEvent* event)
{
    const bool over = sopra(event->position());
    if (!tieneCattura()) {
        // Without the capture a move reaches the button from over it; the first one only takes
        // the capture and redraws the current look. A move from outside can still arrive while a
        // mouse button held down since a press over it keeps the pointer here: the pointer has
        // left, so the button rests.
        if (over)
            Capture::set(this);
        else
            impostaAspettoARiposo();
    } else if (over) {
        evidenzia();
    } else {
        impostaAspettoARiposo();
        Capture::release();
    }
    ridisegna();
    emit movimentoGestito();
}

void PulsanteTesto::riposaERilascia()
{
    impostaAspettoARiposo();
    Capture::release();
    ridisegna();
    emit movimentoGestito();
}

void PulsanteTesto::leaveEvent(QEvent* event)
{
    // The pointer can leave without the button seeing a move off it (a popup or another window
    // takes the pointer); the leave stands in for that move.
    if (tieneCattura() || evidenziato())
        riposaERilascia();
    QWidget::leaveEvent(event);
}

void PulsanteTesto::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_premutoDentro = sopra(event->position());
    event->accept();
}

void PulsanteTesto::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const bool click = m_premutoDentro && sopra(event->position());
    m_premutoDentro = false;
    event->accept();
    if (click)
        emettiCliccato();
}

void PulsanteTesto::clicca()
{
    emettiCliccato();
}

void PulsanteTesto::emettiCliccato()
{
    // The handler may open a modal box: while this button held the capture, every click on the
    // box would come here instead. The look stays as it is; the next move over the button takes
    // the capture again.
    Capture::release();
    emit cliccato();
}

void PulsanteTesto::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        if (!event->isAutoRepeat())
            emettiCliccato();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PulsanteTesto::focusInEvent(QFocusEvent*)
{
    ridisegna();
}

void PulsanteTesto::focusOutEvent(QFocusEvent*)
{
    ridisegna();
}

void PulsanteTesto::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // A disabled button takes no mouse events, so it cannot keep the pointer either, nor the
        // highlight the pointer gave it: disabled under the pointer (">" reaching the last row)
        // it shows its caption at rest, as it would after the move off it.
        bool leftHighlight = false;
        if (!isEnabled()) {
            m_premutoDentro = false;
            if (tieneCattura())
                Capture::release();
            leftHighlight = evidenziato();
            impostaAspettoARiposo();
        }
        // Qt redraws on a change of the enabled state; this is no repaint.
        ridisegna();
        if (leftHighlight)
            emit movimentoGestito();
    }
    QWidget::changeEvent(event);
}

void PulsanteTesto::hideEvent(QHideEvent* event)
{
    if (tieneCattura())
        Capture::release();
    m_premutoDentro = false;
    m_disegnoProprioInAttesa = false;
    QWidget::hideEvent(event);
}
