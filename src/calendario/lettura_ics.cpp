#include "calendario/lettura_ics.h"

#include "base/testo_data.h"
#include "inputchecks/verifiche_immissione.h"

#include <QDateTime>

#include <libical/ical.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace Calendario {

namespace {

struct LiberaComponente {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Componente = std::unique_ptr<icalcomponent, LiberaComponente>;

struct LiberaIteratore {
    void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};

constexpr int secondiAlGiorno = 24 * 60 * 60;
constexpr int annoMinimo = 1;
constexpr int annoMassimo = 9999;
// A rule that needs more steps than this to reach today (one per second for years) is refused
// rather than walked.
constexpr int passiMassimi = 2'000'000;

QString utf8(const char* testo)
{
    return testo ? QString::fromUtf8(testo) : QString();
}

// A day and, unless the event lasts all day, a time of day, in local time.
struct Momento {
    QDate data;
    std::optional<QTime> ora;
};

// Why an event is left out, without refusing the file.
struct Rifiuto {
    QString motivo;
};

QString testoMomento(const icaltimetype& t)
{
    return QString::asprintf("%04d-%02d-%02d", t.year, t.month, t.day);
}

// `t` in the local time of this machine; a floating time is already local. A day that does
// not exist or lies outside the years the store keeps is bad input.
Momento momentoLocale(icaltimetype t, const QString& evento, const char* proprietà)
{
    const auto fuori = [&](const QString& motivo) {
        throw ErroreCalendario(
            QStringLiteral("%1: %2 %3 %4.")
                .arg(evento, QString::fromLatin1(proprietà), testoMomento(t), motivo));
    };
    if (t.year < annoMinimo || t.year > annoMassimo)
        fuori(QStringLiteral("è fuori dagli anni che il database tiene (1–9999)"));
    if (!QDate(t.year, t.month, t.day).isValid())
        fuori(QStringLiteral("non è un giorno del calendario"));
    if (t.is_date)
        return { QDate(t.year, t.month, t.day), std::nullopt };
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60)
        fuori(QStringLiteral("ha un'ora che non esiste"));
    if (!t.zone)
        return { QDate(t.year, t.month, t.day), QTime(t.hour, t.minute) };
    const auto secondi
        = static_cast<qint64>(icaltime_as_timet_with_zone(t, const_cast<icaltimezone*>(t.zone)));
    const QDateTime locale = QDateTime::fromSecsSinceEpoch(secondi).toLocalTime();
    if (locale.date().year() < annoMinimo || locale.date().year() > annoMassimo)
        fuori(QStringLiteral("è fuori dagli anni che il database tiene (1–9999)"));
    return { locale.date(), QTime(locale.time().hour(), locale.time().minute()) };
}

// The property's time with its zone: the file's own VTIMEZONE, else the zone of that name that
// the system knows. A zone that neither knows refuses the event.
std::optional<icaltimetype> tempoConZona(icalproperty* p, icalcomponent* evento, Rifiuto& rifiuto)
{
    icaltimetype t = icalproperty_get_datetime_with_component(p, evento);
    icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    if (tzid && !t.zone && !t.is_date) {
        const char* nome = icalparameter_get_tzid(tzid);
        icaltimezone* zona = nome ? icaltimezone_get_builtin_timezone(nome) : nullptr;
        if (!zona) {
            rifiuto.motivo = QStringLiteral("il fuso orario «%1» non è nel file né nel sistema")
                                 .arg(utf8(nome));
            return std::nullopt;
        }
        t.zone = zona;
    }
    return t;
}

// The first error that libical noted while it read `c` or a component inside it. An alarm is
// only where the advance notice comes from: one that libical cannot read (calcurse writes
// "TRIGGER:-P300S") is left out, and said in `avvisi`.
std::optional<QString> erroreDiLettura(icalcomponent* c, const QString& nome, QStringList& avvisi)
{
    const bool allarme = icalcomponent_isa(c) == ICAL_VALARM_COMPONENT;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
        const QString errore = utf8(icalproperty_get_xlicerror(p));
        if (!allarme)
            return errore;
        avvisi.append(QStringLiteral("%1: un promemoria (VALARM) non si legge e non conta per "
                                     "l'anticipo: %2.")
                          .arg(nome, errore));
    }
    for (icalcomponent* figlio = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); figlio;
         figlio = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT)) {
        if (auto errore = erroreDiLettura(figlio, nome, avvisi))
            return errore;
    }
    return std::nullopt;
}

QString descrizioneDa(const QString& sommario, const QString& descrizione)
{
    if (descrizione.isEmpty())
        return sommario;
    if (sommario.isEmpty() || primaRiga(descrizione) == sommario)
        return descrizione;
    return sommario + u'\n' + descrizione;
}

