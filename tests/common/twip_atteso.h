#pragma once

// The windows are laid out in twips, 15 to a logical pixel: a control's expected geometry,
// written as the twips of its design, in pixels. The tests divide on their own rather than
// through the program's conversion, so that a fault there shows.

#include <QRect>

QRect daTwip(const QRect& twip);
