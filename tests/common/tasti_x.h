#pragma once

// Keys as the X server delivers them to a program, text included: Delete comes with the DEL
// character as its text, Backspace with BS, Ctrl+A with SOH, the keypad's Delete (Num Lock off)
// and the keys that move the caret with none. QTest's own key clicks give Delete no text, which
// hides what a filter on the text does to it.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QTest>
#include <QWidget>

struct Tasto {
    Qt::Key tasto = Qt::Key_unknown;
    Qt::KeyboardModifiers modificatori;
    QString testo;
};
Q_DECLARE_METATYPE(Tasto)

namespace TastiX {

Tasto canc();
Tasto cancTastierino();
Tasto indietro();
Tasto selezionaTutto();
// A key that moves the caret (with Shift: selects); it has no text.
Tasto sposta(Qt::Key tasto, Qt::KeyboardModifiers modificatori = Qt::NoModifier);
// A printable ASCII character.
Tasto carattere(char c);

void premi(QWidget* w, const QList<Tasto>& tasti);

} // namespace TastiX