// The first alarm with a trigger relative to the event, in whole days before its start (a part
// of a day counts as a day), within what the window allows. A trigger related to the end is
// moved back by the event's length.
int anticipoDa(icalcomponent* evento)
{
    for (icalcomponent* allarme = icalcomponent_get_first_component(evento, ICAL_VALARM_COMPONENT);
         allarme; allarme = icalcomponent_get_next_component(evento, ICAL_VALARM_COMPONENT)) {
        icalproperty* p = icalcomponent_get_first_property(allarme, ICAL_TRIGGER_PROPERTY);
        if (!p)
            continue;
        const icaltriggertype innesco = icalproperty_get_trigger(p);
        if (!icaltime_is_null_time(innesco.time))
            continue;
        qint64 prima = -static_cast<qint64>(icaldurationtype_as_int(innesco.duration));
        icalparameter* rispetto = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
        if (rispetto && icalparameter_get_related(rispetto) == ICAL_RELATED_END)
            prima -= icaldurationtype_as_int(icalcomponent_get_duration(evento));
        const qint64 giorni = prima <= 0 ? 0 : (prima + secondiAlGiorno - 1) / secondiAlGiorno;
        return static_cast<int>(std::clamp<qint64>(giorni, 1, anticipoMassimo));
    }
    return anticipoPredefinito;
}

// The first occurrence of the event's RRULE on or after `oggi`, without the EXDATEs, in the zone
// of its start.
std::optional<icaltimetype> prossimaOccorrenza(icalcomponent* evento, icalproperty* regola,
    const icaltimetype& inizio, const QString& nome, const QDate& oggi, Rifiuto& rifiuto)
{
    const icalrecurrencetype r = icalproperty_get_rrule(regola);
    QList<icaltimetype> escluse;
    for (icalproperty* p = icalcomponent_get_first_property(evento, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(evento, ICAL_EXDATE_PROPERTY)) {
        if (auto t = tempoConZona(p, evento, rifiuto))
            escluse.append(*t);
        else
            return std::nullopt;
    }
    const std::unique_ptr<icalrecur_iterator, LiberaIteratore> iteratore(
        icalrecur_iterator_new(r, inizio));
    if (!iteratore) {
        rifiuto.motivo = QStringLiteral("libical non segue la sua regola di ricorrenza");
        return std::nullopt;
    }
    // Straight to the days before today, unless the rule counts its occurrences from the start.
    if (r.count == 0) {
        icaltimetype da = inizio;
        const QDate giorno = oggi.addDays(-2);
        if (giorno.isValid() && giorno.year() >= annoMinimo) {
            da.year = giorno.year();
            da.month = giorno.month();
            da.day = giorno.day();
            if (icaltime_compare(da, inizio) > 0)
                icalrecur_iterator_set_start(iteratore.get(), da);
        }
    }
    int passo = 0;
    for (; passo < passiMassimi; ++passo) {
        icaltimetype o = icalrecur_iterator_next(iteratore.get());
        if (icaltime_is_null_time(o)) {
            rifiuto.motivo = QStringLiteral(
                "è ricorrente, ma la sua ultima occorrenza viene prima di oggi (%1)")
                                 .arg(Base::testoVisibile(oggi));
            return std::nullopt;
        }
        if (!o.zone)
            o.zone = inizio.zone;
        const bool esclusa = std::any_of(escluse.cbegin(), escluse.cend(),
            [&](const icaltimetype& e) { return icaltime_compare(e, o) == 0; });
        if (esclusa)
            continue;
        if (o.year > annoMassimo)
            break;
        if (momentoLocale(o, nome, "RRULE").data >= oggi)
            return o;
    }
    rifiuto.motivo = passo == passiMassimi
        ? QStringLiteral("è ricorrente, ma la sua regola passa per più di %1 occorrenze prima di "
                         "oggi (%2): troppe da seguire")
              .arg(passiMassimi)
              .arg(Base::testoVisibile(oggi))
        : QStringLiteral("è ricorrente, ma la sua regola non dà un'occorrenza da oggi (%1) in poi")
              .arg(Base::testoVisibile(oggi));
    return std::nullopt;
}

// The instant of `t` in seconds; a floating time counts as UTC, so that two floating times still
// differ by their distance.
qint64 secondiDa(const icaltimetype& t)
{
    return static_cast<qint64>(icaltime_as_timet_with_zone(t, const_cast<icaltimezone*>(t.zone)));
}

QString nomeEvento(const ComponenteIcs* posto, icalcomponent* c)
{
    QString nome = posto ? QStringLiteral("L'evento alla riga %1").arg(posto->riga)
                         : QStringLiteral("Un evento");
    const QString sommario = utf8(icalcomponent_get_summary(c));
    if (!sommario.isEmpty())
        nome += QStringLiteral(" («%1»)").arg(sommario.left(80));
    else if (const char* uid = icalcomponent_get_uid(c))
        nome += QStringLiteral(" (UID %1)").arg(utf8(uid).left(80));
    return nome;
}

// One VEVENT as an appointment; nullopt, with the reason, when it cannot become one.
std::optional<Evento> leggiEvento(
    icalcomponent* c, const QString& nome, const QDate& oggi, Rifiuto& rifiuto)
{
    icalproperty* pInizio = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    if (!pInizio)
        throw ErroreCalendario(nome
            + QStringLiteral(" non ha DTSTART: senza una data non è un "
                             "appuntamento."));
    const auto inizio = tempoConZona(pInizio, c, rifiuto);
    if (!inizio)
        return std::nullopt;
    Momento da = momentoLocale(*inizio, nome, "DTSTART");

    std::optional<Momento> a;
    std::optional<icaldurationtype> durata;
    if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
        const auto fine = tempoConZona(p, c, rifiuto);
        if (!fine)
            return std::nullopt;
        a = momentoLocale(*fine, nome, "DTEND");
        // An event longer than libical's durations (68 years) repeats its first end as it is.
        const qint64 lunghezza = secondiDa(*fine) - secondiDa(*inizio);
        if (lunghezza >= 0 && lunghezza <= std::numeric_limits<int>::max())
            durata = icaldurationtype_from_int(static_cast<int>(lunghezza));
    } else if (icalproperty* d = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
        durata = icalproperty_get_duration(d);
        a = momentoLocale(icaltime_add(*inizio, *durata), nome, "DURATION");
    }

    Evento e;
    e.nome = nome;
    if (icalproperty* regola = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)) {
        const auto prossima = prossimaOccorrenza(c, regola, *inizio, nome, oggi, rifiuto);
        if (!prossima)
            return std::nullopt;
        da = momentoLocale(*prossima, nome, "RRULE");
        // Each occurrence lasts as long as the first: its end is taken from its own start, since
        // a zone's offset from here may differ between the first occurrence and this one.
        if (durata)
            a = momentoLocale(icaltime_add(*prossima, *durata), nome, "DTEND");
        e.ricorrente = true;
    }
    e.data = da.data;
    if (da.ora) {
        e.inizio = testoOra(*da.ora);
        if (a && a->ora)
            e.fine = testoOra(*a->ora);
    }
    e.descrizione
        = descrizioneDa(utf8(icalcomponent_get_summary(c)), utf8(icalcomponent_get_description(c)));
    e.anticipo = anticipoDa(c);
    return e;
}

} // namespace

