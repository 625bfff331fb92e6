#pragma once

// A text box for a small whole number (the advance days, the purge delay): typed keys other than
// the digits are dropped before they reach it, backspace included, and every change is clamped
// to 1..`massimo` by correggiCifre, pasted text included.

#include <QLineEdit>

class CasellaCifre : public QLineEdit {
public:
    explicit CasellaCifre(int massimo, QWidget* parent = nullptr);

    int massimo() const { return m_massimo; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_massimo;
};
