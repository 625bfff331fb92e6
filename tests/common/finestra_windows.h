#pragma once

// A window's title bar as Windows keeps it, read back through the window's handle: what Windows
// draws there follows the window's style, its window menu and the icon it was given.

class QWidget;

struct BarraDelTitolo {
    bool titolo = false; // WS_CAPTION
    bool menuDiFinestra = false; // WS_SYSMENU: the icon and the close button are drawn
    bool riduci = false; // WS_MINIMIZEBOX
    bool ingrandisci = false; // WS_MAXIMIZEBOX
    bool bordoRidimensionabile = false; // WS_THICKFRAME
    // The window menu holds a Close entry (SC_CLOSE), and whether it is available.
    bool voceChiudi = false;
    bool voceChiudiAttiva = false;
    // The small icon the title bar draws (WM_GETICON, else the window class's).
    bool icona = false;
};

// The window's native window is made when it has none.
BarraDelTitolo barraDelTitolo(QWidget& finestra);

// A Qt Test check of a shown fixed window: a title with the window's icon beside a window menu
// that has no Close entry, no minimise or maximise box, no resizing border. The caller returns
// when QTest::currentTestFailed().
void controllaBarraFissa(QWidget& finestra);
