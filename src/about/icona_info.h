#pragma once

#include <QIcon>

namespace IconaInfo {

// The About box's own icon, drawn rather than shipped: a white "i" on a blue disc, at 16 and 32
// pixels.
QIcon icona();

} // namespace IconaInfo
