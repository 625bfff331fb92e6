#pragma once

// The program's button: a borderless box with its caption drawn as text at the top-left corner.
// At rest the caption is in normal weight and black; while the pointer is over the button it is
// bold and blue. The button takes the pointer on the first move over it so that it also sees the
// move that takes the pointer off, and returns to rest then.
//
// "Clear and draw" means: change the state (caption, font, colour), then paint the whole box
// anew. A paint that the button did not ask for itself (first show, exposure, a repaint asked for
// from outside) is a repaint: the owning window decides what a repaint does (reset the style,
// redraw its siblings...) through ridipinturaRichiesta() and ridipinto().

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

class PulsanteTesto : public QWidget {
    Q_OBJECT

public:
    explicit PulsanteTesto(QWidget* parent = nullptr);
    explicit PulsanteTesto(const QString& didascalia, QWidget* parent = nullptr);

    QString didascalia() const { return m_didascalia; }
    // Clears the box and draws `didascalia` in the current font, weight and colour.
    void impostaDidascalia(const QString& didascalia);
    // Names the button to assistive technology by `nome` for good: the caption no longer does.
    void impostaNomeProprio(const QString& nome);

    // Bold and blue (0, 0, 255).
    bool evidenziato() const;
    QFont carattereAttuale() const { return m_carattere; }
    QColor coloreAttuale() const { return m_colore; }

    // Bold and blue; font family and size stay. Does not draw.
    void evidenzia();
    // Normal weight and black; font family and size stay. Does not draw.
    void impostaAspettoARiposo();
    // The style every button starts with: "MS Sans Serif" 8 pt, normal weight, black. Does not
    // draw.
    void ripristinaStile();
    // Clears the box and draws the caption in the current look.
    void ridisegna();
    // What a click does: the pointer is let go and clicked() emitted. The accessibility Press
    // action comes here.
    void clicca();

    // The box as it is drawn now, without counting as a repaint.
    QPixmap istantanea();

    static QFont carattereARiposo();
    static QColor coloreARiposo();
    static QColor coloreEvidenziato();

signals:
    // Left button pressed and released over the button, or Space, Return or Enter while it has
    // the focus.
    void cliccato();
    // After every mouse move the button has acted on (a leave counts as the move off it), once
    // the new look has been set and the redraw asked for.
    void movimentoGestito();
    // A repaint is about to draw the button. Changes made to the caption or the style from here
    // are drawn by this repaint.
    void ridipinturaRichiesta();
    // A repaint has drawn the button.
    void ridipinto();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool sopra(const QPointF& position) const;
    bool tieneCattura() const;
    void riposaERilascia();
    void emettiCliccato();

    QString m_didascalia;
    bool m_nomeProprio = false;
    QFont m_carattere;
    QColor m_colore;
    bool m_premutoDentro = false;
    // Set while a paint that this button asked for is on its way: the paint that consumes it is
    // a redraw, not a repaint.
    bool m_disegnoProprioInAttesa = false;
    // Set while the owner reacts to ridipinturaRichiesta(): the paint under way draws whatever it
    // changes, so no further paint is asked for.
    bool m_dentroRegolaRidipintura = false;
    bool m_inIstantanea = false;
};
