#include "calendario/lettura_ics.h"

#include "base/testo_data.h"
#include "calendario/estensioni_vildaro.h"
#include "inputchecks/verifiche_immissione.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <libical/ical.h>

#include <algorithm>
#include <cstring>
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
using Iteratore = std::unique_ptr<icalrecur_iterator, LiberaIteratore>;

constexpr qint64 secondiAlGiorno = 24 * 60 * 60;
constexpr int annoMinimo = 1;
constexpr int annoMassimo = 9999;
// A rule that needs more steps than this to reach today (one per second for years) is refused
// rather than walked.
constexpr int passiMassimi = 2'000'000;

QString utf8(const char* testo)
{
    return testo ? QString::fromUtf8(testo) : QString();
}

// The text without the blanks and blank lines at its end, which other calendars leave there.
QString senzaSpaziInFondo(QString testo)
{
    qsizetype fine = testo.size();
    while (fine > 0 && testo.at(fine - 1).isSpace())
        --fine;
    testo.truncate(fine);
    return testo;
}

// libical's reading of a text, line by line. Its own reader of a string looks for the end of
// the line again for every 80 bytes it hands on, which makes one long line cost the square of
// its length; this one finds each end once.
struct Righe {
    const char* posizione;
    const char* fine;
    const char* fineRiga;
};

char* rigaSuccessiva(char* uscita, size_t spazio, void* dati)
{
    auto* r = static_cast<Righe*>(dati);
    if (r->posizione == r->fine || spazio < 2)
        return nullptr;
    if (r->fineRiga < r->posizione) {
        const void* a
            = std::memchr(r->posizione, '\n', static_cast<size_t>(r->fine - r->posizione));
        r->fineRiga = a ? static_cast<const char*>(a) : r->fine - 1;
    }
    const auto quanti = std::min(static_cast<size_t>(r->fineRiga + 1 - r->posizione), spazio - 1);
    std::memcpy(uscita, r->posizione, quanti);
    uscita[quanti] = '\0';
    r->posizione += quanti;
    return uscita;
}

Componente leggiConLibical(const QByteArray& testo)
{
    Righe righe { testo.constData(), testo.constData() + testo.size(), nullptr };
    righe.fineRiga = righe.posizione - 1;
    icalparser* lettore = icalparser_new();
    icalparser_set_gen_data(lettore, &righe);
    const icalerrorstate stato = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    Componente radice(icalparser_parse(lettore, rigaSuccessiva));
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, stato);
    icalparser_free(lettore);
    return radice;
}

// A day and, unless the event lasts all day, a time of day, in local time.
struct Momento {
    QDate data;
    std::optional<QTime> ora;
};

// Why an event is left out, without refusing the file.
struct Rifiuto {
    QString motivo;
    bool annullato = false;
};

QString testoMomento(const icaltimetype& t)
{
    return QString::asprintf("%04d-%02d-%02d", t.year, t.month, t.day);
}

// The fields of `t` read as a time in UTC, in seconds.
qint64 secondiDeiCampi(const icaltimetype& t)
{
    const QDate giorno(t.year, t.month, t.day);
    const qint64 giorni = QDate(1970, 1, 1).daysTo(giorno);
    return giorni * secondiAlGiorno + (t.is_date ? 0 : t.hour * 3600 + t.minute * 60 + t.second);
}

icaltimetype campiUtc(qint64 secondi)
{
    const QDateTime d = QDateTime::fromSecsSinceEpoch(secondi, Qt::UTC);
    icaltimetype t = icaltime_null_time();
    t.year = d.date().year();
    t.month = d.date().month();
    t.day = d.date().day();
    t.hour = d.time().hour();
    t.minute = d.time().minute();
    t.second = d.time().second();
    t.zone = icaltimezone_get_utc_timezone();
    return t;
}

