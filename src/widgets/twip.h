#pragma once

// The windows are designed in twips: 15 twips are one logical pixel.

#include <QRect>
#include <QSize>

namespace Twip {

constexpr int pixel(int twip)
{
    return twip / 15;
}

// Left, top, width and height in twips.
constexpr QRect rettangolo(int sinistra, int cima, int larghezza, int altezza)
{
    return QRect(pixel(sinistra), pixel(cima), pixel(larghezza), pixel(altezza));
}

constexpr QSize dimensione(int larghezza, int altezza)
{
    return QSize(pixel(larghezza), pixel(altezza));
}

} // namespace Twip
