/*
 * Builds key descriptions that pair a key code with the text it carries, and premi() sends each to
 * a widget as a press followed by a release.
 */
#include "common/tasti_x.h"

namespace TastiX {

Tasto canc()
{
    return { Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)) };
}

Tasto cancTastierino()
{
    return { Qt::Key_Delete, Qt::KeypadModifier, QString() };
}

Tasto indietro()
{
    return { Qt::Key_Backspace, Qt::NoModifier, QString(QChar(0x08)) };
}

Tasto selezionaTutto()
{
    return { Qt::Key_A, Qt::ControlModifier, QString(QChar(0x01)) };
}

Tasto sposta(Qt::Key tasto, Qt::KeyboardModifiers modificatori)
{
    return { tasto, modificatori, QString() };
}

Tasto carattere(char c)
{
    // The key code comes from the capital letter, the text stays as given: 'a' and 'A' both give
    // Key_A, neither with Shift.
    return { Qt::Key(QChar::fromLatin1(c).toUpper().unicode()), Qt::NoModifier,
        QString(QChar::fromLatin1(c)) };
}

void premi(QWidget* w, const QList<Tasto>& tasti)
{
    for (const Tasto& t : tasti) {
        QTest::sendKeyEvent(QTest::Press, w, t.tasto, t.testo, t.modificatori);
        QTest::sendKeyEvent(QTest::Release, w, t.tasto, t.testo, t.modificatori);
    }
}

} // namespace TastiX