int scostamento(icaltimezone* zona, qint64 secondiUtc)
{
    icaltimetype t = campiUtc(secondiUtc);
    return icaltimezone_get_utc_offset_of_utc_time(zona, &t, nullptr);
}

// The instant of a time in a zone, in seconds. A time that the zone skips (the hour the clocks
// go forward) is read with the offset before the change, so 02:30 there is 03:30; a time that
// comes twice (the hour they go back) is the first of the two. libical takes the offset after
// the change in both cases. A floating time counts as UTC, so that two floating times still
// differ by their distance.
qint64 istante(const icaltimetype& t)
{
    const qint64 campi = secondiDeiCampi(t);
    auto* zona = const_cast<icaltimezone*>(t.zone);
    if (!zona || t.is_date || zona == icaltimezone_get_utc_timezone())
        return campi;
    // Zones change their offset at most twice a year, so a day away lies on either side.
    const int prima = scostamento(zona, campi - secondiAlGiorno);
    const int dopo = scostamento(zona, campi + secondiAlGiorno);
    const qint64 conPrima = campi - prima;
    const qint64 conDopo = campi - dopo;
    const bool primaVale = scostamento(zona, conPrima) == prima;
    const bool dopoVale = scostamento(zona, conDopo) == dopo;
    if (primaVale && dopoVale)
        return std::min(conPrima, conDopo);
    if (dopoVale)
        return conDopo;
    return conPrima;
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
    const QDateTime locale = QDateTime::fromSecsSinceEpoch(istante(t)).toLocalTime();
    if (locale.date().year() < annoMinimo || locale.date().year() > annoMassimo)
        fuori(QStringLiteral("è fuori dagli anni che il database tiene (1–9999)"));
    return { locale.date(), QTime(locale.time().hour(), locale.time().minute()) };
}

