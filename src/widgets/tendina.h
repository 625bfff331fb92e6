#pragma once

// A drop-down list that, like the window's text boxes in view mode, can be read but not
// changed: read-only, it still takes the focus by Tab and a screen reader reads its name and
// the choice shown, but no click, key or wheel opens the list or moves the choice.
//
// Assistive technology sees a combo box named by its accessible name, as on Windows, with the
// list of choices as its child and the choice shown selected there: Qt's own interface names a
// combo box by the choice it shows on Linux, which would leave it without a name of its own.

#include <QComboBox>

class Tendina : public QComboBox {
    Q_OBJECT

public:
    explicit Tendina(QWidget* parent = nullptr);

    void impostaSolaLettura(bool solaLettura);
    bool solaLettura() const { return m_solaLettura; }

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool m_solaLettura = false;
};
