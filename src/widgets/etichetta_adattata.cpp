#include "widgets/etichetta_adattata.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

// Below these the digits are no longer told apart on a screen of 96 dots per inch.
constexpr int strettoMinimo = 60;
constexpr qreal puntiMinimi = 5;

} // namespace

QFont EtichettaAdattata::carattereDisegnato() const
{
    QFont carattere = font();
    // One pixel clear of the frame on either side, so that no stroke touches it.
    const int spazio = contentsRect().width() - 2;
    const QString testo = text();
    const auto largo = [&] { return QFontMetrics(carattere).horizontalAdvance(testo) > spazio; };
    if (testo.isEmpty() || !largo())
        return carattere;
    // Narrower letters first, which keep the digits' height; a smaller size only after that.
    for (int stretto = 95; stretto >= strettoMinimo && largo(); stretto -= 5)
        carattere.setStretch(stretto);
    qreal punti = carattere.pointSizeF();
    // A font given in pixels keeps its size: the program gives its fonts in points.
    while (punti > puntiMinimi && largo()) {
        punti = std::max(puntiMinimi, punti - 0.25);
        carattere.setPointSizeF(punti);
    }
    return carattere;
}

void EtichettaAdattata::paintEvent(QPaintEvent* event)
{
    const QFont carattere = carattereDisegnato();
    if (carattere == font()) {
        SfondoDipinto<QLabel>::paintEvent(event);
        return;
    }
    // What QLabel draws for a plain one-line text, in the smaller font.
    QPainter pittore(this);
    pittore.fillRect(event->rect(), palette().color(backgroundRole()));
    drawFrame(&pittore);
    pittore.setFont(carattere);
    style()->drawItemText(&pittore, contentsRect(),
        int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(), isEnabled(),
        text(), foregroundRole());
}
