#include "widgets/spunta_adattata.h"

#include <QProxyStyle>

#include <algorithm>

namespace {

// The application's style, but for a tick square no larger than the widget it is drawn for.
class StileQuadratoContenuto : public QProxyStyle {
public:
    // QProxyStyle without a base follows the application's style, whichever it is then.
    StileQuadratoContenuto() = default;

    int pixelMetric(
        PixelMetric metrica, const QStyleOption* opzione, const QWidget* widget) const override
    {
        const int base = QProxyStyle::pixelMetric(metrica, opzione, widget);
        if (widget && (metrica == PM_IndicatorWidth || metrica == PM_IndicatorHeight))
            return std::min(base, widget->height());
        return base;
    }
};

} // namespace

SpuntaAdattata::SpuntaAdattata(const QString& testo, QWidget* parent)
    : SfondoDipinto<QCheckBox>(testo, parent)
{
    auto* stile = new StileQuadratoContenuto;
    // A widget does not own the style it is given.
    stile->setParent(this);
    setStyle(stile);
}
