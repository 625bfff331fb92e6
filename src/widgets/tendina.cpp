#include "widgets/tendina.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QWheelEvent>

Tendina::Tendina(QWidget* parent)
    : QComboBox(parent)
{
    // The list may be wider than the box: a choice whose words are longer shows whole there.
    setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
}

void Tendina::impostaSolaLettura(bool solaLettura)
{
    m_solaLettura = solaLettura;
    if (solaLettura)
        hidePopup();
}

void Tendina::showPopup()
{
    if (m_solaLettura)
        return;
    // Every choice whole, however narrow the box.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth() + 4);
    QComboBox::showPopup();
}

void Tendina::keyPressEvent(QKeyEvent* event)
{
    // Tab and Backtab never get here: the focus moves before. The rest would change the choice.
    if (m_solaLettura) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void Tendina::wheelEvent(QWheelEvent* event)
{
    if (m_solaLettura) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}
