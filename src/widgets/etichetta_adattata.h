#pragma once

// A one-line label whose text, when it is wider than the label, is drawn in narrower letters and,
// if that is not enough, a smaller size, until it fits, so that every character stays whole and
// readable inside the frame (the position label is 49 pixels wide and a large view's
// "99999/99999" needs about 70). A text of the form "position/count" that does not fit even so
// (a view of a hundred thousand rows and more) is drawn short, "position/…", and its tool tip
// gives it whole. A text that fits is drawn as QLabel draws it, to the pixel; the label's text
// itself, which assistive technology reads, is never changed.

#include "widgets/sfondo_dipinto.h"

#include <QLabel>

#include <optional>

class EtichettaAdattata : public SfondoDipinto<QLabel> {
public:
    using SfondoDipinto<QLabel>::SfondoDipinto;

    // What is drawn now: the label's text, or its short form.
    QString testoDisegnato() const;
    // The font it is drawn in: the label's own, or a narrower or smaller one that fits.
    QFont carattereDisegnato() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Disegno {
        QString testo;
        QFont carattere;
    };
    Disegno disegno() const;
    // The font that fits `testo` in the label, or none above the readable limit.
    std::optional<QFont> carattereChe(const QString& testo) const;
};
