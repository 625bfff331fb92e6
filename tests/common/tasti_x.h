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

inline Tasto canc()
{
    return { Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)) };
}
inline Tasto cancTastierino()
{
    return { Qt::Key_Delete, Qt::KeypadModifier, QString() };
}
inline Tasto indietro()
{
    return { Qt::Key_Backspace, Qt::NoModifier, QString(QChar(0x08)) };
}
inline Tasto selezionaTutto()
{
    return { Qt::Key_A, Qt::ControlModifier, QString(QChar(0x01)) };
}
// A key that moves the caret (with Shift: selects); it has no text.
inline Tasto sposta(Qt::Key tasto, Qt::KeyboardModifiers modificatori = Qt::NoModifier)
{
    return { tasto, modificatori, QString() };
}
// A printable ASCII character.
inline Tasto carattere(char c)
{
    return { Qt::Key(QChar::fromLatin1(c).toUpper().unicode()), Qt::NoModifier,
        QString(QChar::fromLatin1(c)) };
}

inline void premi(QWidget* w, const QList<Tasto>& tasti)
{
    for (const Tasto& t : tasti) {
        QTest::sendKeyEvent(QTest::Press, w, t.tasto, t.testo, t.modificatori);
        QTest::sendKeyEvent(QTest::Release, w, t.tasto, t.testo, t.modificatori);
    }
}

} // namespace TastiX
