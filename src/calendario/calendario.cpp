#include "calendario/calendario.h"

#include "inputchecks/input_checks.h"
#include "store/database.h"
#include "store/date_text.h"
#include "store/schema.h"
#include "version.h"

#include <QDateTime>
#include <QSet>
#include <QTime>

#include <libical/ical.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace Calendario {

namespace {

using Store::Campo::Anticipo;
using Store::Campo::Data;
using Store::Campo::Descrizione;
using Store::Campo::Differenza;
using Store::Campo::IdImpegni;
using Store::Campo::OraFine;
using Store::Campo::OraInizio;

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

// A stored time that names a time of day: one of the window's forms, and an hour and minutes
// that a clock shows (the forms alone let "-1" through).
std::optional<QTime> oraValida(const QString& testo)
{
    if (!ControllaOra(testo))
        return std::nullopt;
    const QStringView vista(testo);
    const auto ora = convertiIntero16(vista.left(2));
    const auto minuti = testo.size() == 5 ? convertiIntero16(vista.mid(3, 2)) : qint16(0);
    if (!ora || !minuti || *ora < 0 || *ora > 23 || *minuti < 0 || *minuti > 59)
        return std::nullopt;
    return QTime(*ora, *minuti);
}

QString testoOra(const QTime& ora)
{
    return ora.toString(QStringLiteral("HH:mm"));
}

// A time compared as the time it names, so that "09" and "09:00" are the same appointment.
QString chiaveOra(const QString& testo)
{
    const auto ora = oraValida(testo);
    return ora ? testoOra(*ora) : testo;
}

QString chiave(const QDate& data, const QString& inizio, const QString& fine, const QString& testo)
{
    return QStringList { Store::testoIso(data), chiaveOra(inizio), chiaveOra(fine), testo }.join(
        QChar(0x1F));
}

QString primaRiga(const QString& testo)
{
    QString riga = testo.section(u'\n', 0, 0);
    if (riga.endsWith(u'\r'))
        riga.chop(1);
    return riga;
}

icaltimetype tempoIcal(const QDate& data, const std::optional<QTime>& ora)
{
    icaltimetype t = icaltime_null_time();
    t.year = data.year();
    t.month = data.month();
    t.day = data.day();
    if (ora) {
        t.hour = ora->hour();
        t.minute = ora->minute();
    } else {
        t.is_date = 1;
    }
    return t;
}

QString descriviRiga(qint64 id, const QString& sommario)
{
    return QStringLiteral("L'impegno n. %1 («%2»)").arg(id).arg(sommario);
}

} // namespace

