#include "inputchecks/verifiche_immissione.h"

namespace {

constexpr char16_t separatoreData = u'/';
constexpr char16_t separatoreOra = u':';

bool cifra(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool bisestile(int anno)
{
    return anno % 400 == 0 || (anno % 4 == 0 && anno % 100 != 0);
}

// "gg/mm" and "gg/mm/aaaa" share the day, the first separator and the month; `anno` is the
// year part, or an empty view for the short form, which is checked as year 0 (a leap year, so
// that 29/02 passes).
bool giornoMeseAnnoValidi(QStringView giornoMese, QStringView anno)
{
    if (giornoMese[2] != separatoreData)
        return false;
    const auto mese = convertiIntero16(giornoMese.mid(3, 2));
    if (!mese || *mese > 12)
        return false;
    const auto giorno = convertiIntero16(giornoMese.mid(0, 2));
    if (!giorno)
        return false;
    qint16 numeroAnno = 0;
    if (!anno.isEmpty()) {
        const auto letto = convertiIntero16(anno);
        if (!letto)
            return false;
        numeroAnno = *letto;
    }
    return CalcolaGiorni(*giorno, *mese, numeroAnno);
}

} // namespace

std::optional<qint16> convertiIntero16(QStringView testo)
{
    bool negativo = false;
    if (!testo.isEmpty() && (testo.front() == u'+' || testo.front() == u'-')) {
        negativo = testo.front() == u'-';
        testo = testo.mid(1);
    }
    if (testo.isEmpty())
        return std::nullopt;

    // Accumulate towards the negative side, whose range is one larger, so that -32768 is read
    // without passing through +32768.
    constexpr int limite = -32768;
    int valore = 0;
    for (const QChar c : testo) {
        if (!cifra(c))
            return std::nullopt;
        valore = valore * 10 - (c.unicode() - u'0');
        if (valore < limite)
            return std::nullopt;
    }
    if (!negativo) {
        if (valore == limite)
            return std::nullopt;
        valore = -valore;
    }
    return static_cast<qint16>(valore);
}

bool CalcolaGiorni(qint16 giorno, qint16 mese, qint16 anno)
{
    switch (mese) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return giorno <= 31;
    case 4:
    case 6:
    case 9:
    case 11:
        return giorno <= 30;
    case 2:
        return giorno <= (bisestile(anno) ? 29 : 28);
    default:
        return true;
    }
}

bool ControllaData(const QString& testo)
{
    switch (testo.size()) {
    case 2: {
        const auto giorno = convertiIntero16(testo);
        return giorno && *giorno <= 31;
    }
    case 5:
        return giornoMeseAnnoValidi(testo, {});
    case 10: {
        const QStringView vista(testo);
        if (vista[5] != separatoreData)
            return false;
        return giornoMeseAnnoValidi(vista.mid(0, 5), vista.mid(6, 4));
    }
    default:
        return false;
    }
}

bool ControllaOra(const QString& testo)
{
    switch (testo.size()) {
    case 2: {
        const auto ora = convertiIntero16(testo);
        return ora && *ora < 24;
    }
    case 5: {
        if (testo[2] != separatoreOra)
            return false;
        const QStringView vista(testo);
        const auto ora = convertiIntero16(vista.mid(0, 2));
        if (!ora || *ora > 23)
            return false;
        const auto minuti = convertiIntero16(vista.mid(3, 2));
        return minuti && *minuti < 60;
    }
    default:
        return false;
    }
}

bool tastoAmmessoData(QChar tasto)
{
    return tasto == separatoreData || cifra(tasto);
}

bool tastoAmmessoCifre(QChar tasto)
{
    return cifra(tasto);
}

QString correggiCifre(const QString& testo, int massimo)
{
    Q_ASSERT(massimo >= 1 && massimo <= 99);
    QString cifre;
    cifre.reserve(testo.size());
    for (const QChar c : testo) {
        if (cifra(c))
            cifre.append(c);
    }
    if (cifre.isEmpty())
        return cifre;

    // Compare by digits rather than by conversion: a pasted run of digits may be far too long
    // for any integer type and still has to come out as the maximum.
    qsizetype zeriIniziali = 0;
    while (zeriIniziali < cifre.size() && cifre[zeriIniziali] == u'0')
        ++zeriIniziali;
    const QStringView significative = QStringView(cifre).mid(zeriIniziali);
    const bool oltreMassimo = significative.size() > 2
        || (!significative.isEmpty() && *convertiIntero16(significative) > massimo);
    if (oltreMassimo)
        return QString::number(massimo);

    // Only the exact text "0" is raised; "00" is left as typed.
    if (cifre == u"0")
        return QStringLiteral("1");
    return cifre;
}
