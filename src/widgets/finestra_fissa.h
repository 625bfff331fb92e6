#pragma once

// A window of fixed size with a title bar and no close, minimize or maximize button. A request
// to close it that does not come from the window itself (a window manager's close button or
// menu) is refused, and so is one to maximise it or make it full screen (Qt's own title bar
// under Wayland draws those buttons whatever the window's hints say); the window is centred on
// the screen the first time it is shown. On Windows it has a window menu, without Close, so that
// its title bar shows its icon. A modal dialog stays above the windows it blocks, on a
// compositor that does not keep it there (sway) too.

#include <QWidget>

class FinestraFissa : public QWidget {
public:
    // The client area in twips.
    FinestraFissa(int larghezzaTwip, int altezzaTwip, QWidget* parent = nullptr);

    // Shows the window modal to the whole program and waits until chiudiModale() hides it or
    // the program ends.
    void eseguiModale();
    void chiudiModale();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* oggetto, QEvent* event) override;

private:
    void riportaSopraIlModale();

    bool m_centrata = false;
    bool m_cornice = false;
    class QEventLoop* m_attesa = nullptr;
};
