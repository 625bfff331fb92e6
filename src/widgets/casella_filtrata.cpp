#include "widgets/casella_filtrata.h"

#include "widgets/controlli.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace {

// Keys that move the caret or select, whatever text the platform gives them.
bool muoveOSeleziona(const QKeyEvent* tasto)
{
    switch (tasto->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return tasto->matches(QKeySequence::SelectAll);
    }
}

} // namespace

CasellaFiltrata::CasellaFiltrata(Ammesso ammesso, QWidget* parent)
    : CasellaTesto(parent)
    , m_ammesso(ammesso)
{
    Controlli::senzaLimiteDiLunghezza(this);
}

void CasellaFiltrata::keyPressEvent(QKeyEvent* event)
{
    // Delete is a key, not a character: it removes text even though its text is DEL.
    if (event->key() == Qt::Key_Delete || muoveOSeleziona(event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Backspace)
        return;
    for (const QChar c : event->text()) {
        if (!m_ammesso(c))
            return; // dropped before it reaches the box
    }
    QLineEdit::keyPressEvent(event);
}
