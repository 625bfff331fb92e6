/*
 * Turns a stored recurrence text into a rule and back, and finds the dates on which the rule
 * falls. leggiRipetizione accepts or refuses the text as a whole and reduces a COUNT to a last
 * day, so the other functions know only an optional end. prossimaOccorrenza takes a starting step
 * from passiFino, then tries the days that candidato gives from there on. Candidates are computed
 * from the first date, not from the previous occurrence, so a 31st stays a 31st after a shorter
 * month.
 */
#include "base/ripetizione.h"

#include "base/testo_data.h"

#include <QStringList>

namespace Base {

namespace {

using Frequenza = Ripetizione::Frequenza;

constexpr int intervalloMassimo = 999;
// A COUNT is walked occurrence by occurrence; past this the rule is not of this shape.
constexpr int conteggioMassimo = 100000;

// Exact capitals only: "weekly" or "HOURLY" gives no frequency, and leggiRipetizione then refuses
// the whole text.
std::optional<Frequenza> frequenzaDa(QStringView nome)
{
    if (nome == u"DAILY")
        return Frequenza::giornaliera;
    if (nome == u"WEEKLY")
        return Frequenza::settimanale;
    if (nome == u"MONTHLY")
        return Frequenza::mensile;
    if (nome == u"YEARLY")
        return Frequenza::annuale;
    return std::nullopt;
}

QLatin1StringView nomeDi(Frequenza f)
{
    switch (f) {
    case Frequenza::giornaliera:
        return QLatin1StringView("DAILY");
    case Frequenza::settimanale:
        return QLatin1StringView("WEEKLY");
    case Frequenza::mensile:
        return QLatin1StringView("MONTHLY");
    case Frequenza::annuale:
        break;
    }
    return QLatin1StringView("YEARLY");
}

// UNTIL as a DATE ("20301231") or a DATE-TIME ("20301231T235959Z"), of which the day counts:
// the appointments have no time of their own to compare it with.
QDate giornoDi(QStringView valore)
{
    if (valore.size() != 8 && !(valore.size() >= 15 && valore[8] == u'T'))
        return {};
    bool ok = true;
    const auto cifre = [&](qsizetype da, qsizetype n) {
        bool parte = false;
        const int v = valore.mid(da, n).toInt(&parte);
        ok = ok && parte;
        return v;
    };
    // toInt alone would take a sign or blanks, as in "+203", so the eight characters must be
    // digits first.
    for (qsizetype i = 0; i < 8; ++i)
        if (!valore[i].isDigit())
            return {};
    const QDate d(cifre(0, 4), cifre(4, 2), cifre(6, 2));
    return ok ? d : QDate();
}

// The n-th candidate of the rule from `inizio`: the same day n steps on, which the calendar
// may lack (invalid).
QDate candidato(const Ripetizione& r, const QDate& inizio, qint64 n)
{
    const qint64 passi = n * r.intervallo;
    switch (r.frequenza) {
    case Frequenza::giornaliera:
        return inizio.addDays(passi);
    case Frequenza::settimanale:
        return inizio.addDays(7 * passi);
    case Frequenza::mensile: {
        // Months are counted from year 0 so that a step carries into the year: 15 November 2024 is
        // 24298, plus 3 is 24301, which gives 2025 and remainder 1, so 15 February 2025. The day
        // is not shortened to fit: 31 April comes out invalid.
        const qint64 mesi = qint64(inizio.year()) * 12 + (inizio.month() - 1) + passi;
        return QDate(int(mesi / 12), int(mesi % 12) + 1, inizio.day());
    }
    case Frequenza::annuale:
        break;
    }
    return QDate(int(inizio.year() + passi), inizio.month(), inizio.day());
}

// How many steps lie between `inizio` and `giorno`, rounded down: where the search begins.
qint64 passiFino(const Ripetizione& r, const QDate& inizio, const QDate& giorno)
{
    qint64 unità = 0;
    switch (r.frequenza) {
    case Frequenza::giornaliera:
        unità = inizio.daysTo(giorno);
        break;
    case Frequenza::settimanale:
        unità = inizio.daysTo(giorno) / 7;
        break;
    case Frequenza::mensile:
        unità = (qint64(giorno.year()) - inizio.year()) * 12 + giorno.month() - inizio.month();
        break;
    case Frequenza::annuale:
        unità = qint64(giorno.year()) - inizio.year();
        break;
    }
    // For months and years the day is ignored: from 31 January to 1 March by one month is 2 steps.
    // A `giorno` before `inizio` gives 0.
    return unità > 0 ? unità / r.intervallo : 0;
}

constexpr int ultimoAnno = 9999;

} // namespace

std::optional<Ripetizione> leggiRipetizione(const QString& testo, const QDate& inizio)
{
    if (testo.isEmpty())
        return std::nullopt;
    Ripetizione r;
    bool frequenza = false, intervallo = false;
    std::optional<int> conteggio;
    // split keeps empty parts, so a trailing ";" leaves one without "=" and refuses the text.
    for (const QStringView parte : QStringView(testo).split(u';')) {
        const qsizetype uguale = parte.indexOf(u'=');
        if (uguale <= 0)
            return std::nullopt;
        const QStringView nome = parte.left(uguale);
        const QStringView valore = parte.mid(uguale + 1);
        if (nome == u"FREQ" && !frequenza) {
            const auto f = frequenzaDa(valore);
            if (!f)
                return std::nullopt;
            r.frequenza = *f;
            frequenza = true;
        } else if (nome == u"INTERVAL" && !intervallo) {
            bool ok = false;
            r.intervallo = valore.toInt(&ok);
            if (!ok || r.intervallo < 1 || r.intervallo > intervalloMassimo)
                return std::nullopt;
            intervallo = true;
        } else if (nome == u"UNTIL" && !r.fine.isValid() && !conteggio) {
            r.fine = giornoDi(valore);
            if (!r.fine.isValid())
                return std::nullopt;
        } else if (nome == u"COUNT" && !conteggio && !r.fine.isValid()) {
            bool ok = false;
            conteggio = valore.toInt(&ok);
            if (!ok || *conteggio < 1 || *conteggio > conteggioMassimo)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!frequenza)
        return std::nullopt;
    // This waits for the end of the loop because COUNT may come before FREQ or INTERVAL, and the
    // walk needs both.
    if (conteggio) {
        if (!inizio.isValid())
            return std::nullopt;
        // The first occurrence is the appointment's date itself.
        QDate ultima = inizio;
        // Each search starts the day after the last occurrence, with r.fine still unset. COUNT=3
        // monthly from 31 January goes on to 31 March and 31 May, so the rule ends on 31 May.
        for (int i = 1; i < *conteggio; ++i) {
            const auto dopo = prossimaOccorrenza(r, inizio, ultima.addDays(1));
            // The calendar ran out before the count: the last day reached becomes the end.
            if (!dopo)
                break;
            ultima = *dopo;
        }
        r.fine = ultima;
    }
    return r;
}

// A rule that was read from a COUNT comes out with the UNTIL worked out for it.
QString testoRipetizione(const Ripetizione& r)
{
    QString testo = QStringLiteral("FREQ=") + nomeDi(r.frequenza);
    if (r.intervallo > 1)
        testo += QStringLiteral(";INTERVAL=%1").arg(r.intervallo);
    if (r.fine.isValid())
        testo += QStringLiteral(";UNTIL=") + r.fine.toString(QStringLiteral("yyyyMMdd"));
    return testo;
}

std::optional<QDate> prossimaOccorrenza(
    const Ripetizione& r, const QDate& inizio, const QDate& giorno)
{
    if (!inizio.isValid() || !giorno.isValid() || r.intervallo < 1)
        return std::nullopt;
    // Nothing comes before `inizio`, so it is the answer itself, unless the rule ended even
    // earlier.
    if (giorno <= inizio)
        return r.fine.isValid() && r.fine < inizio ? std::nullopt : std::optional(inizio);
    // One step back from the estimate, so that a month or a year whose day comes later than
    // `giorno`'s is not passed over.
    for (qint64 n = std::max<qint64>(0, passiFino(r, inizio, giorno) - 1);; ++n) {
        const QDate d = candidato(r, inizio, n);
        if (d.isValid() && d.year() > ultimoAnno)
            return std::nullopt;
        if (!d.isValid()) {
            // A year past the calendar's last gives an invalid day too.
            const qint64 anno = r.frequenza == Frequenza::annuale ? inizio.year() + n * r.intervallo
                : r.frequenza == Frequenza::mensile
                ? (qint64(inizio.year()) * 12 + inizio.month() - 1 + n * r.intervallo) / 12
                : ultimoAnno + 1;
            // A day missing within the calendar is passed over: yearly from 29 February 2024 tries
            // 2025, 2026 and 2027 in vain, then finds 2028. A daily or weekly step is invalid only
            // past the calendar's range, hence ultimoAnno + 1 for those.
            if (anno > ultimoAnno)
                return std::nullopt;
            continue;
        }
        // Candidates only move forward, so the first one past the end settles the search.
        if (r.fine.isValid() && d > r.fine)
            return std::nullopt;
        if (d >= giorno)
            return d;
    }
}

QString descriviRipetizione(const Ripetizione& r)
{
    const int n = r.intervallo;
    QString testo;
    switch (r.frequenza) {
    case Frequenza::giornaliera:
        testo = n == 1 ? QStringLiteral("Ogni giorno") : QStringLiteral("Ogni %1 giorni").arg(n);
        break;
    case Frequenza::settimanale:
        testo = n == 1 ? QStringLiteral("Ogni settimana")
                       : QStringLiteral("Ogni %1 settimane").arg(n);
        break;
    case Frequenza::mensile:
        testo = n == 1 ? QStringLiteral("Ogni mese") : QStringLiteral("Ogni %1 mesi").arg(n);
        break;
    case Frequenza::annuale:
        testo = n == 1 ? QStringLiteral("Ogni anno") : QStringLiteral("Ogni %1 anni").arg(n);
        break;
    }
    if (r.fine.isValid())
        testo += QStringLiteral(" fino al ") + testoVisibile(r.fine);
    return testo;
}

} // namespace Base
