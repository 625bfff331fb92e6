/*
 * Paints one drawing into two transparent pixmaps and gathers them in an icon, from which Qt picks
 * by size.
 */
#include "widgets/icona_disegnata.h"

#include <QPainter>
#include <QPixmap>

namespace Widgets {

QIcon iconaDisegnata(void (*disegna)(QPainter& pittore, qreal unità))
{
    QIcon icona;
    for (const int lato : { 16, 32 }) {
        QPixmap immagine(lato, lato);
        immagine.fill(Qt::transparent);
        QPainter pittore(&immagine);
        pittore.setRenderHint(QPainter::Antialiasing);
        // 1.0 pixel per unit at 16, 2.0 at 32.
        disegna(pittore, lato / 16.0);
        pittore.end();
        icona.addPixmap(immagine);
    }
    return icona;
}

} // namespace Widgets
