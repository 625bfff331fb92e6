#pragma once

// The windows' icons are drawn rather than shipped: one drawing on a 16-unit square, painted at
// 16 and at 32 pixels on a transparent ground, antialiased.

#include <QIcon>

class QPainter;

namespace Widgets {

// `disegna` paints on a square of 16 units of `unità` pixels each.
QIcon iconaDisegnata(void (*disegna)(QPainter& pittore, qreal unità));

} // namespace Widgets
