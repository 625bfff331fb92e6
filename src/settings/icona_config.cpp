/*
 * Paints the dialog's icon in code on a grid 16 units wide, with every measure a multiple of the
 * unit u, so one drawing serves each size.
 */
#include "settings/icona_config.h"

#include "widgets/icona_disegnata.h"

#include <QPainter>

namespace IconaConfig {

QIcon icona()
{
    return Widgets::iconaDisegnata([](QPainter& p, qreal u) {
        p.setPen(QPen(QColor(64, 64, 64), u));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5 * u, 1.5 * u, 13 * u, 13 * u));
        for (int riga = 0; riga < 3; ++riga) {
            // The rows start at 3.5, 7.5 and 11.5 units; each line lies 1.25 lower, level with the
            // centre of its 2.5-unit circle.
            const qreal y = (3.5 + 4 * riga) * u;
            p.setPen(QPen(QColor(64, 64, 64), 0.75 * u));
            p.setBrush(riga == 0 ? QColor(0, 0, 255) : QColor(Qt::white));
            p.drawEllipse(QRectF(3 * u, y, 2.5 * u, 2.5 * u));
            p.setPen(QPen(QColor(0, 0, 0), u));
            p.drawLine(QPointF(7 * u, y + 1.25 * u), QPointF(13 * u, y + 1.25 * u));
        }
    });
}

} // namespace IconaConfig
