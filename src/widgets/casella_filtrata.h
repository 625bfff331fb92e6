#pragma once

// A text box whose typed characters pass a filter: a key whose text holds a character the filter
// refuses never reaches the box, and backspace goes with them. Keys that edit without typing
// still work: Delete (which the X server sends with the DEL character as its text) removes
// the character after the caret or the selection, and Home, End, the arrows and Page Up/Down,
// with or without Shift, and Select All move the caret and select. Pasted text does not pass
// the filter; whoever needs it clean cleans it on each change.

#include "widgets/casella_testo.h"

class CasellaFiltrata : public CasellaTesto {
public:
    using Ammesso = bool (*)(QChar);

    explicit CasellaFiltrata(Ammesso ammesso, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Ammesso m_ammesso;
};
