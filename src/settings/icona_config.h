#pragma once

#include <QIcon>

namespace IconaConfig {

// The settings dialog's own icon, drawn rather than shipped: three option lines on a white
// leaf, the first one chosen, at 16 and 32 pixels.
QIcon icona();

} // namespace IconaConfig