// The instant of a local moment on this machine, in seconds.
qint64 istanteLocale(const Momento& m)
{
    return QDateTime(m.data, m.ora.value_or(QTime(0, 0))).toSecsSinceEpoch();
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

// The property an error of libical's reading names ("… in DTEND property …").
QString proprietàDellErrore(const QString& errore)
{
    static const QRegularExpression nome(
        QStringLiteral("\\b(?:in|for) ([A-Za-z][A-Za-z0-9-]*) property"));
    const QRegularExpressionMatch m = nome.match(errore);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

// What libical noted while it read an event. An unreadable DTSTART leaves no appointment, and
// refuses the file; an unreadable rule or exception leaves no day to take, and refuses the event
// (`rifiuto`). Anything else was left out of an event that comes in all the same, and is said in
// `avvisi`: an alarm is only where the advance notice comes from.
void erroriDiLettura(
    icalcomponent* c, const QString& nome, QStringList& avvisi, Rifiuto& rifiuto, int profondità)
{
    const bool allarme = icalcomponent_isa(c) == ICAL_VALARM_COMPONENT;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
        const QString errore = utf8(icalproperty_get_xlicerror(p));
        const QString proprietà = proprietàDellErrore(errore);
        if (allarme) {
            avvisi.append(QStringLiteral("%1: un promemoria (VALARM) non si legge e non conta per "
                                         "l'anticipo: %2.")
                              .arg(nome, errore));
        } else if (profondità == 0 && proprietà == QLatin1String("DTSTART")) {
            throw ErroreCalendario(QStringLiteral("%1 non si legge: %2.").arg(nome, errore));
        } else if (profondità == 0
            && (proprietà == QLatin1String("RRULE") || proprietà == QLatin1String("EXDATE")
                || proprietà == QLatin1String("RDATE")
                || proprietà == QLatin1String("RECURRENCE-ID"))) {
            if (rifiuto.motivo.isEmpty())
                rifiuto.motivo
                    = QStringLiteral("non si sa in quali giorni ricorre: %1").arg(errore);
        } else {
            avvisi.append(QStringLiteral("%1: una parte non si legge ed è lasciata fuori: %2.")
                              .arg(nome, errore));
        }
    }
    // The nesting is bounded before libical reads the file (righe_ics).
    for (icalcomponent* figlio = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); figlio;
         figlio = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        erroriDiLettura(figlio, nome, avvisi, rifiuto, profondità + 1);
}

QString descrizioneDa(const QString& sommario, const QString& descrizione)
{
    if (descrizione.isEmpty())
        return sommario;
    if (sommario.isEmpty() || primaRiga(descrizione) == sommario)
        return descrizione;
    return sommario + u'\n' + descrizione;
}

// A day as the summary writes it: without the year when it is the year of `riferimento`.
QString giornoBreve(const QDate& giorno, const QDate& riferimento)
{
    return giorno.year() == riferimento.year() ? giorno.toString(QStringLiteral("dd/MM"))
                                               : Base::testoVisibile(giorno);
}

struct Forma {
    // From DTEND or DURATION, when there is one that does not go back in time.
    std::optional<qint64> lunghezza;
};

// How long an event lasts, in seconds. An end before its start is said and left out.
Forma formaDi(icalcomponent* c, const icaltimetype& inizio, const QString& nome,
    QStringList& avvisi, Rifiuto& rifiuto)
{
    Forma f;
    if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
        const auto fine = tempoConZona(p, c, rifiuto);
        if (!fine)
            return f;
        momentoLocale(*fine, nome, "DTEND");
        const qint64 lunghezza = istante(*fine) - istante(inizio);
        if (lunghezza < 0)
            avvisi.append(QStringLiteral("%1: DTEND (%2) viene prima di DTSTART (%3): preso "
                                         "senza la fine.")
                              .arg(nome, utf8(icaltime_as_ical_string(*fine)),
                                  utf8(icaltime_as_ical_string(inizio))));
        else
            f.lunghezza = lunghezza;
    } else if (icalproperty* d = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype durata = icalproperty_get_duration(d);
        if (durata.is_neg)
            avvisi.append(QStringLiteral("%1: DURATION (%2) è negativa: preso senza la fine.")
                              .arg(nome, utf8(icaldurationtype_as_ical_string(durata))));
        else
            f.lunghezza = icaldurationtype_as_int(durata);
    }
    return f;
}

// The advance notice of an occurrence that starts at `inizio` (local time) and lasts
// `lunghezza`: from the first alarm with a trigger, in whole days before the start (a part of a
// day counts as a day), within what the window allows. A trigger related to the end is moved
// back by the event's length; one at a date and time counts from the event's own start
// `inizioProprio` (an absolute alarm rings once).
int anticipoDa(icalcomponent* evento, const Momento& inizioProprio, const Forma& forma)
{
    for (icalcomponent* allarme = icalcomponent_get_first_component(evento, ICAL_VALARM_COMPONENT);
         allarme; allarme = icalcomponent_get_next_component(evento, ICAL_VALARM_COMPONENT)) {
        icalproperty* p = icalcomponent_get_first_property(allarme, ICAL_TRIGGER_PROPERTY);
        if (!p)
            continue;
        // Apple's calendars write an alarm that does nothing (ACTION:NONE, RFC 9074) at a
        // date long past.
        icalproperty* azione = icalcomponent_get_first_property(allarme, ICAL_ACTION_PROPERTY);
        const char* testoAzione = azione ? icalproperty_get_value_as_string(azione) : nullptr;
        if (testoAzione && qstricmp(testoAzione, "NONE") == 0)
            continue;
        const icaltriggertype innesco = icalproperty_get_trigger(p);
        qint64 prima = 0;
        if (!icaltime_is_null_time(innesco.time)) {
            const icaltimetype t = innesco.time;
            if (!QDate(t.year, t.month, t.day).isValid())
                continue;
            const qint64 quando = t.zone
                ? istante(t)
                : istanteLocale({ QDate(t.year, t.month, t.day), QTime(t.hour, t.minute) });
            prima = istanteLocale(inizioProprio) - quando;
        } else {
            prima = -static_cast<qint64>(icaldurationtype_as_int(innesco.duration));
            icalparameter* rispetto = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
            if (rispetto && icalparameter_get_related(rispetto) == ICAL_RELATED_END)
                prima -= forma.lunghezza.value_or(0);
        }
        const qint64 giorni = prima <= 0 ? 0 : (prima + secondiAlGiorno - 1) / secondiAlGiorno;
        return static_cast<int>(std::clamp<qint64>(giorni, 1, anticipoMassimo));
    }
    return anticipoPredefinito;
}

