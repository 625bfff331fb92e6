#pragma once

// A text box for a small whole number (the advance days, the purge delay): typed characters other
// than the digits are dropped before they reach it, backspace included, while Delete and the keys
// that move the caret or select still work (CasellaFiltrata); every change is clamped to
// 1..`massimo` by correggiCifre, pasted text included.

#include "widgets/casella_filtrata.h"

class CasellaCifre : public CasellaFiltrata {
public:
    explicit CasellaCifre(int massimo, QWidget* parent = nullptr);

    int massimo() const { return m_massimo; }

private:
    int m_massimo;
};