Esportazione esporta(const Store::Database& db, const QString& identità)
{
    Esportazione esito;
    Componente calendario(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendario.get(), icalproperty_new_version("2.0"));
    const QByteArray prodid = QByteArrayLiteral("-//Vildaro//Vildaro ") + Versione::testo + "//IT";
    icalcomponent_add_property(calendario.get(), icalproperty_new_prodid(prodid.constData()));
    icalcomponent_add_property(calendario.get(), icalproperty_new_calscale("GREGORIAN"));
    const icaltimetype adesso = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());

    Store::Recordset rs = db.OpenRecordset(Store::Tabella::Impegni);
    rs.richiediCampi(Store::campiImpegni);
    if (rs.RecordCount() == 0)
        rs = {};
    else
        rs.MoveFirst();
    for (; !rs.assente() && !rs.Eof(); rs.MoveNext()) {
        const qint64 id = rs.Value(IdImpegni).toLongLong();
        const QDate data = rs.Value(Data).toDate();
        const QString testo = rs.Value(Descrizione).toString();
        const QString inizio = rs.Value(OraInizio).toString();
        const QString fine = rs.Value(OraFine).toString();
        const QVariant anticipo = rs.Value(Anticipo);
        const QString sommario = primaRiga(testo);
        const QByteArray uid = QStringLiteral("vildaro-%1-%2").arg(identità).arg(id).toUtf8();

        icalcomponent* voce
            = data.isValid() ? icalcomponent_new_vevent() : icalcomponent_new_vtodo();
        icalcomponent_add_component(calendario.get(), voce);
        icalcomponent_add_property(voce, icalproperty_new_uid(uid.constData()));
        icalcomponent_add_property(voce, icalproperty_new_dtstamp(adesso));
        // libical reads an empty SUMMARY as an error, so an empty text has none.
        if (!sommario.isEmpty())
            icalcomponent_add_property(
                voce, icalproperty_new_summary(sommario.toUtf8().constData()));
        if (!testo.isEmpty())
            icalcomponent_add_property(
                voce, icalproperty_new_description(testo.toUtf8().constData()));
        if (!data.isValid()) {
            esito.note.append(descriviRiga(id, sommario)
                + QStringLiteral(" non ha una data valida: esportato come attività (VTODO) "
                                 "senza data, con il suo testo."));
            continue;
        }
        ++esito.eventi;

        const auto oraInizio = oraValida(inizio);
        const auto oraFine = oraValida(fine);
        if (!inizio.isEmpty() && !oraInizio)
            esito.note.append(descriviRiga(id, sommario)
                + QStringLiteral(" ha un'ora di inizio «%1» che non è un'ora del giorno: "
                                 "esportato come evento di tutto il giorno.")
                      .arg(inizio));
        icalcomponent_add_property(voce, icalproperty_new_dtstart(tempoIcal(data, oraInizio)));
        if (oraInizio && oraFine) {
            // An end before the start is taken as the next day's: RFC 5545 wants DTEND after
            // DTSTART.
            const QDate giornoFine = *oraFine < *oraInizio ? data.addDays(1) : data;
            icalcomponent_add_property(
                voce, icalproperty_new_dtend(tempoIcal(giornoFine, oraFine)));
        } else if (!fine.isEmpty()) {
            esito.note.append(descriviRiga(id, sommario)
                + (oraFine ? QStringLiteral(" ha un'ora di fine «%1» senza un'ora di inizio "
                                            "valida: esportato senza ora di fine.")
                           : QStringLiteral(" ha un'ora di fine «%1» che non è un'ora del "
                                            "giorno: esportato senza ora di fine."))
                      .arg(fine));
        }

        bool numero = false;
        const qlonglong giorni = anticipo.toLongLong(&numero);
        if (numero && giorni >= 0 && giorni <= 366) {
            icalcomponent* allarme = icalcomponent_new_valarm();
            icalcomponent_add_property(allarme, icalproperty_new_action(ICAL_ACTION_DISPLAY));
            icaltriggertype innesco {};
            innesco.time = icaltime_null_time();
            innesco.duration = icaldurationtype_null_duration();
            innesco.duration.is_neg = giorni > 0 ? 1 : 0;
            innesco.duration.days = static_cast<unsigned int>(giorni);
            icalcomponent_add_property(allarme, icalproperty_new_trigger(innesco));
            // A DISPLAY alarm must carry a text.
            const QString avviso = sommario.isEmpty() ? QStringLiteral("Vildaro") : sommario;
            icalcomponent_add_property(
                allarme, icalproperty_new_description(avviso.toUtf8().constData()));
            icalcomponent_add_component(voce, allarme);
        } else if (!anticipo.isNull()) {
            esito.note.append(descriviRiga(id, sommario)
                + QStringLiteral(" ha un anticipo «%1» che non è un numero di giorni: "
                                 "esportato senza promemoria.")
                      .arg(anticipo.toString()));
        }
    }

    char* testo = icalcomponent_as_ical_string_r(calendario.get());
    esito.ics = QByteArray(testo);
    icalmemory_free_buffer(testo);
    return esito;
}