// How an occurrence is found again among the exceptions: its instant, or its day when it lasts
// all day, in the zone of its start.
struct Chiave {
    bool giorno = false;
    qint64 valore = 0;
    bool operator==(const Chiave&) const = default;
};

size_t qHash(const Chiave& c, size_t seme = 0)
{
    return ::qHash(c.valore, seme) ^ (c.giorno ? 1 : 0);
}

Chiave chiaveDiGiorno(const icaltimetype& t)
{
    return { true, QDate(1970, 1, 1).daysTo(QDate(t.year, t.month, t.day)) };
}

Chiave chiaveDiIstante(const icaltimetype& t)
{
    return t.is_date ? chiaveDiGiorno(t) : Chiave { false, istante(t) };
}

// The occurrences of a master event that are not its own: a day left out (EXDATE, or a date
// EXDATE in a timed series) and the occurrences another component of the same UID replaces
// (RECURRENCE-ID), moved or cancelled.
struct Eccezioni {
    QSet<Chiave> escluse;
    QHash<Chiave, icalcomponent*> sostituite;
};

bool esclusa(const Eccezioni& e, const icaltimetype& o)
{
    return e.escluse.contains(chiaveDiIstante(o)) || e.escluse.contains(chiaveDiGiorno(o));
}

icalcomponent* sostituta(const Eccezioni& e, const icaltimetype& o)
{
    if (icalcomponent* c = e.sostituite.value(chiaveDiIstante(o)))
        return c;
    return e.sostituite.value(chiaveDiGiorno(o));
}

bool annullato(icalcomponent* c)
{
    return icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED;
}

