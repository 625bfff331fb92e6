/*
 * Divides each part by 15 and drops the remainder: 100 twips give 6 pixels.
 */
#include "common/twip_atteso.h"

QRect daTwip(const QRect& twip)
{
    return QRect(twip.x() / 15, twip.y() / 15, twip.width() / 15, twip.height() / 15);
}
