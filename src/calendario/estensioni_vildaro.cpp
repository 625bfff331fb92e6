/*
 * Carries what iCalendar cannot express through properties of the tool's own, and reduces an
 * event's recurrence rule to the text the appointment's field can hold. For a rule, it first turns
 * away events whose exceptions still matter, then has libical write the rule out, drops the parts
 * that only restate the start date and hands the rest to the parser in Base. An empty result means
 * that the rule cannot be kept as it is.
 */
#include "calendario/estensioni_vildaro.h"

#include "base/ripetizione.h"

#include <QDate>
#include <QList>
#include <QStringList>

namespace Calendario {

namespace {

// Monday comes first to match QDate::dayOfWeek, which counts from 1 for Monday; the order must
// stay.
const char* const giorniDellaSettimana[] = { "MO", "TU", "WE", "TH", "FR", "SA", "SU" };

// A part BY… that says only what DTSTART says: it adds no occurrence and takes none away.
bool ripeteDtstart(QStringView nome, QStringView valore, const QDate& giorno, QStringView freq)
{
    if (nome == u"WKST")
        // Only a rule with BYDAY over weeks of several days reads it.
        return true;
    // Only a single plain day matches: on a Monday start BYDAY=MO is dropped, while BYDAY=MO,WE
    // stays for the parser to judge.
    if (nome == u"BYDAY")
        return freq == u"WEEKLY"
            && valore == QLatin1StringView(giorniDellaSettimana[giorno.dayOfWeek() - 1]);
    if (nome == u"BYMONTHDAY")
        return (freq == u"MONTHLY" || freq == u"YEARLY") && valore == QString::number(giorno.day());
    // With a start in March, BYMONTH=3 adds nothing to a yearly rule, but would confine a monthly
    // one to March, so there it is kept.
    if (nome == u"BYMONTH")
        return freq == u"YEARLY" && valore == QString::number(giorno.month());
    return false;
}

} // namespace

void aggiungiProprietà(icalcomponent* c, const char* nome, const QString& valore)
{
    icalproperty* p = icalproperty_new_x(valore.toUtf8().constData());
    icalproperty_set_x_name(p, nome);
    // From here the component owns the property and frees it with itself.
    icalcomponent_add_property(c, p);
}

std::optional<QString> proprietà(icalcomponent* c, const char* nome)
{
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
        const char* suo = icalproperty_get_x_name(p);
        if (suo && qstrcmp(suo, nome) == 0) {
            const char* valore = icalproperty_get_x(p);
            // A property present without a value gives an empty string, which callers can tell
            // from the nullopt of an absent one.
            return QString::fromUtf8(valore ? valore : "");
        }
    }
    return std::nullopt;
}

QString ripetizioneDa(icalcomponent* evento, const QList<icalcomponent*>& sostitute,
    icalproperty* regola, const icaltimetype& inizio, const icaltimetype& prossima)
{
    for (icalcomponent* s : sostitute) {
        icalproperty* p = icalcomponent_get_first_property(s, ICAL_RECURRENCEID_PROPERTY);
        // Dates alone are compared, and `prossima` itself counts: if it is 10 June, a replacement
        // for 3 June is ignored, while one for 10 or 17 June refuses the rule.
        if (p && icaltime_compare_date_only(icalproperty_get_recurrenceid(p), prossima) >= 0)
            return {};
    }
    if (icalcomponent_count_properties(evento, ICAL_RRULE_PROPERTY) != 1
        || icalcomponent_get_first_property(evento, ICAL_RDATE_PROPERTY))
        return {};
    for (icalproperty* p = icalcomponent_get_first_property(evento, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(evento, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype esclusa = icalproperty_get_exdate(p);
        if (icaltime_compare_date_only(esclusa, prossima) >= 0)
            return {};
    }
    const icalrecurrencetype r = icalproperty_get_rrule(regola);
    char* testo = icalrecurrencetype_as_string_r(const_cast<icalrecurrencetype*>(&r));
    if (!testo)
        return {};
    const QString completo = QString::fromUtf8(testo);
    // The _r variant hands its buffer to the caller, so it is freed here, after the copy into
    // `completo`.
    icalmemory_free_buffer(testo);

    const QDate giorno(inizio.year, inizio.month, inizio.day);
    // An invalid date has day of week 0, which would index the table of days at -1.
    if (!giorno.isValid())
        return {};
    QString freq;
    // A pass of its own, since judging any part needs the frequency, wherever it stands in the
    // rule.
    for (const QStringView parte : QStringView(completo).split(u';'))
        if (parte.startsWith(u"FREQ="))
            freq = parte.mid(5).toString();
    QStringList tenute;
    for (const QStringView parte : QStringView(completo).split(u';')) {
        const qsizetype uguale = parte.indexOf(u'=');
        const QStringView nome = parte.left(uguale);
        if (ripeteDtstart(nome, parte.mid(uguale + 1), giorno, freq))
            continue;
        tenute.append(parte.toString());
    }
    // From a Monday start, FREQ=WEEKLY;INTERVAL=2;BYDAY=MO arrives here as FREQ=WEEKLY;INTERVAL=2.
    const auto letta = Base::leggiRipetizione(tenute.join(u';'), giorno);
    if (!letta)
        return {};
    return Base::testoRipetizione(*letta);
}

} // namespace Calendario
