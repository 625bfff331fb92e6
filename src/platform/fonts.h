#pragma once

// The windows are laid out for "MS Sans Serif" and "Arial", which a free desktop does not have.
// Liberation Sans is metric-compatible with Arial and close to MS Sans Serif, so captions keep
// the proportions of the layout.

namespace Platform {

// Registers the substitutes with QFont. Call once after QApplication exists, before any window
// is built.
void installaSostitutiDeiFont();

} // namespace Platform
