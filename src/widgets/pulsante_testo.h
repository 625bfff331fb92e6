#pragma once

// The program's button: a borderless box with its caption drawn as text at the top-left corner.
// At rest the caption is in normal weight and black; while the pointer is over the button it is
// bold and blue. The button takes the pointer on the first move over it so that it also sees the
// move that takes the pointer off, and returns to rest then.
//
// "Clear and draw" means: change the state (caption, font, colour), then paint the whole box
// anew. A paint that the button did not ask for itself (first show, exposure, a repaint asked for
// from outside) is a repaint: the owning window decides what a repaint does (reset the style,
// redraw its siblings...) through repaintRequested() and repainted().

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

class PulsanteTesto : public QWidget {
    Q_OBJECT

public:
    explicit PulsanteTesto(QWidget* parent = nullptr);
    explicit PulsanteTesto(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    // Clears the box and draws `caption` in the current font, weight and colour.
    void setCaption(const QString& caption);

    // Bold and blue (0, 0, 255).
    bool isHighlighted() const;
    QFont currentFont() const { return m_font; }
    QColor currentColour() const { return m_colour; }

    // Bold and blue; font family and size stay. Does not draw.
    void highlight();
    // Normal weight and black; font family and size stay. Does not draw.
    void setRestLook();
    // The style every button starts with: "MS Sans Serif" 8 pt, normal weight, black. Does not
    // draw.
    void resetStyle();
    // Clears the box and draws the caption in the current look.
    void redraw();
    // What a click does: the pointer is let go and clicked() emitted. The accessibility Press
    // action comes here.
    void click();

    // The box as it is drawn now, without counting as a repaint.
    QPixmap snapshot();

    static QFont restFont();
    static QColor restColour();
    static QColor highlightColour();

signals:
    // Left button pressed and released over the button, or Space, Return or Enter while it has
    // the focus.
    void clicked();
    // After every mouse move the button has acted on (a leave counts as the move off it), once
    // the new look has been set and the redraw asked for.
    void mouseMoveHandled();
    // A repaint is about to draw the button. Changes made to the caption or the style from here
    // are drawn by this repaint.
    void repaintRequested();
    // A repaint has drawn the button.
    void repainted();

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
    bool contains(const QPointF& position) const;
    bool holdsCapture() const;
    void returnToRest();
    void emitClicked();

    QString m_caption;
    QFont m_font;
    QColor m_colour;
    bool m_pressedInside = false;
    // Set while a paint that this button asked for is on its way: the paint that consumes it is
    // a redraw, not a repaint.
    bool m_ownPaintPending = false;
    // Set while the owner reacts to repaintRequested(): the paint under way draws whatever it
    // changes, so no further paint is asked for.
    bool m_inRepaintRule = false;
    bool m_takingSnapshot = false;
};
