#pragma once

#include <QIcon>

namespace Icona {

// The window's own icon, drawn rather than shipped: a calendar leaf with
// a red dot, the urgency mark of the main window, at 16 and 32 pixels.
QIcon vildaro();

} // namespace Icona