// The first occurrence of the event's RRULE on or after `oggi` that is neither excluded nor
// replaced, in the zone of its start. `annullate` gets the cancelled ones passed over.
std::optional<icaltimetype> prossimaOccorrenza(icalproperty* regola, const icaltimetype& inizio,
    const Eccezioni& eccezioni, const QString& nome, const QDate& oggi, Rifiuto& rifiuto,
    QList<QDate>& annullate)
{
    const icalrecurrencetype r = icalproperty_get_rrule(regola);
    const Iteratore iteratore(icalrecur_iterator_new(r, inizio));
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
        if (o.year > annoMassimo)
            break;
        if (esclusa(eccezioni, o))
            continue;
        const QDate giorno = momentoLocale(o, nome, "RRULE").data;
        if (icalcomponent* altra = sostituta(eccezioni, o)) {
            if (annullato(altra) && giorno >= oggi)
                annullate.append(giorno);
            continue;
        }
        if (giorno >= oggi)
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

// How the messages name a component of the calendar: by its kind, line and summary (or UID).
QString nomeComponente(const ComponenteIcs* posto, icalcomponent* c)
{
    QString nome;
    switch (icalcomponent_isa(c)) {
    case ICAL_VEVENT_COMPONENT:
        nome = QStringLiteral("L'evento");
        break;
    case ICAL_VTODO_COMPONENT:
        nome = QStringLiteral("L'attività (VTODO)");
        break;
    case ICAL_VJOURNAL_COMPONENT:
        nome = QStringLiteral("La nota di diario (VJOURNAL)");
        break;
    case ICAL_VFREEBUSY_COMPONENT:
        nome = QStringLiteral("L'elenco di tempi occupati (VFREEBUSY)");
        break;
    case ICAL_VTIMEZONE_COMPONENT:
        nome = QStringLiteral("Il fuso orario (VTIMEZONE)");
        break;
    default:
        nome = QStringLiteral("Il componente %1")
                   .arg(utf8(icalcomponent_kind_to_string(icalcomponent_isa(c))));
    }
    nome += posto ? QStringLiteral(" alla riga %1").arg(posto->riga) : QString();
    const QString sommario = utf8(icalcomponent_get_summary(c));
    if (!sommario.isEmpty())
        nome += QStringLiteral(" («%1»)").arg(sommario.left(80));
    else if (const char* uid = icalcomponent_get_uid(c))
        nome += QStringLiteral(" (UID %1)").arg(utf8(uid).left(80));
    return nome;
}

// The appointment of one occurrence: `c` the component that describes it (the event, or the
// one that replaces this occurrence), starting at `da` and lasting as `forma` says.
Evento comeAppuntamento(icalcomponent* c, const QString& nome, const icaltimetype& da,
    const Momento& inizioProprio, const Forma& forma)
{
    Evento e;
    e.nome = nome;
    const Momento inizio = momentoLocale(da, nome, "DTSTART");
    e.data = inizio.data;
    e.ultimoGiorno = inizio.data;
    QString fino;
    if (inizio.ora) {
        e.inizio = testoOra(*inizio.ora);
        if (forma.lunghezza) {
            // A floating time is the same time of day wherever it is read: its end is counted
            // on its fields.
            const QDateTime fine = da.zone
                ? QDateTime::fromSecsSinceEpoch(istante(da) + *forma.lunghezza)
                : QDateTime::fromSecsSinceEpoch(secondiDeiCampi(da) + *forma.lunghezza, Qt::UTC);
            const QDate giornoFine = fine.date();
            const QTime oraFine(fine.time().hour(), fine.time().minute());
            // An end later that day, or in the night after it, is the window's end time; an end
            // as late as the start or later, on another day, is a span.
            if (giornoFine == inizio.data && oraFine != *inizio.ora) {
                e.fine = testoOra(oraFine);
            } else if (giornoFine == inizio.data.addDays(1) && oraFine < *inizio.ora) {
                e.fine = testoOra(oraFine);
            } else if (giornoFine > inizio.data) {
                if (oraFine == QTime(0, 0)) {
                    e.ultimoGiorno = giornoFine.addDays(-1);
                    fino = QStringLiteral("fino al %1").arg(giornoBreve(e.ultimoGiorno, e.data));
                } else {
                    e.ultimoGiorno = giornoFine;
                    fino = QStringLiteral("fino al %1 alle %2")
                               .arg(giornoBreve(giornoFine, e.data), testoOra(oraFine));
                }
            }
        }
    } else if (forma.lunghezza && *forma.lunghezza > secondiAlGiorno) {
        // An all-day event ends before the day of its DTEND.
        const qint64 giorni = (*forma.lunghezza + secondiAlGiorno - 1) / secondiAlGiorno;
        e.ultimoGiorno = inizio.data.addDays(giorni - 1);
        fino = QStringLiteral("fino al %1").arg(giornoBreve(e.ultimoGiorno, e.data));
    }

    const QString sommario = senzaSpaziInFondo(utf8(icalcomponent_get_summary(c)));
    QString testo
        = descrizioneDa(sommario, senzaSpaziInFondo(utf8(icalcomponent_get_description(c))));
    if (!fino.isEmpty()) {
        const qsizetype a = testo.indexOf(u'\n');
        const QString prima = a < 0 ? testo : testo.left(a);
        const QString parentesi = QStringLiteral("(%1)").arg(fino);
        testo.insert(a < 0 ? testo.size() : a,
            senzaSpaziInFondo(prima).isEmpty() ? parentesi : u' ' + parentesi);
    }
    const QString luogo = utf8(icalcomponent_get_location(c)).trimmed();
    if (!luogo.isEmpty())
        testo += (testo.isEmpty() ? QString() : QStringLiteral("\n")) + QStringLiteral("Luogo: ")
            + luogo;
    e.descrizione = senzaSpaziInFondo(testo);
    e.anticipo = anticipoDa(c, inizioProprio, forma);
    e.inizioProprio = proprietà(c, proprietàOraInizio);
    e.fineProprio = proprietà(c, proprietàOraFine);
    return e;
}

// The tool's own task for a row without a date (its UID is the export's): its text, its notice
// and its times, as the export wrote them. Another program's task is no appointment.
std::optional<Evento> leggiAttivitàPropria(icalcomponent* c, const QString& nome)
{
    if (!utf8(icalcomponent_get_uid(c)).startsWith(QLatin1StringView(prefissoUid))
        || icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY)
        || icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY))
        return std::nullopt;
    Evento e;
    e.nome = nome;
    e.descrizione = descrizioneDa(senzaSpaziInFondo(utf8(icalcomponent_get_summary(c))),
        senzaSpaziInFondo(utf8(icalcomponent_get_description(c))));
    const auto anticipo = proprietà(c, proprietàAnticipo);
    bool numero = false;
    const int giorni = anticipo ? anticipo->toInt(&numero) : 0;
    e.anticipo = numero ? std::clamp(giorni, 0, 366) : anticipoPredefinito;
    e.senzaAnticipo = !numero;
    e.inizioProprio = proprietà(c, proprietàOraInizio);
    e.fineProprio = proprietà(c, proprietàOraFine);
    return e;
}

