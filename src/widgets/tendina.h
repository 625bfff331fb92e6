#pragma once

// A drop-down list that, like the window's text boxes in view mode, can be read but not
// changed: read-only, it still takes the focus by Tab and a screen reader reads its name and
// the choice shown, but no click, key or wheel opens the list or moves the choice.

#include <QComboBox>

class Tendina : public QComboBox {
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
