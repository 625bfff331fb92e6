/*
 * Writes the appointments table as an iCalendar text, and adds the events of such a text to the
 * table with a report of what was done. esporta walks the rows and puts what the standard fields
 * cannot say into the tool's own properties or into a note. importa takes the events from
 * leggiCalendario, restores the kept times with conOreProprie, drops past and duplicate ones, and
 * stores the rest in one transaction. Duplicates are found through chiave, which has to give a
 * stored row and the same row read back from an export one key. riepilogo turns the result into
 * lines of text.
 */
#include "calendario/calendario.h"

#include "base/ripetizione.h"
#include "calendario/estensioni_vildaro.h"

#include "base/testo_data.h"
#include "inputchecks/verifiche_immissione.h"
#include "store/database.h"
#include "store/schema.h"
#include "version.h"

#include <QDateTime>
#include <QSet>
#include <QTime>

#include <libical/ical.h>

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
using Store::Campo::Ripetizione;

// Freeing a component frees the properties and components added to it, so only the calendar needs
// an owner: the raw pointers below belong to it once they are added.
struct LiberaComponente {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Componente = std::unique_ptr<icalcomponent, LiberaComponente>;

// A stored time that names a time of day: one of the window's forms, and an hour and minutes
// that a clock shows (the forms alone let "-1" through).
std::optional<QTime> oraValida(const QString& testo)
{
    if (!ControllaOra(testo))
        return std::nullopt;
    // The hour is the first two characters; minutes are read only from a five-character text, so
    // "09" is 09:00 and "09:30" is 09:30. "25:00" has the right form but is refused by the range
    // check.
    const QStringView vista(testo);
    const auto ora = convertiIntero16(vista.left(2));
    const auto minuti = testo.size() == 5 ? convertiIntero16(vista.mid(3, 2)) : qint16(0);
    if (!ora || !minuti || *ora < 0 || *ora > 23 || *minuti < 0 || *minuti > 59)
        return std::nullopt;
    return QTime(*ora, *minuti);
}

// A time compared as the time it names, so that "09" and "09:00" are the same appointment.
QString chiaveOra(const QString& testo)
{
    const auto ora = oraValida(testo);
    // A text that names no time is compared as it stands.
    return ora ? testoOra(*ora) : testo;
}

// The identity of an appointment for the duplicate check. Notice days and recurrence are not part
// of it, so two entries that differ only in those count as the same. The control character between
// the fields keeps a text from running into its neighbour.
QString chiave(const QDate& data, const QString& inizio, const QString& fine, const QString& testo)
{
    return QStringList { Base::testoIso(data), chiaveOra(inizio), chiaveOra(fine), testo }.join(
        QChar(0x1F));
}

icaltimetype tempoIcal(const QDate& data, const std::optional<QTime>& ora)
{
    // No time zone is set, so the time is written as a floating local one: 09:00 stays 09:00
    // wherever the file is read. Without a time, is_date makes the value a plain DATE, which means
    // an all-day event.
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

// The rule as an RRULE of the event: UNTIL of the type of DTSTART, as RFC 5545 wants it (the
// end of that day for an event with a time).
icalproperty* rruleDa(const Base::Ripetizione& r, bool conOra)
{
    // The end is taken off so that testoRipetizione writes only FREQ and INTERVAL, and UNTIL is
    // added here in the matching type. Weekly until 31 December 2030 gives UNTIL=20301231T235959
    // for an event with a time and UNTIL=20301231 for an all-day one.
    Base::Ripetizione senzaFine = r;
    senzaFine.fine = {};
    QString testo = Base::testoRipetizione(senzaFine);
    if (r.fine.isValid())
        testo += QStringLiteral(";UNTIL=")
            + r.fine.toString(
                conOra ? QStringLiteral("yyyyMMdd'T'235959") : QStringLiteral("yyyyMMdd"));
    return icalproperty_new_rrule(icalrecurrencetype_from_string(testo.toUtf8().constData()));
}

// The stored times that the event's own cannot say exactly, kept in the tool's own properties.
void aggiungiOreProprie(icalcomponent* voce, const QString& inizio, const QString& fine,
    const std::optional<QTime>& oraInizio, const std::optional<QTime>& oraFine)
{
    // Kept only when writing the parsed time back would not give the stored text again.
    if (!inizio.isEmpty() && (!oraInizio || testoOra(*oraInizio) != inizio))
        aggiungiProprietà(voce, proprietàOraInizio, inizio);
    // The end is kept without a valid start too, since esporta then writes no DTEND that could
    // carry it.
    if (!fine.isEmpty() && (!oraInizio || !oraFine || testoOra(*oraFine) != fine))
        aggiungiProprietà(voce, proprietàOraFine, fine);
}

} // namespace

// The UID is made of a prefix, `identità` and the row's id, so exporting the same row again under
// the same `identità` gives the same UID. Each row becomes a VEVENT, or a VTODO when it has no
// valid date, and whatever is lost or changed on the way is told in a note.
Esportazione esporta(const Store::Database& db, const QString& identità)
{
    Esportazione esito;
    Componente calendario(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendario.get(), icalproperty_new_version("2.0"));
    const QByteArray prodid = QByteArrayLiteral("-//Vildaro//Vildaro ") + Versione::testo + "//IT";
    icalcomponent_add_property(calendario.get(), icalproperty_new_prodid(prodid.constData()));
    icalcomponent_add_property(calendario.get(), icalproperty_new_calscale("GREGORIAN"));
    // Taken once, in UTC as DTSTAMP requires, so that the entries of one export carry the same
    // stamp.
    const icaltimetype adesso = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());

