#include "store/date_text.h"

#include <QStringView>

namespace Store {

namespace {

int codiceDi(QChar c)
{
    return c.unicode();
}

int codiceDi(char c)
{
    return static_cast<unsigned char>(c);
}

// Digits only: the forms have fixed widths, so a sign or a blank means the
// text is not a date.
template<typename Parte> std::optional<int> numero(Parte parte)
{
    if (parte.isEmpty())
        return std::nullopt;
    int valore = 0;
    for (const auto c : parte) {
        const int codice = codiceDi(c);
        if (codice < '0' || codice > '9')
            return std::nullopt;
        valore = valore * 10 + (codice - '0');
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

namespace {

// Strict: exactly 'YYYY-MM-DD' naming a real day. A character outside ASCII
// is never a digit or the dash, so bytes and UTF-16 units read alike.
template<typename Testo> QDate dataIsoDa(Testo t)
{
    if (t.size() != 10 || codiceDi(t[4]) != '-' || codiceDi(t[7]) != '-')
        return {};
    const auto a = numero(t.sliced(0, 4));
    const auto m = numero(t.sliced(5, 2));
    const auto g = numero(t.sliced(8, 2));
    const auto data = giornoReale(g, m, a);
    return data ? *data : QDate();
}

} // namespace

QDate dataDaIso(const QString& testo)
{
    return dataIsoDa(QStringView(testo));
}

QDate dataDaIso(QByteArrayView testo)
{
    return dataIsoDa(testo);
}

QString testoVisibile(const QDate& data)
{
    if (!data.isValid())
        return {};
    return data.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace Store