struct Letto {
    std::optional<Evento> evento;
    QList<QDate> annullate;
};

// The start of a component, with its zone, and how long it lasts.
struct Inizio {
    icaltimetype tempo;
    Momento locale;
    Forma forma;
};

std::optional<Inizio> inizioDi(
    icalcomponent* c, const QString& nome, QStringList& avvisi, Rifiuto& rifiuto)
{
    icalproperty* p = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    if (!p)
        throw ErroreCalendario(nome
            + QStringLiteral(" non ha DTSTART: senza una data non è un "
                             "appuntamento."));
    const auto t = tempoConZona(p, c, rifiuto);
    if (!t)
        return std::nullopt;
    Inizio i { *t, momentoLocale(*t, nome, "DTSTART"), {} };
    i.forma = formaDi(c, *t, nome, avvisi, rifiuto);
    if (!rifiuto.motivo.isEmpty())
        return std::nullopt;
    return i;
}

// One VEVENT as an appointment, with the components of its UID that replace some of its
// occurrences; no appointment, with the reason, when it cannot become one.
Letto leggiEvento(icalcomponent* c, const QList<icalcomponent*>& sostitute, const QString& nome,
    const QDate& oggi, QStringList& avvisi, Rifiuto& rifiuto)
{
    Letto letto;
    if (annullato(c)) {
        rifiuto.annullato = true;
        return letto;
    }
    const auto inizio = inizioDi(c, nome, avvisi, rifiuto);
    if (!inizio)
        return letto;
    icalproperty* regola = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
    if (!regola) {
        letto.evento = comeAppuntamento(c, nome, inizio->tempo, inizio->locale, inizio->forma);
        return letto;
    }

    Eccezioni eccezioni;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
        const auto t = tempoConZona(p, c, rifiuto);
        if (!t)
            return letto;
        eccezioni.escluse.insert(chiaveDiIstante(*t));
    }
    // A replacing occurrence that has moved on or after today competes with the rule's own.
    icalcomponent* spostata = nullptr;
    std::optional<Inizio> inizioSpostata;
    icaltimetype giornoSpostata = icaltime_null_time();
    for (icalcomponent* s : sostitute) {
        icalproperty* p = icalcomponent_get_first_property(s, ICAL_RECURRENCEID_PROPERTY);
        const auto quale = tempoConZona(p, s, rifiuto);
        if (!quale)
            return letto;
        eccezioni.sostituite.insert(chiaveDiIstante(*quale), s);
        if (annullato(s))
            continue;
        const QString suoNome = nome
            + QStringLiteral(", l'occorrenza del %1")
                  .arg(Base::testoVisibile(momentoLocale(*quale, nome, "RECURRENCE-ID").data));
        auto suo = inizioDi(s, suoNome, avvisi, rifiuto);
        if (!suo)
            return letto;
        if (suo->locale.data < oggi)
            continue;
        if (!inizioSpostata || istanteLocale(suo->locale) < istanteLocale(inizioSpostata->locale)) {
            spostata = s;
            inizioSpostata = suo;
            giornoSpostata = *quale;
        }
    }

    const auto prossima = prossimaOccorrenza(
        regola, inizio->tempo, eccezioni, nome, oggi, rifiuto, letto.annullate);
    const bool vinceSpostata = inizioSpostata
        && (!prossima
            || istanteLocale(inizioSpostata->locale)
                < istanteLocale(momentoLocale(*prossima, nome, "RRULE")));
    if (!prossima && !vinceSpostata)
        return letto;
    rifiuto.motivo.clear();
    Evento e;
    if (vinceSpostata) {
        e = comeAppuntamento(
            spostata, nome, inizioSpostata->tempo, inizioSpostata->locale, inizioSpostata->forma);
        e.dataDellaRegola = momentoLocale(giornoSpostata, nome, "RECURRENCE-ID").data;
    } else {
        e = comeAppuntamento(c, nome, *prossima, inizio->locale, inizio->forma);
        e.dataDellaRegola = e.data;
        e.ripetizione = ripetizioneDa(c, sostitute, regola, inizio->tempo, *prossima);
    }
    e.ricorrente = true;
    e.regola = utf8(icalproperty_get_value_as_string(regola));
    letto.annullate.removeIf([&](const QDate& d) { return d >= e.data; });
    letto.evento = e;
    return letto;
}

} // namespace

