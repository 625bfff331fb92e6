#pragma once

// The save of edit mode without the window: the checks in the order they run, each with its
// message, and what a save writes to the table. The window only reads its boxes into an
// Immissione, shows the message of the first failed check, and calls scriviAppuntamento.

#include <QDate>
#include <QString>

#include <optional>

namespace Store {
class Recordset;
}

// What the five boxes of the edit frame hold, and the repetition chosen.
struct Immissione {
    QString data;
    QString inizio; // empty: no start time
    QString fine; // empty: no end time
    QString anticipo;
    QString descrizione;
    QString ripetizione = {}; // the rule as the field keeps it; empty: it does not repeat
};

// The check that refused a save, in the order the checks run.
enum class ErroreImmissione { data, anticipo, inizio, fine };

// The text of the box (title "Errore", exclamation icon) that reports it.
QString messaggioDi(ErroreImmissione errore);

// The first check that fails, or none. The date must have one of the forms and name a real day
// (the short forms take month and year from `oggi`); the advance days must be given; a start or
// end time, when given, must have one of the forms.
std::optional<ErroreImmissione> primoErrore(const Immissione& immissione, const QDate& oggi);

// Writes the appointment through `rs`, which stands on the row to change (`cambio`) or gets a new
// one: the date (completed from `oggi`), the times that were given, the advance days, the
// description and the repetition; an empty time leaves the stored one as it was, where no
// repetition clears the stored one. Only for an input that passed
// primoErrore. An ErroreDiArchivio leaves the edit buffer open for the caller to cancel.
void scriviAppuntamento(
    Store::Recordset& rs, const Immissione& immissione, bool cambio, const QDate& oggi);
