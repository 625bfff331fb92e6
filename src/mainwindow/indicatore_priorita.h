#pragma once

#include <QColor>
#include <QVariant>
#include <QWidget>

// The urgency dot: an opaque circle filled with its background colour, no
// border. Besides the colour it says the day count in words, as tool tip and
// accessible name, for those who cannot tell the colours apart.
class IndicatorePriorita : public QWidget {
public:
    explicit IndicatorePriorita(QWidget* parent = nullptr);

    QColor colore() const { return m_colore; }

    // The colour for a day count; a count without a value shows no urgency.
    void mostraConteggio(const QVariant& differenza);
    void mostraNessuno();

    static QColor coloreDi(qint64 differenza);
    static QString descrizioneDi(qint64 differenza);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void imposta(const QColor& colore, const QString& descrizione);
    QColor m_colore = Qt::white;
};
