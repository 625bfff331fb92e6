/*
 * Draws a round information icon with vector shapes that scale with the unit handed to the painter
 * callback.
 */
#include "about/icona_info.h"

#include "widgets/icona_disegnata.h"

#include <QPainter>

namespace IconaInfo {

QIcon icona()
{
    return Widgets::iconaDisegnata([](QPainter& p, qreal u) {
        p.setPen(QPen(QColor(0, 0, 128), u));
        p.setBrush(QColor(0, 0, 255));
        // The outline is one unit wide, so it fills 0 to 16 units exactly.
        p.drawEllipse(QRectF(0.5 * u, 0.5 * u, 15 * u, 15 * u));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6.75 * u, 3 * u, 2.5 * u, 2.5 * u));
        p.drawRect(QRectF(6.75 * u, 6.5 * u, 2.5 * u, 6.5 * u));
    });
}

} // namespace IconaInfo
