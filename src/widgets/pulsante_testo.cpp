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

PulsanteTesto::PulsanteTesto(const QString& caption, QWidget* parent)
    : QWidget(parent)
    , m_caption(caption)
    , m_font(restFont())
    , m_colour(restColour())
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
    setAccessibleName(caption);
}

QFont PulsanteTesto::restFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

QColor PulsanteTesto::restColour()
{
    return QColor(0, 0, 0);
}

QColor PulsanteTesto::highlightColour()
{
    return QColor(0, 0, 255);
}

void PulsanteTesto::setCaption(const QString& caption)
{
    m_caption = caption;
    setAccessibleName(caption);
    redraw();
}

bool PulsanteTesto::isHighlighted() const
{
    return m_font.bold() && m_colour == highlightColour();
}

void PulsanteTesto::highlight()
{
    m_font.setBold(true);
    m_colour = highlightColour();
}

void PulsanteTesto::setRestLook()
{
    m_font.setBold(false);
    m_colour = restColour();
}

void PulsanteTesto::resetStyle()
{
    m_font = restFont();
    m_colour = restColour();
}

void PulsanteTesto::redraw()
{
    // Inside the owner's repaint rule the paint under way draws the new state anyway. A hidden
    // button gets no paint from update(), so nothing may be marked as pending for it either:
    // its next paint (when it is shown) is a repaint.
    if (m_inRepaintRule || !isVisible() || !updatesEnabled())
        return;
    m_ownPaintPending = true;
    update();
}

QPixmap PulsanteTesto::snapshot()
{
    m_takingSnapshot = true;
    QPixmap pixmap = grab();
    m_takingSnapshot = false;
    return pixmap;
}

void PulsanteTesto::paintEvent(QPaintEvent*)
{
    const bool isRepaint = !m_takingSnapshot && !m_ownPaintPending;
    if (!m_takingSnapshot)
        m_ownPaintPending = false;
    if (isRepaint) {
        m_inRepaintRule = true;
        emit repaintRequested();
        m_inRepaintRule = false;
    }

    QPainter painter(this);
    painter.fillRect(rect(), palette().color(backgroundRole()));
    painter.setFont(m_font);
    // A disabled button keeps its caption as it is: no greyed text.
    painter.setPen(m_colour);
    painter.drawText(QPointF(0, painter.fontMetrics().ascent()), m_caption);

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect();
        option.backgroundColor = palette().color(backgroundRole());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
    painter.end();

    if (isRepaint)
        emit repainted();
}

bool PulsanteTesto::contains(const QPointF& position) const
{
    // Both edges count as over the button.
    return position.x() >= 0 && position.x() <= width() && position.y() >= 0
        && position.y() <= height();
}

bool PulsanteTesto::holdsCapture() const
{
    return Capture::holder() == this;
}

void PulsanteTesto::mouseMoveEvent(QMouseEvent* event)
{
    const bool over = contains(event->position());
    if (!holdsCapture()) {
        // Without the capture a move reaches the button from over it; the first one only takes
        // the capture and redraws the current look. A move from outside can still arrive while a
        // mouse button held down since a press over it keeps the pointer here: the pointer has
        // left, so the button rests.
        if (over)
            Capture::set(this);
        else
            setRestLook();
    } else if (over) {
        highlight();
    } else {
        setRestLook();
        Capture::release();
    }
    redraw();
    emit mouseMoveHandled();
}

void PulsanteTesto::returnToRest()
{
    setRestLook();
    Capture::release();
    redraw();
    emit mouseMoveHandled();
}

void PulsanteTesto::leaveEvent(QEvent* event)
{
    // The pointer can leave without the button seeing a move off it (a popup or another window
    // takes the pointer); the leave stands in for that move.
    if (holdsCapture() || isHighlighted())
        returnToRest();
    QWidget::leaveEvent(event);
}

void PulsanteTesto::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressedInside = contains(event->position());
    event->accept();
}

void PulsanteTesto::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const bool click = m_pressedInside && contains(event->position());
    m_pressedInside = false;
    event->accept();
    if (click)
        emitClicked();
}

void PulsanteTesto::click()
{
    emitClicked();
}

void PulsanteTesto::emitClicked()
{
    // The handler may open a modal box: while this button held the capture, every click on the
    // box would come here instead. The look stays as it is; the next move over the button takes
    // the capture again.
    Capture::release();
    emit clicked();
}

void PulsanteTesto::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        if (!event->isAutoRepeat())
            emitClicked();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PulsanteTesto::focusInEvent(QFocusEvent*)
{
    redraw();
}

void PulsanteTesto::focusOutEvent(QFocusEvent*)
{
    redraw();
}

void PulsanteTesto::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // A disabled button takes no mouse events, so it cannot keep the pointer either, nor the
        // highlight the pointer gave it: disabled under the pointer (">" reaching the last row)
        // it shows its caption at rest, as it would after the move off it.
        bool leftHighlight = false;
        if (!isEnabled()) {
            m_pressedInside = false;
            if (holdsCapture())
                Capture::release();
            leftHighlight = isHighlighted();
            setRestLook();
        }
        // Qt redraws on a change of the enabled state; this is no repaint.
        redraw();
        if (leftHighlight)
            emit mouseMoveHandled();
    }
    QWidget::changeEvent(event);
}

void PulsanteTesto::hideEvent(QHideEvent* event)
{
    if (holdsCapture())
        Capture::release();
    m_pressedInside = false;
    m_ownPaintPending = false;
    QWidget::hideEvent(event);
}
