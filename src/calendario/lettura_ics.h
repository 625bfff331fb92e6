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

namespace Calendario {

// The advance notice in days of an imported event with no relative alarm.
inline constexpr int anticipoPredefinito = 1;

// One event as an appointment: its day and times in local time, its text, its advance notice.
struct Evento {
    QString nome; // how the messages name it
    QDate data;
    QString inizio, fine;
    QString descrizione;
    int anticipo = anticipoPredefinito;
    bool ricorrente = false;
};

struct Lettura {
    QList<Evento> eventi; // in the file's order
    QStringList rifiutati; // each with its reason
    QStringList avvisi; // what was left out of an event that came in all the same
};

// Reads `dati` whole; `oggi` is the day from which a recurring event takes its next occurrence.
// Bad input raises ErroreCalendario.
Lettura leggiCalendario(const QByteArray& dati, const QDate& oggi);

// The first line of an appointment's text, which is an event's SUMMARY.
QString primaRiga(const QString& testo);

// A time of day as the window writes it, "hh:mm".
QString testoOra(const QTime& ora);

} // namespace Calendario
