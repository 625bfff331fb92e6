#pragma once

// An iCalendar file read whole into the appointments it describes, before anything is written:
// what libical makes of the text once its lines have passed controllaTesto, each event in local
// time, with its advance notice and, for a recurring one, its next occurrence.

#include "calendario/righe_ics.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

#include <optional>

namespace Calendario {

// The advance notice in days of an imported event with no relative alarm.
inline constexpr int anticipoPredefinito = 1;

// One event as an appointment: its day and times in local time, its text, its advance notice.
// A recurring event is its next occurrence on or after the day it was read on.
struct Evento {
    QString nome; // how the messages name it
    QDate data;
    QString inizio, fine;
    QString descrizione;
    int anticipo = anticipoPredefinito;
    // The last day it lasts, in local time: `data` unless it spans days ("fino al" in its text).
    QDate ultimoGiorno;
    bool ricorrente = false;
    // A recurring event's RRULE as libical writes it ("FREQ=YEARLY;BYMONTH=2"), and the day
    // that rule gives the occurrence taken; a moved occurrence (RECURRENCE-ID) keeps the day
    // it was moved from here, and its new day in `data`.
    QString regola;
    QDate dataDellaRegola;
    // The rule kept for the field Ripetizione; empty when the event repeats in no way the
    // program can (then it comes in at its next occurrence alone) or does not repeat.
    QString ripetizione;
    // What the tool's own export wrote of the stored times (estensioni_vildaro.h), as found.
    std::optional<QString> inizioProprio, fineProprio;
    // The tool's own task for a row that had no advance notice either.
    bool senzaAnticipo = false;
};

struct Lettura {
    QList<Evento> eventi; // in the file's order
    QStringList rifiutati; // each with its reason
    QStringList annullati; // STATUS:CANCELLED events and occurrences passed over
    QStringList avvisi; // what was left out of an event that came in all the same
};

// Reads `dati` whole; `oggi` is the day from which a recurring event takes its next occurrence.
// Bad input raises ErroreCalendario.
Lettura leggiCalendario(const QByteArray& dati, const QDate& oggi);

// The first day on or after `da` of the rule `regola` (an RRULE's value) of an all-day event
// first on `primo`; nullopt when the rule cannot be read or has no such day before the year 9999.
std::optional<QDate> prossimaDataDellaRegola(
    const QString& regola, const QDate& primo, const QDate& da);

// The first line of an appointment's text, which is an event's SUMMARY.
QString primaRiga(const QString& testo);

// A time of day as the window writes it, "hh:mm".
QString testoOra(const QTime& ora);

} // namespace Calendario
