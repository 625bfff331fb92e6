#include "widgets/etichetta_adattata.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace {

// Below these the digits are no longer told apart on a screen of 96 dots per inch: at 8 points
// they are 7 pixels high, at 7 points 6.
constexpr int strettoMinimo = 70;
constexpr qreal puntiMinimi = 8;

} // namespace

std::optional<QFont> EtichettaAdattata::carattereChe(const QString& testo) const
{
    QFont carattere = font();
    // One pixel clear of the frame on either side, so that no stroke touches it.
    const int spazio = contentsRect().width() - 2;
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
    if (largo())
        return std::nullopt;
    return carattere;
}

EtichettaAdattata::Disegno EtichettaAdattata::disegno() const
{
    const QString intero = text();
    if (const auto carattere = carattereChe(intero))
        return { intero, *carattere };
    // The position is what changes with every move; the count stays in the tool tip.
    const qsizetype barra = intero.indexOf(u'/');
    if (barra > 0) {
        const QString breve = intero.left(barra + 1) + QChar(0x2026);
        if (const auto carattere = carattereChe(breve))
            return { breve, *carattere };
        const QString posizione = intero.left(barra);
        if (const auto carattere = carattereChe(posizione))
            return { posizione, *carattere };
    }
    // Nothing shorter to say: the smallest readable size, cut by the frame.
    QFont carattere = font();
    carattere.setStretch(strettoMinimo);
    carattere.setPointSizeF(std::min(carattere.pointSizeF(), puntiMinimi));
    return { intero, carattere };
}

QString EtichettaAdattata::testoDisegnato() const
{
    return disegno().testo;
}

QFont EtichettaAdattata::carattereDisegnato() const
{
    return disegno().carattere;
}

bool EtichettaAdattata::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QString disegnato = testoDisegnato();
        if (disegnato != text()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
            return true;
        }
    }
    return SfondoDipinto<QLabel>::event(event);
}

void EtichettaAdattata::paintEvent(QPaintEvent* event)
{
    const Disegno d = disegno();
    if (d.testo == text() && d.carattere == font()) {
        SfondoDipinto<QLabel>::paintEvent(event);
        return;
    }
    // What QLabel draws for a plain one-line text, in the smaller font.
    QPainter pittore(this);
    pittore.fillRect(event->rect(), palette().color(backgroundRole()));
    drawFrame(&pittore);
    pittore.setFont(d.carattere);
    style()->drawItemText(&pittore, contentsRect(),
        int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(), isEnabled(),
        d.testo, foregroundRole());
}
