#pragma once

// How an appointment repeats, as the field Ripetizione keeps it: a recurrence rule in the
// syntax of RFC 5545 (the text after "RRULE:"), of the one shape every calendar program reads
// the same way: a frequency, a step and an optional last day, the occurrences falling on the
// appointment's own day of the week, month or year. "FREQ=YEARLY", "FREQ=WEEKLY;INTERVAL=2",
// "FREQ=MONTHLY;UNTIL=20301231". The appointment's date is the rule's first occurrence; moving
// it to a later occurrence leaves the set of occurrences as it was.

#include <QDate>
#include <QString>

#include <optional>

namespace Base {

struct Ripetizione {
    enum class Frequenza { giornaliera, settimanale, mensile, annuale };
    Frequenza frequenza = Frequenza::annuale;
    int intervallo = 1; // every how many days, weeks, months or years
    QDate fine; // UNTIL: the last day an occurrence may fall on; invalid for none

    friend bool operator==(const Ripetizione&, const Ripetizione&) = default;
};

// The stored text as a rule; none for an empty text and for any text that is not a rule of
// this shape (a part other than FREQ, INTERVAL, UNTIL and COUNT, a part twice, a step outside
// 1 to 999, a day that does not exist). A COUNT becomes its last occurrence counted from
// `inizio` (the appointment's date), and needs it.
std::optional<Ripetizione> leggiRipetizione(const QString& testo, const QDate& inizio = {});

// The rule as the field keeps it: FREQ, then INTERVAL when above 1, then UNTIL as a date.
QString testoRipetizione(const Ripetizione& regola);

// The first occurrence on or after `giorno` of the rule whose first occurrence is `inizio`;
// none once the rule has ended (UNTIL) or the calendar has no such day left. Days that the
// calendar lacks (31 April, 29 February of a common year) are no occurrence and are not
// counted, as RFC 5545 has it: a yearly 29 February falls in leap years only.
std::optional<QDate> prossimaOccorrenza(
    const Ripetizione& regola, const QDate& inizio, const QDate& giorno);

// The rule in the window's words: "Ogni settimana", "Ogni mese", "Ogni anno" for the three it
// offers, and any other in full ("Ogni 2 settimane", "Ogni giorno fino al 31/12/2030").
QString descriviRipetizione(const Ripetizione& regola);

} // namespace Base
