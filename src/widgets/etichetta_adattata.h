#pragma once

// A one-line label whose text, when it is wider than the label, is drawn in narrower letters and,
// if that is not enough, a smaller size, until it fits, so that every character stays whole and
// readable inside the frame (the position label is 49 pixels wide and a large view's
// "99999/99999" needs about 70). A text that fits is drawn as QLabel draws it, to the pixel; the
// label's text itself, which assistive technology reads, is never changed.

#include "widgets/sfondo_dipinto.h"

#include <QLabel>

class EtichettaAdattata : public SfondoDipinto<QLabel> {
public:
    using SfondoDipinto<QLabel>::SfondoDipinto;

    // The font the text is drawn in now: the label's own, or a narrower or smaller one that fits.
    QFont carattereDisegnato() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
