/*
 * Reads a window's style bits, window menu and icon through the Win32 API into a BarraDelTitolo,
 * which controllaBarraFissa then checks against a fixed window's title bar.
 */
#include "common/finestra_windows.h"

#include <QTest>
#include <QWidget>

#include <windows.h>

BarraDelTitolo barraDelTitolo(QWidget& finestra)
{
    const HWND hwnd = reinterpret_cast<HWND>(finestra.winId());
    const LONG_PTR stile = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    BarraDelTitolo barra;
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared: a
    // window with a mere border would pass a non-zero test.
    barra.titolo = (stile & WS_CAPTION) == WS_CAPTION;
    barra.menuDiFinestra = stile & WS_SYSMENU;
    barra.riduci = stile & WS_MINIMIZEBOX;
    barra.ingrandisci = stile & WS_MAXIMIZEBOX;
    barra.bordoRidimensionabile = stile & WS_THICKFRAME;
    if (HMENU menu = ::GetSystemMenu(hwnd, FALSE)) {
        const UINT stato = ::GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
        barra.voceChiudi = stato != UINT(-1);
        // For a missing entry GetMenuState returns -1, which has every bit set, so the grey bits
        // count only once the entry is known to exist.
        barra.voceChiudiAttiva = barra.voceChiudi && !(stato & (MF_GRAYED | MF_DISABLED));
    }
    const auto icona = ::SendMessageW(hwnd, WM_GETICON, ICON_SMALL2, 0);
    barra.icona = icona != 0 || ::GetClassLongPtrW(hwnd, GCLP_HICONSM) != 0;
    return barra;
}

void controllaBarraFissa(QWidget& finestra)
{
    const BarraDelTitolo barra = barraDelTitolo(finestra);
    QVERIFY(barra.titolo);
    QVERIFY(barra.menuDiFinestra);
    QVERIFY(barra.icona);
    QVERIFY(!barra.voceChiudi);
    QVERIFY(!barra.riduci);
    QVERIFY(!barra.ingrandisci);
    QVERIFY(!barra.bordoRidimensionabile);
}
