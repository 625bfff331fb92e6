#pragma once

// A check box whose tick square fits inside its own height. The style draws the square at its
// own size, centred on the box, and a box lower than that square (the main window's "Mostra
// tutti" is 13 pixels high, Fusion's square 14) loses the square's bottom edge, at every scale
// factor alike since both sizes scale together. The square shrinks to the box's height instead;
// a box high enough keeps the style's square to the pixel.

#include "widgets/sfondo_dipinto.h"

#include <QCheckBox>

class SpuntaAdattata : public SfondoDipinto<QCheckBox> {
public:
    SpuntaAdattata(const QString& testo, QWidget* parent);
};
