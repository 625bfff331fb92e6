#pragma once

// The text buttons are painted boxes, which assistive technology would see as plain areas. This
// interface shows each as a push button named by its accessible name (its caption, unless the
// owner names it otherwise) and lets a screen reader or an AT-SPI client press it: the press
// answers at once, and the click follows from the event loop.

namespace Widgets {

// Registers the interface with Qt's accessibility. Safe to call more than once.
void installaAccessibilitaPulsanti();

} // namespace Widgets