QString primaRiga(const QString& testo)
{
    QString riga = testo.section(u'\n', 0, 0);
    if (riga.endsWith(u'\r'))
        riga.chop(1);
    return riga;
}

QString testoOra(const QTime& ora)
{
    return ora.toString(QStringLiteral("HH:mm"));
}

Lettura leggiCalendario(const QByteArray& dati, const QDate& oggi)
{
    const TestoIcs testo = controllaTesto(dati);
    icalerror_set_errors_are_fatal(0);
    Componente radice(icalparser_parse_string(testo.testo.constData()));
    if (!radice)
        throw ErroreCalendario(QStringLiteral("libical non riconosce un calendario nel file."));
    QList<icalcomponent*> calendari;
    if (icalcomponent_isa(radice.get()) == ICAL_VCALENDAR_COMPONENT) {
        calendari.append(radice.get());
    } else {
        for (icalcomponent* c = icalcomponent_get_first_component(radice.get(), ICAL_ANY_COMPONENT);
             c; c = icalcomponent_get_next_component(radice.get(), ICAL_ANY_COMPONENT))
            calendari.append(c);
    }

    Lettura esito;
    qsizetype indice = 0;
    for (icalcomponent* calendario : calendari) {
        for (icalproperty* p
             = icalcomponent_get_first_property(calendario, ICAL_XLICERROR_PROPERTY);
             p; p = icalcomponent_get_next_property(calendario, ICAL_XLICERROR_PROPERTY))
            throw ErroreCalendario(QStringLiteral("Il calendario non si legge: %1.")
                                       .arg(utf8(icalproperty_get_xlicerror(p))));
        for (icalcomponent* c = icalcomponent_get_first_component(calendario, ICAL_ANY_COMPONENT);
             c; c = icalcomponent_get_next_component(calendario, ICAL_ANY_COMPONENT)) {
            const ComponenteIcs* posto
                = indice < testo.componenti.size() ? &testo.componenti[indice] : nullptr;
            ++indice;
            const QString nome = nomeEvento(posto, c);
            if (const auto errore = erroreDiLettura(c, nome, esito.avvisi))
                throw ErroreCalendario(QStringLiteral("%1 non si legge: %2.").arg(nome, *errore));
            const icalcomponent_kind tipo = icalcomponent_isa(c);
            if (tipo == ICAL_VTIMEZONE_COMPONENT)
                continue;
            if (tipo != ICAL_VEVENT_COMPONENT) {
                esito.rifiutati.append(QStringLiteral("%1: è un %2, non un evento.")
                                           .arg(nome, utf8(icalcomponent_kind_to_string(tipo))));
                continue;
            }
            Rifiuto rifiuto;
            if (auto evento = leggiEvento(c, nome, oggi, rifiuto))
                esito.eventi.append(*evento);
            else
                esito.rifiutati.append(QStringLiteral("%1: %2.").arg(nome, rifiuto.motivo));
        }
    }

    return esito;
}

} // namespace Calendario
