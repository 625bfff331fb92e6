// Feeds arbitrary text to the main window's input checks and to the store's reading of the date
// text, and stops on any crash, sanitizer report or broken property:
// - the 16-bit conversion agrees with a plain reading of sign and digits;
// - a text that passes the date or time check has one of the accepted lengths and separators;
// - the advance-days rule leaves digits only, in range, and is stable on its own result;
// - a date the store reads from a checked text is shown as a text that passes the check again
//   and reads back to the same day.

#include "base/testo_data.h"
#include "inputchecks/verifiche_immissione.h"

#include <QDate>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

void richiedi(bool condizione, const char* proprieta, const QString& testo)
{
    if (condizione)
        return;
    std::fprintf(
        stderr, "property broken: %s\ntext: \"%s\"\n", proprieta, testo.toUtf8().constData());
    std::abort();
}

bool cifraAscii(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Sign and digits read independently of the code under test; the value saturates well outside
// the 16-bit range so that any number of digits can be read.
std::optional<int> letturaAttesa(QStringView testo)
{
    qsizetype i = 0;
    bool negativo = false;
    if (i < testo.size() && (testo[i] == u'+' || testo[i] == u'-')) {
        negativo = testo[i] == u'-';
        ++i;
    }
    if (i == testo.size())
        return std::nullopt;
    long long valore = 0;
    for (; i < testo.size(); ++i) {
        if (!cifraAscii(testo[i]))
            return std::nullopt;
        valore = valore * 10 + (testo[i].unicode() - u'0');
        if (valore > 100000)
            valore = 100000;
    }
    if (negativo)
        valore = -valore;
    if (valore < -32768 || valore > 32767)
        return std::nullopt;
    return int(valore);
}

void verificaConversione(const QString& testo)
{
    const auto letto = convertiIntero16(testo);
    const auto atteso = letturaAttesa(testo);
    richiedi(letto.has_value() == atteso.has_value(), "conversion accepts the same texts", testo);
    if (letto)
        richiedi(int(*letto) == *atteso, "conversion gives the digits' value", testo);
}

void verificaForme(const QString& testo)
{
    if (ControllaData(testo)) {
        const auto n = testo.size();
        richiedi(n == 2 || n == 5 || n == 10, "accepted date has length 2, 5 or 10", testo);
        if (n >= 5)
            richiedi(testo[2] == u'/', "accepted date has '/' at 3", testo);
        if (n == 10)
            richiedi(testo[5] == u'/', "accepted date has '/' at 6", testo);
    }
    if (ControllaOra(testo)) {
        const auto n = testo.size();
        richiedi(n == 2 || n == 5, "accepted time has length 2 or 5", testo);
        if (n == 5)
            richiedi(testo[2] == u':', "accepted time has ':' at 3", testo);
    }
    for (const QChar c : testo) {
        if (tastoAmmessoCifre(c))
            richiedi(tastoAmmessoData(c) && cifraAscii(c), "advance key is a digit", testo);
        if (tastoAmmessoData(c))
            richiedi(c == u'/' || cifraAscii(c), "date key is '/' or a digit", testo);
    }
}

void verificaAnticipo(const QString& testo)
{
    QString cifre;
    for (const QChar c : testo) {
        if (cifraAscii(c))
            cifre.append(c);
    }
    const QString corretto = correggiCifre(testo, anticipoMassimo);
    richiedi(correggiCifre(corretto, anticipoMassimo) == corretto, "advance rule is stable", testo);
    richiedi(corretto.isEmpty() == cifre.isEmpty(), "advance is empty only without digits", testo);
    if (corretto.isEmpty())
        return;
    for (const QChar c : corretto)
        richiedi(cifraAscii(c), "advance holds digits only", testo);
    richiedi(corretto == cifre || corretto == u"30" || corretto == u"1",
        "advance is the typed digits, or 30, or 1", testo);
    const bool soloZeri = corretto.count(u'0') == corretto.size();
    if (soloZeri) {
        richiedi(corretto.size() >= 2, "a lone 0 becomes 1", testo);
    } else {
        const auto valore = convertiIntero16(corretto);
        richiedi(valore && *valore >= 1 && *valore <= 30, "advance lies in 1..30", testo);
    }
}

void verificaDataDelloStore(const QString& testo, const QDate& oggi)
{
    // The store is also read on refused texts: it must not fail on them either.
    const auto data = Base::dataDaTesto(testo, oggi);
    if (!ControllaData(testo) || !data)
        return;

    richiedi(data->isValid(), "stored date is a real day", testo);
    if (testo.size() <= 5) {
        richiedi(*data >= oggi, "short form never names a day that has passed", testo);
        richiedi(data->day() == testo.left(2).toInt(), "short form keeps its day", testo);
    }
    if (testo.size() == 5) {
        richiedi(data->month() == testo.mid(3, 2).toInt(), "day-month form keeps its month", testo);
        richiedi(data->year() - oggi.year() <= 8, "day-month form lies within eight years", testo);
    }
    if (testo.size() == 2)
        richiedi(oggi.daysTo(*data) < 92, "day form lies within three months", testo);

    const QString mostrato = Base::testoVisibile(*data);
    richiedi(mostrato.size() == 10, "shown date is gg/mm/aaaa", testo);
    richiedi(ControllaData(mostrato), "shown date passes the date check", testo);
    richiedi(
        Base::dataDaTesto(mostrato, oggi) == data, "shown date reads back the same day", testo);
    richiedi(Base::dataDaIso(Base::testoIso(*data)) == *data, "stored text reads back", testo);
}

void verificaTutto(const QString& testo)
{
    verificaConversione(testo);
    verificaForme(testo);
    verificaAnticipo(testo);
    // The file's bytes and the same text as a QString give the same date.
    const QByteArray byte = testo.toUtf8();
    richiedi(Base::dataDaIso(QByteArrayView(byte)) == Base::dataDaIso(testo),
        "stored bytes and text read alike", testo);

    // Today's date decides what the short forms mean: a leap day, a common year's end of
    // February, and the last day of a year.
    static const std::array<QDate, 3> giorni { QDate(2024, 2, 29), QDate(2023, 2, 28),
        QDate(1999, 12, 31) };
    for (const QDate& oggi : giorni)
        verificaDataDelloStore(testo, oggi);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t dimensione)
{
    const auto* byte = reinterpret_cast<const char*>(dati);
    const auto n = static_cast<qsizetype>(dimensione);
    // UTF-8 reaches characters beyond Latin-1; Latin-1 keeps one character per byte, so the
    // fuzzer controls the text's length exactly.
    verificaTutto(QString::fromUtf8(byte, n));
    verificaTutto(QString::fromLatin1(byte, n));
    return 0;
}
