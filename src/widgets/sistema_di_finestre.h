#pragma once

// Internal to the widgets: what a fixed window (FinestraFissa) tells the window system below Qt,
// and follows of it, where Qt does not. One file per window system, picked by CMake: on Linux
// both sistema_di_finestre_x11.cpp and sistema_di_finestre_wayland.cpp, as the platform is known
// only at run time, each doing nothing off its own; on Windows sistema_di_finestre_windows.cpp.

#include <QWidget>

namespace Widgets::SistemaDiFinestre {

// The window's flags beyond the layout's: a window menu where the title bar shows the window's
// icon only beside one.
Qt::WindowFlags menuDiFinestra();

// The decorations the layout implies, told to the window system each time the program shows the
// window (not when the window system shows it again), before the window is mapped.
void suggerisciDecorazioni(QWidget* finestra);

// The window's frame within the compositor's size limits: each time the compositor shows the
// window, and after each change of the limits that Qt sends.
void limitaCornice(QWidget* finestra);

// Each time the program shows a window (not when the window system shows it again): from the
// first on, the presses on the windows that a modal dialog blocks are followed, so that the
// dialog stays above them where the compositor does not keep it there.
void seguiPressioni();

} // namespace Widgets::SistemaDiFinestre