    Store::Recordset rs = db.OpenRecordset(Store::Tabella::Impegni);
    rs.richiediCampi(Store::campiImpegni);
    // On an empty table MoveFirst is not called, and the loop asks assente() before Eof().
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
        const QString ripetizione = rs.Value(Ripetizione).toString();
        const QString sommario = primaRiga(testo);
        const QByteArray uid = QStringLiteral("%1%2-%3")
                                   .arg(QLatin1StringView(prefissoUid), identità)
                                   .arg(id)
                                   .toUtf8();

        icalcomponent* voce
            = data.isValid() ? icalcomponent_new_vevent() : icalcomponent_new_vtodo();
        // Added before it is filled, so the calendar owns it from here on.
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
        // With no DTSTART there is nothing for an alarm to count back from, so the notice days go
        // into a property of the tool's own. The branch ends before esito.eventi is raised, which
        // therefore counts dated rows only.
        if (!data.isValid()) {
            bool numero = false;
            const qlonglong giorni = anticipo.toLongLong(&numero);
            if (numero)
                aggiungiProprietà(voce, proprietàAnticipo, QString::number(giorni));
            // A task has no times of its own: both go as stored.
            aggiungiOreProprie(voce, inizio, fine, std::nullopt, std::nullopt);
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
                                 "esportato come evento di tutto il giorno (la tiene %2, che "
                                 "VildaroDb import rilegge).")
                      .arg(inizio, QLatin1StringView(proprietàOraInizio)));
        icalcomponent_add_property(voce, icalproperty_new_dtstart(tempoIcal(data, oraInizio)));
        if (oraInizio && oraFine) {
            // An end before the start is taken as the next day's: RFC 5545 wants DTEND after
            // DTSTART.
            const QDate giornoFine = *oraFine < *oraInizio ? data.addDays(1) : data;
            // From 22:00 to 01:30 on 31 December 2030, the end is written as 1 January 2031 at
            // 01:30.
            icalcomponent_add_property(
                voce, icalproperty_new_dtend(tempoIcal(giornoFine, oraFine)));
        } else if (!fine.isEmpty()) {
            // Two cases meet here: a good end time without a valid start, and an end that is no
            // time of day. Neither gets a DTEND, and aggiungiOreProprie below keeps the stored
            // text.
            esito.note.append(descriviRiga(id, sommario)
                + (oraFine ? QStringLiteral(" ha un'ora di fine «%1» senza un'ora di inizio "
                                            "valida: esportato senza ora di fine")
                           : QStringLiteral(" ha un'ora di fine «%1» che non è un'ora del "
                                            "giorno: esportato senza ora di fine"))
                      .arg(fine)
                + QStringLiteral(" (la tiene %1, che VildaroDb import rilegge).")
                      .arg(QLatin1StringView(proprietàOraFine)));
        }
        aggiungiOreProprie(voce, inizio, fine, oraInizio, oraFine);
        if (!ripetizione.isEmpty()) {
            // No start date is passed, so a stored rule with a COUNT is not read here and ends in
            // the note.
            if (const auto regola = Base::leggiRipetizione(ripetizione))
                icalcomponent_add_property(voce, rruleDa(*regola, oraInizio.has_value()));
            else
                esito.note.append(descriviRiga(id, sommario)
                    + QStringLiteral(" ha una ripetizione «%1» che il programma non legge: "
                                     "esportato senza ripetizione.")
                          .arg(ripetizione));
        }

        bool numero = false;
        const qlonglong giorni = anticipo.toLongLong(&numero);
        // Zero is a valid notice, on the day itself. A number outside the range gets no alarm and,
        // not being null, falls to the note below.
        if (numero && giorni >= 0 && giorni <= 366) {
            icalcomponent* allarme = icalcomponent_new_valarm();
            icalcomponent_add_property(allarme, icalproperty_new_action(ICAL_ACTION_DISPLAY));
            icaltriggertype innesco {};
            // With a null time the trigger is written as a duration relative to the event's start:
            // 3 days become -P3D. Zero days must not carry the minus sign.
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

    // The "_r" form hands over a buffer that the caller must free; QByteArray copies it first.
    char* testo = icalcomponent_as_ical_string_r(calendario.get());
    esito.ics = QByteArray(testo);
    icalmemory_free_buffer(testo);
    return esito;
}

