#include "mainwindow/icona.h"

#include "widgets/icona_disegnata.h"

#include <QPainter>

namespace Icona {

QIcon vildaro()
{
    return Widgets::iconaDisegnata([](QPainter& p, qreal u) {
        const QColor contorno(64, 64, 64);
        // The leaf's edge as two filled squares rather than a stroke, so that its corners stay
        // square under antialiasing.
        p.fillRect(QRectF(1 * u, 2 * u, 14 * u, 13 * u), contorno);
        p.fillRect(QRectF(2 * u, 3 * u, 12 * u, 11 * u), Qt::white);
        p.fillRect(QRectF(2 * u, 3 * u, 12 * u, 3 * u), QColor(0, 0, 255));
        // The two rings that hold the leaf.
        p.fillRect(QRectF(4 * u, 1 * u, 1 * u, 3 * u), contorno);
        p.fillRect(QRectF(11 * u, 1 * u, 1 * u, 3 * u), contorno);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 0, 0));
        p.drawEllipse(QRectF(5 * u, 7.5 * u, 6 * u, 6 * u));
    });
}

} // namespace Icona
