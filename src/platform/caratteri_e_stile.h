#pragma once

// The windows are laid out for "MS Sans Serif" and "Arial", which a free desktop does not have.
// Liberation Sans is metric-compatible with Arial and close to MS Sans Serif, so captions keep
// the proportions of the layout.

#include <QString>
#include <QStringList>

namespace Platform {

// The program's own copies of the layout's fonts, in the folder "caratteri" beside it, for a
// desktop that lacks them (the Linux package carries Liberation Sans): registered with Qt, so
// that the substitutes find them whatever the system has. Call once after QApplication exists,
// before any window is built. Returns the families registered; without the folder nothing is,
// and a file that is not a font is passed over.
QStringList caricaCaratteriAccanto(const QString& cartellaProgramma);

// Registers the substitutes with QFont. Call once after QApplication exists, before any window
// is built.
void installaSostitutiDeiFont();

// On Windows, the system's classic controls, which the layout was drawn with: Qt's newer Windows
// style paints a disabled box through the system's theme rather than the palette, and view mode
// gives its read-only boxes the disabled look through the palette. Elsewhere Qt's own choice.
// Call once after QApplication exists, before any window is built.
void impostaStileDeiControlli();

} // namespace Platform
