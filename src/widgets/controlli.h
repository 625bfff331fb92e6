#pragma once

// The controls every window builds the same way: named by their design name (the objectName the
// tests look up), placed in pixels (Twip::rettangolo), with the tool tip that also serves as the
// accessible name.

#include <QRect>
#include <QString>

class PulsanteTesto;
class QLineEdit;
class QWidget;

namespace Controlli {

// A line edit stops at 32767 characters unless told otherwise; every box of the program holds
// whatever the file or the clipboard gives it, so that an unchanged save writes back what was read.
void senzaLimiteDiLunghezza(QLineEdit* casella);

// Names, places and describes a box made elsewhere (a filtered one, say), without a length limit.
QLineEdit* disponi(
    QLineEdit* casella, const QString& nome, const QRect& dove, const QString& suggerimento);

// A plain box, set up as disponi does.
QLineEdit* casella(
    QWidget* genitore, const QString& nome, const QRect& dove, const QString& suggerimento);

// A text button; its caption is its accessible name until the window gives another.
PulsanteTesto* pulsante(
    QWidget* genitore, const QString& nome, const QString& didascalia, const QRect& dove);

} // namespace Controlli
