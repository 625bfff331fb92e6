/*
 * Turns a day count into a coloured dot and a matching phrase. The two static mappings depend only
 * on the count; mostraConteggio and mostraNessuno hand their result to imposta, which stores the
 * colour, sets the texts and schedules the repaint that paintEvent carries out.
 */
#include "mainwindow/indicatore_priorita.h"

#include <QPainter>

IndicatorePriorita::IndicatorePriorita(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    mostraNessuno();
}

QColor IndicatorePriorita::coloreDi(qint64 differenza)
{
    if (differenza < 0)
        return QColor(0, 0, 0);
    if (differenza == 0)
        return QColor(255, 0, 0);
    if (differenza == 1)
        return QColor(255, 128, 0);
    if (differenza == 2)
        return QColor(255, 255, 0);
    // From three days on the colour stays the same, so 3 and 30 differ only in the words.
    return QColor(0, 255, 0);
}

QString IndicatorePriorita::descrizioneDi(qint64 differenza)
{
    if (differenza < 0)
        return QStringLiteral("scaduto");
    if (differenza == 0)
        return QStringLiteral("oggi");
    if (differenza == 1)
        return QStringLiteral("domani");
    return QStringLiteral("tra %1 giorni").arg(differenza);
}

void IndicatorePriorita::mostraConteggio(const QVariant& differenza)
{
    // Tested before the conversion, because a null variant converts to 0 and would show as red,
    // "oggi".
    if (differenza.isNull()) {
        mostraNessuno();
        return;
    }
    const qint64 n = differenza.toLongLong();
    imposta(coloreDi(n), descrizioneDi(n));
}

void IndicatorePriorita::mostraNessuno()
{
    imposta(Qt::white, QString());
}

void IndicatorePriorita::imposta(const QColor& colore, const QString& descrizione)
{
    m_colore = colore;
    setToolTip(descrizione);
    setAccessibleName(descrizione.isEmpty() ? QStringLiteral("Urgenza")
                                            : QStringLiteral("Urgenza: %1").arg(descrizione));
    update();
}

void IndicatorePriorita::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colore);
    // The half-pixel inset keeps the smoothed edge inside the widget.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
