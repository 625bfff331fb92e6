#pragma once

#include <QIcon>

namespace Icona {

// The window's own 16×16 icon, drawn rather than shipped: a calendar leaf with
// a red dot, the urgency mark of the main window.
QIcon vildaro();

} // namespace Icona
