#pragma once

// A button of the main window's side menu. At rest it is a narrow box showing one letter; under
// the pointer it slides open to the left, 10 twips at a time, and shows its full caption in bold
// blue; when the pointer leaves it slides shut again. The right edge stays where it is.
//
// It sees the pointer as a text button does: the first move over it only takes the capture, so
// that the move that takes the pointer off reaches it too. Each opening or closing runs to the
// end inside the one mouse move that starts it, drawing every step on the screen at once: the
// steps are the animation. A click (or Space, Return, Enter, the accessibility Press action)
// first brings the button back to rest, so that whatever the click opens finds it at rest. The
// keyboard's focus opens it as the pointer does, and taking the focus away closes it.

#include "widgets/pulsante_testo.h"

#include <QRect>
#include <QString>

class PulsanteMenu : public PulsanteTesto {
    Q_OBJECT

public:
    // `aRiposoTwip` is the box at rest, in twips within the parent; `larghezzaApertaTwip` the
    // width it opens to.
    PulsanteMenu(const QString& lettera, const QString& didascalia, QRect aRiposoTwip,
        int larghezzaApertaTwip, QWidget* parent = nullptr);

    QString lettera() const { return m_lettera; }

    // The box as it stands now, in twips.
    int sinistraTwip() const { return m_sinistraTwip; }
    int larghezzaTwip() const { return m_larghezzaTwip; }
    int larghezzaApertaTwip() const { return m_larghezzaApertaTwip; }
    bool aRiposo() const;

    // Back to rest at once: the rest width and place, normal weight and black, the letter.
    void tornaARiposo();

    // The pause after each drawn step, so that the slide can be seen on a fast machine.
    // Tests that do not look at the screen set it to 0.
    static void impostaPausaPasso(int millisecondi);

    static constexpr int passoTwip = 10;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool sopra(const QPointF& punto) const;
    void apri();
    void chiudi();
    void passo(int deltaTwip);
    void applicaGeometria();
    void mostra(const QString& testo);

    QString m_lettera;
    QString m_didascaliaAperta;
    QRect m_riposoTwip;
    int m_larghezzaApertaTwip;
    int m_sinistraTwip;
    int m_larghezzaTwip;
};
