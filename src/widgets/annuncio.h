#pragma once

// What a window has to say to a screen reader that no focus change carries: after a move or a
// save the focus stays on the button pressed, and the appointment now on display would go
// unheard. An invisible child that assistive technology sees as a notification, shown anew
// with each text: a screen reader reads a notification out as it appears. (A change of the
// focused control's name or description would do, but Qt's AT-SPI bridge sends the object
// where screen readers expect the new text.)

#include <QWidget>

class Annuncio : public QWidget {
public:
    explicit Annuncio(QWidget* parent);

    // Says `testo`, also when it is the same as the last time.
    void annuncia(const QString& testo);
    QString ultimo() const { return accessibleName(); }
};