namespace {

// A day and, unless the event lasts all day, a time of day, in local time.
struct Momento {
    QDate data;
    std::optional<QTime> ora;
};

struct Evento {
    QString nome; // how the messages name it
    QDate data;
    QString inizio, fine;
    QString descrizione;
    int anticipo = anticipoPredefinito;
    bool ricorrente = false;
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
    for (int passo = 0; passo < passiMassimi; ++passo) {
        icaltimetype o = icalrecur_iterator_next(iteratore.get());
        if (icaltime_is_null_time(o)) {
            rifiuto.motivo = QStringLiteral(
                "è ricorrente, ma la sua ultima occorrenza viene prima di oggi (%1)")
                                 .arg(Store::testoVisibile(oggi));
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
    rifiuto.motivo = QStringLiteral("è ricorrente, ma la sua regola non dà un'occorrenza da oggi "
                                    "(%1) in poi")
                         .arg(Store::testoVisibile(oggi));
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

QString descriviEvento(const Evento& e)
{
    QString quando = Store::testoVisibile(e.data);
    if (!e.inizio.isEmpty())
        quando += u' ' + e.inizio;
    if (!e.fine.isEmpty())
        quando += u'-' + e.fine;
    return QStringLiteral("%1 «%2» (anticipo %3)")
        .arg(quando, primaRiga(e.descrizione).left(80))
        .arg(e.anticipo == 1 ? QStringLiteral("1 giorno")
                             : QStringLiteral("%1 giorni").arg(e.anticipo));
}

} // namespace

Importazione importa(
    const Store::Database& db, const QByteArray& dati, const QDate& oggi, bool prova)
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

    Importazione esito;
    QList<Evento> eventi;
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
                eventi.append(*evento);
            else
                esito.rifiutati.append(QStringLiteral("%1: %2.").arg(nome, rifiuto.motivo));
        }
    }

    Store::Recordset rs = db.OpenRecordset(Store::Tabella::Impegni);
    rs.richiediCampi(Store::campiImpegni);
    QSet<QString> presenti;
    if (rs.RecordCount() > 0) {
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            presenti.insert(chiave(rs.Value(Data).toDate(), rs.Value(OraInizio).toString(),
                rs.Value(OraFine).toString(), rs.Value(Descrizione).toString()));
    }
    std::optional<Store::Transazione> transazione;
    if (!prova)
        transazione.emplace(db);
    for (const Evento& e : eventi) {
        if (e.ricorrente)
            esito.ricorrenti.append(
                QStringLiteral("%1: ricorrente, preso alla prossima occorrenza da oggi, %2")
                    .arg(e.nome, Store::testoVisibile(e.data)));
        const QString k = chiave(e.data, e.inizio, e.fine, e.descrizione);
        if (presenti.contains(k)) {
            esito.giàPresenti.append(descriviEvento(e));
            continue;
        }
        presenti.insert(k);
        esito.aggiunti.append(descriviEvento(e));
        if (prova)
            continue;
        rs.AddNew();
        rs.Collect(Data, e.data);
        if (!e.inizio.isEmpty())
            rs.Collect(OraInizio, e.inizio);
        if (!e.fine.isEmpty())
            rs.Collect(OraFine, e.fine);
        rs.Collect(Descrizione, e.descrizione);
        rs.Collect(Anticipo, e.anticipo);
        rs.Collect(Differenza, oggi.daysTo(e.data));
        rs.Update();
    }
    if (transazione)
        transazione->conferma();
    return esito;
}

QStringList riepilogo(const Importazione& i, bool prova)
{
    QStringList righe;
    const auto sezione = [&](const QString& titolo, const QStringList& voci) {
        righe.append(QStringLiteral("%1: %2").arg(titolo).arg(voci.size()));
        for (const QString& voce : voci)
            righe.append(QStringLiteral("  ") + voce);
    };
    if (prova)
        righe.append(QStringLiteral("Prova (--dry-run): il database non è stato cambiato."));
    sezione(prova ? QStringLiteral("Da aggiungere") : QStringLiteral("Aggiunti"), i.aggiunti);
    sezione(QStringLiteral("Saltati perché già presenti"), i.giàPresenti);
    sezione(QStringLiteral("Ricorrenti, presi alla prossima occorrenza"), i.ricorrenti);
    sezione(QStringLiteral("Rifiutati"), i.rifiutati);
    if (!i.avvisi.isEmpty())
        sezione(QStringLiteral("Avvisi"), i.avvisi);
    return righe;
}

} // namespace Calendario
