#include "mainwindow/icona.h"

#include <QPainter>
#include <QPixmap>

namespace Icona {

QIcon vildaro()
{
    QPixmap foglio(16, 16);
    foglio.fill(Qt::transparent);
    QPainter p(&foglio);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(0, 0, 255));
    p.setPen(QColor(64, 64, 64));
    p.drawLine(4, 1, 4, 3);
    p.drawLine(11, 1, 11, 3);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 0, 0));
    p.drawEllipse(QRectF(5, 7.5, 6, 6));
    p.end();
    return QIcon(foglio);
}

} // namespace Icona
