#pragma once

// A window of fixed size with a title bar and no close, minimize or maximize button. A request
// to close it that does not come from the window itself (the session ending, the window
// manager) is routed to what its owner says, or ignored; the window is centred on the screen
// the first time it is shown.

#include <QWidget>

#include <functional>

class FinestraFissa : public QWidget {
public:
    // The client area in twips.
    FinestraFissa(int larghezzaTwip, int altezzaTwip, QWidget* parent = nullptr);

    // What a close request does instead of closing the window.
    void seRichiestaChiusura(std::function<void()> azione);

    // Shows the window modal to the whole program and waits until chiudiModale() hides it or
    // the program ends.
    void eseguiModale();
    void chiudiModale();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::function<void()> m_richiestaChiusura;
    bool m_centrata = false;
    class QEventLoop* m_attesa = nullptr;
};
