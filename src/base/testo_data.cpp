#include "base/testo_data.h"

#include <QStringView>

namespace Base {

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

// A month holds every day number up to 31 within three months of any
// month (31 January, then 31 March), and 29 February comes back within eight
// years (2096, then 2104): past that the text names no day at all.
constexpr int mesiDaProvare = 3;
constexpr int anniDaProvare = 9;

// "gg": the first day numbered `giorno` on or after `oggi`, this month or a
// later one.
std::optional<QDate> prossimoGiorno(std::optional<int> giorno, const QDate& oggi)
{
    if (!giorno)
        return std::nullopt;
    const QDate primoDelMese(oggi.year(), oggi.month(), 1);
    for (int i = 0; i < mesiDaProvare; ++i) {
        const QDate mese = primoDelMese.addMonths(i);
        const auto data = giornoReale(giorno, mese.month(), mese.year());
        if (data && *data >= oggi)
            return data;
    }
    return std::nullopt;
}

// "gg/mm": the first such day on or after `oggi`, this year or a later one.
std::optional<QDate> prossimoGiornoMese(
    std::optional<int> giorno, std::optional<int> mese, const QDate& oggi)
{
    for (int i = 0; i < anniDaProvare; ++i) {
        const auto data = giornoReale(giorno, mese, oggi.year() + i);
        if (data && *data >= oggi)
            return data;
    }
    return std::nullopt;
}

} // namespace

std::optional<QDate> dataDaTesto(const QString& testo, const QDate& oggi)
{
    const QStringView t(testo);
    switch (t.size()) {
    case 2:
        return prossimoGiorno(numero(t), oggi);
    case 5:
        if (t[2] != u'/')
            return std::nullopt;
        return prossimoGiornoMese(numero(t.mid(0, 2)), numero(t.mid(3, 2)), oggi);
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

} // namespace Base
