#pragma once

// What an appointment holds that iCalendar has no property for, written by the export as
// properties of the tool's own (RFC 5545's "X-" names, which other programs keep or ignore), and
// what the import takes back of them and of a rule: so that an export imported into an empty
// database gives back the same rows.
//
//   X-VILDARO-ORA-INIZIO, X-VILDARO-ORA-FINE  a stored time exactly as stored, where the event's
//                                            own times cannot say it ("18" rather than 18:00, an
//                                            end without a start, a text that names no time)
//   X-VILDARO-ANTICIPO                       the advance notice of a row without a date, which
//                                            goes out as a task without an alarm

#include <QString>

#include <libical/ical.h>

#include <optional>

namespace Calendario {

// How every UID of the export begins.
inline constexpr char prefissoUid[] = "vildaro-";

inline constexpr char proprietàOraInizio[] = "X-VILDARO-ORA-INIZIO";
inline constexpr char proprietàOraFine[] = "X-VILDARO-ORA-FINE";
inline constexpr char proprietàAnticipo[] = "X-VILDARO-ANTICIPO";

void aggiungiProprietà(icalcomponent* c, const char* nome, const QString& valore);

// The value of the first property `nome` of `c`; none when it has none.
std::optional<QString> proprietà(icalcomponent* c, const char* nome);

// The event's RRULE as the field Ripetizione keeps it (base/ripetizione.h), when the program
// can repeat it as it is: one rule of the shape the field holds, a part BY… only where it
// repeats what DTSTART says already (BYDAY=MO on a Monday's weekly rule), no RDATE, no
// EXDATE and no occurrence replaced (`sostitute`, by RECURRENCE-ID) from `prossima` on (the
// occurrence the appointment takes). Empty for any other rule.
QString ripetizioneDa(icalcomponent* evento, const QList<icalcomponent*>& sostitute,
    icalproperty* regola, const icaltimetype& inizio, const icaltimetype& prossima);

} // namespace Calendario