std::optional<QDate> prossimaDataDellaRegola(
    const QString& regola, const QDate& primo, const QDate& da)
{
    if (!primo.isValid() || !da.isValid())
        return std::nullopt;
    icalerror_set_errors_are_fatal(0);
    const QByteArray testo = regola.toUtf8();
    const icalrecurrencetype r = icalrecurrencetype_from_string(testo.constData());
    if (r.freq == ICAL_NO_RECURRENCE)
        return std::nullopt;
    // Not icaltime_null_date(): its hours of -1 would take the walk a day back.
    icaltimetype inizio = icaltime_null_time();
    inizio.is_date = 1;
    inizio.year = primo.year();
    inizio.month = primo.month();
    inizio.day = primo.day();
    const Iteratore iteratore(icalrecur_iterator_new(r, inizio));
    if (!iteratore)
        return std::nullopt;
    if (r.count == 0 && da > primo) {
        icaltimetype salto = inizio;
        const QDate giorno = da.addDays(-2);
        salto.year = giorno.year();
        salto.month = giorno.month();
        salto.day = giorno.day();
        if (icaltime_compare(salto, inizio) > 0)
            icalrecur_iterator_set_start(iteratore.get(), salto);
    }
    for (int passo = 0; passo < passiMassimi; ++passo) {
        const icaltimetype o = icalrecur_iterator_next(iteratore.get());
        if (icaltime_is_null_time(o) || o.year > annoMassimo)
            return std::nullopt;
        const QDate giorno(o.year, o.month, o.day);
        if (giorno >= da)
            return giorno;
    }
    return std::nullopt;
}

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
    Componente radice = leggiConLibical(testo.testo);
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
    esito.rifiutati = testo.saltati;
    struct Voce {
        icalcomponent* c;
        QString nome;
    };
    QList<Voce> voci;
    qsizetype indice = 0;
    for (icalcomponent* calendario : calendari) {
        for (icalproperty* p
             = icalcomponent_get_first_property(calendario, ICAL_XLICERROR_PROPERTY);
             p; p = icalcomponent_get_next_property(calendario, ICAL_XLICERROR_PROPERTY))
            esito.avvisi.append(
                QStringLiteral("Il calendario: una parte non si legge ed è lasciata fuori: %1.")
                    .arg(utf8(icalproperty_get_xlicerror(p))));
        for (icalcomponent* c = icalcomponent_get_first_component(calendario, ICAL_ANY_COMPONENT);
             c; c = icalcomponent_get_next_component(calendario, ICAL_ANY_COMPONENT)) {
            const ComponenteIcs* posto
                = indice < testo.componenti.size() ? &testo.componenti[indice] : nullptr;
            ++indice;
            voci.append({ c, nomeComponente(posto, c) });
        }
    }

    // The components that replace an occurrence of a recurring event (same UID, with a
    // RECURRENCE-ID) are read with it, not on their own.
    QHash<QString, QList<icalcomponent*>> sostitute;
    QSet<QString> conRegola;
    for (const Voce& v : voci) {
        if (icalcomponent_isa(v.c) != ICAL_VEVENT_COMPONENT)
            continue;
        const QString uid = utf8(icalcomponent_get_uid(v.c));
        if (icalcomponent_get_first_property(v.c, ICAL_RECURRENCEID_PROPERTY))
            sostitute[uid].append(v.c);
        else if (icalcomponent_get_first_property(v.c, ICAL_RRULE_PROPERTY))
            conRegola.insert(uid);
    }

    for (const Voce& v : voci) {
        const icalcomponent_kind tipo = icalcomponent_isa(v.c);
        if (tipo == ICAL_VTODO_COMPONENT) {
            if (auto propria = leggiAttivitàPropria(v.c, v.nome)) {
                esito.eventi.append(*propria);
                continue;
            }
        }
        if (tipo != ICAL_VEVENT_COMPONENT && tipo != ICAL_VTIMEZONE_COMPONENT) {
            esito.rifiutati.append(QStringLiteral("%1: non è un evento.").arg(v.nome));
            continue;
        }
        Rifiuto rifiuto;
        erroriDiLettura(v.c, v.nome, esito.avvisi, rifiuto, 0);
        if (tipo == ICAL_VTIMEZONE_COMPONENT)
            continue;
        const QString uid = utf8(icalcomponent_get_uid(v.c));
        const bool sostituisce
            = icalcomponent_get_first_property(v.c, ICAL_RECURRENCEID_PROPERTY) != nullptr;
        if (sostituisce && conRegola.contains(uid))
            continue;
        if (!rifiuto.motivo.isEmpty()) {
            esito.rifiutati.append(QStringLiteral("%1: %2.").arg(v.nome, rifiuto.motivo));
            continue;
        }
        const Letto letto
            = leggiEvento(v.c, sostituisce ? QList<icalcomponent*>() : sostitute.value(uid), v.nome,
                oggi, esito.avvisi, rifiuto);
        for (const QDate& giorno : letto.annullate)
            esito.annullati.append(
                QStringLiteral("%1: l'occorrenza del %2 è annullata (STATUS:CANCELLED).")
                    .arg(v.nome, Base::testoVisibile(giorno)));
        if (letto.evento)
            esito.eventi.append(*letto.evento);
        else if (rifiuto.annullato)
            esito.annullati.append(
                QStringLiteral("%1: è annullato (STATUS:CANCELLED).").arg(v.nome));
        else
            esito.rifiutati.append(QStringLiteral("%1: %2.").arg(v.nome, rifiuto.motivo));
    }

    return esito;
}

} // namespace Calendario
