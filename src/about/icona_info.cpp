#include "about/icona_info.h"

#include <QPainter>
#include <QPixmap>

namespace IconaInfo {

namespace {

QPixmap disegna(int lato)
{
    QPixmap immagine(lato, lato);
    immagine.fill(Qt::transparent);
    QPainter p(&immagine);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = lato / 16.0;
    p.setPen(QPen(QColor(0, 0, 128), u));
    p.setBrush(QColor(0, 0, 255));
    p.drawEllipse(QRectF(0.5 * u, 0.5 * u, 15 * u, 15 * u));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6.75 * u, 3 * u, 2.5 * u, 2.5 * u));
    p.drawRect(QRectF(6.75 * u, 6.5 * u, 2.5 * u, 6.5 * u));
    p.end();
    return immagine;
}

} // namespace

QIcon icona()
{
    QIcon risultato;
    risultato.addPixmap(disegna(16));
    risultato.addPixmap(disegna(32));
    return risultato;
}

} // namespace IconaInfo
