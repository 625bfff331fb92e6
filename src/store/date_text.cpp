#include "store/date_text.h"

#include <QStringView>

namespace Store {

namespace {

// Digits only: the forms have fixed widths, so a sign or a blank means the
// text is not a date.
std::optional<int> numero(QStringView parte)
{
    if (parte.isEmpty())
        return std::nullopt;
    int valore = 0;
    for (QChar c : parte) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        valore = valore * 10 + (c.unicode() - u'0');
    }
    return valore;
}

std::optional<QDate> giornoReale(std::optional<int> g, std::optional<int> m, std::optional<int> a)
{
    if (!g || !m || !a || *a < 1)
        return std::nullopt;
    const QDate data(*a, *m, *g);
    if (!data.isValid())
        return std::nullopt;
    return data;
}

} // namespace

std::optional<QDate> dataDaTesto(const QString& testo, const QDate& oggi)
{
    const QStringView t(testo);
    switch (t.size()) {
    case 2:
        return giornoReale(numero(t), oggi.month(), oggi.year());
    case 5:
        if (t[2] != u'/')
            return std::nullopt;
        return giornoReale(numero(t.mid(0, 2)), numero(t.mid(3, 2)), oggi.year());
    case 10:
        if (t[2] != u'/' || t[5] != u'/')
            return std::nullopt;
        return giornoReale(numero(t.mid(0, 2)), numero(t.mid(3, 2)), numero(t.mid(6, 4)));
    default:
        return std::nullopt;
    }
}

QString testoIso(const QDate& data)
{
    return data.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate dataDaIso(const QString& testo)
{
    // Strict: exactly 'YYYY-MM-DD' naming a real day.
    if (testo.size() != 10 || testo[4] != u'-' || testo[7] != u'-')
        return {};
    const QStringView t(testo);
    const auto a = numero(t.mid(0, 4));
    const auto m = numero(t.mid(5, 2));
    const auto g = numero(t.mid(8, 2));
    const auto data = giornoReale(g, m, a);
    return data ? *data : QDate();
}

QString testoVisibile(const QDate& data)
{
    if (!data.isValid())
        return {};
    return data.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace Store