namespace {

// The times as the tool's own export kept them, where they agree with the event's: a time that
// another program has since changed is the event's own.
void conOreProprie(Evento& e)
{
    // A kept text that names no time agrees only with an event that has no time either.
    const auto stessaOra = [](const QString& proprio, const QString& evento) {
        const auto ora = oraValida(proprio);
        return ora ? testoOra(*ora) == evento : evento.isEmpty();
    };
    if (!e.data.isValid()) {
        // The tool's own task for a row without a date: the times are only these.
        e.inizio = e.inizioProprio.value_or(QString());
        e.fine = e.fineProprio.value_or(QString());
        return;
    }
    // Read before e.inizio is replaced, because the end depends on whether the event itself had a
    // start. A row stored with start "25:00" and end "12:00" comes back as an all-day event: the
    // start becomes "25:00" again, and the end is restored only because conInizio is still false.
    const bool conInizio = !e.inizio.isEmpty();
    if (e.inizioProprio && stessaOra(*e.inizioProprio, e.inizio))
        e.inizio = *e.inizioProprio;
    // With no end of its own, the event says nothing against the kept one where it has no
    // start either (an end without a start) or the kept one names no time.
    if (e.fineProprio
        && (e.fine.isEmpty() ? !conInizio || !oraValida(*e.fineProprio)
                             : stessaOra(*e.fineProprio, e.fine)))
        e.fine = *e.fineProprio;
}

QString descriviEvento(const Evento& e)
{
    QString quando = e.data.isValid() ? Base::testoVisibile(e.data) : QStringLiteral("senza data");
    if (!e.inizio.isEmpty())
        quando += u' ' + e.inizio;
    if (!e.fine.isEmpty())
        quando += u'-' + e.fine;
    // The three texts are put in by one call to arg, so a "%1" or "%3" inside a description is
    // left as it is.
    return QStringLiteral("%1 «%2» (%3)")
        .arg(quando, primaRiga(e.descrizione).left(80),
            e.senzaAnticipo       ? QStringLiteral("senza anticipo")
                : e.anticipo == 1 ? QStringLiteral("anticipo 1 giorno")
                                  : QStringLiteral("anticipo %1 giorni").arg(e.anticipo));
}

} // namespace

// With `prova` the same choices are made and reported, but no transaction is opened and no row is
// written. `anchePassati` lets in events that are already over.
Importazione importa(const Store::Database& db, const QByteArray& dati, const QDate& oggi,
    bool prova, bool anchePassati)
{
    const Lettura lettura = leggiCalendario(dati, oggi);
    Importazione esito;
    esito.oggi = oggi;
    esito.rifiutati = lettura.rifiutati;
    esito.annullati = lettura.annullati;
    esito.avvisi = lettura.avvisi;
    const QList<Evento>& eventi = lettura.eventi;

    Store::Recordset rs = db.OpenRecordset(Store::Tabella::Impegni);
    rs.richiediCampi(Store::campiImpegni);
    // The keys of the rows already stored; those of accepted events join them below.
    QSet<QString> presenti;
    if (rs.RecordCount() > 0) {
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            presenti.insert(chiave(rs.Value(Data).toDate(), rs.Value(OraInizio).toString(),
                rs.Value(OraFine).toString(), rs.Value(Descrizione).toString()));
    }
    std::optional<Store::Transazione> transazione;
    if (!prova)
        transazione.emplace(db);
    // A copy, since conOreProprie changes the event and `lettura` is const.
    for (Evento e : eventi) {
        // Judged by ultimoGiorno, not by the start, so an event that began earlier but lasts until
        // today or later stays in. Undated tasks are never past.
        if (!anchePassati && e.data.isValid() && e.ultimoGiorno < oggi) {
            esito.passati.append(descriviEvento(e));
            continue;
        }
        // This must come before the key is made: a row stored with start "25:00" is exported as an
        // all-day event, and without its kept text it would not match itself and would be added
        // again.
        conOreProprie(e);
        const QString spostata = e.dataDellaRegola.isValid() && e.dataDellaRegola != e.data
            ? QStringLiteral(" (spostata dal %1)").arg(Base::testoVisibile(e.dataDellaRegola))
            : QString();
        // Recurring events are listed before the duplicate check, so one that is already present
        // appears under both headings. The rule is read again without a date and used unchecked,
        // which relies on e.ripetizione holding a readable rule with no COUNT.
        if (e.ricorrente && !e.ripetizione.isEmpty())
            esito.ricorrenti.append(
                QStringLiteral("%1: ricorrente (%3), tenuto con la sua ripetizione dalla "
                               "prossima occorrenza da oggi, %2")
                    .arg(e.nome, Base::testoVisibile(e.data),
                        Base::descriviRipetizione(*Base::leggiRipetizione(e.ripetizione))));
        else if (e.ricorrente)
            esito.ricorrenti.append(
                QStringLiteral("%1: ricorrente, preso alla prossima occorrenza da oggi, %2%3, "
                               "senza la sua regola, che il programma non sa ripetere")
                    .arg(e.nome, Base::testoVisibile(e.data), spostata));
        const QString k = chiave(e.data, e.inizio, e.fine, e.descrizione);
        if (presenti.contains(k)) {
            esito.giàPresenti.append(descriviEvento(e));
            continue;
        }
        // Inserted in a trial run as well, so that an event repeated within the file is counted
        // once in both modes.
        presenti.insert(k);
        esito.aggiunti.append(descriviEvento(e));
        if (prova)
            continue;
        rs.AddNew();
        // The tool's own task for a row without a date gives a row without a date, which the
        // pass leaves alone.
        if (e.data.isValid()) {
            // Differenza is the number of days from today to the date: 10 for 11 March when today
            // is 1 March, and negative for a past event let in by `anchePassati`.
            rs.Collect(Data, e.data);
            rs.Collect(Differenza, oggi.daysTo(e.data));
        }
        if (!e.inizio.isEmpty())
            rs.Collect(OraInizio, e.inizio);
        if (!e.fine.isEmpty())
            rs.Collect(OraFine, e.fine);
        rs.Collect(Descrizione, e.descrizione);
        // No notice at all is not the same as a notice of 0 days, so the field is then left unset.
        if (!e.senzaAnticipo)
            rs.Collect(Anticipo, e.anticipo);
        if (!e.ripetizione.isEmpty())
            rs.Collect(Ripetizione, e.ripetizione);
        rs.Update();
    }
    // Reached only when the whole loop has run, so an exception on the way leaves the transaction
    // unconfirmed.
    if (transazione)
        transazione->conferma();
    return esito;
}

QStringList riepilogo(const Importazione& i, bool prova)
{
    QStringList righe;
    // A heading with its count, then one indented line for each entry; an empty list still shows
    // its heading with 0.
    const auto sezione = [&](const QString& titolo, const QStringList& voci) {
        righe.append(QStringLiteral("%1: %2").arg(titolo).arg(voci.size()));
        for (const QString& voce : voci)
            righe.append(QStringLiteral("  ") + voce);
    };
    if (prova)
        righe.append(QStringLiteral("Prova (--dry-run): il database non è stato cambiato."));
    sezione(prova ? QStringLiteral("Da aggiungere") : QStringLiteral("Aggiunti"), i.aggiunti);
    sezione(QStringLiteral("Saltati perché già presenti"), i.giàPresenti);
    // A whole history of past events would bury the rest: only their number is said.
    if (!i.passati.isEmpty())
        righe.append(QStringLiteral("Saltati perché già passati prima di oggi (%1): %2 (con "
                                    "--passati si aggiungono anche questi)")
                         .arg(Base::testoVisibile(i.oggi))
                         .arg(i.passati.size()));
    sezione(QStringLiteral("Ricorrenti, presi alla prossima occorrenza"), i.ricorrenti);
    // Cancelled events and warnings get a heading only when there are some, unlike the other
    // lists.
    if (!i.annullati.isEmpty())
        sezione(QStringLiteral("Annullati, non aggiunti"), i.annullati);
    sezione(QStringLiteral("Rifiutati"), i.rifiutati);
    if (!i.avvisi.isEmpty())
        sezione(QStringLiteral("Avvisi"), i.avvisi);
    return righe;
}

} // namespace Calendario
