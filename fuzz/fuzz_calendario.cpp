// Feeds arbitrary bytes to the import's reading of an iCalendar file (the line check, libical's
// parser and the reading of each event), and stops on any crash, sanitizer report or broken
// property. Whatever the file, reading it either refuses it with a message or gives events that
// the store can keep as the window would have written them:
// - a day within the years 1 to 9999;
// - a start time that passes the window's time check, or none; an end time only beside a start,
//   and one that passes the check too;
// - an advance notice within what the window allows;
// - a text without blanks at its end, and a last day on or after the first;
// - never an end time equal to the start ("09:00-09:00");
// - a rule and the day it gives exactly for a recurring event;
// - a message, when the file is refused, that is not empty.

#include "calendario/lettura_ics.h"
#include "inputchecks/verifiche_immissione.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void richiedi(bool condizione, const char* proprieta, const QString& testo)
{
    if (condizione)
        return;
    std::fprintf(
        stderr, "property broken: %s\nevent: \"%s\"\n", proprieta, testo.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A zone with summer time, so that the conversions to local time cross its changes.
    setenv("TZ", "Europe/Rome", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t dimensione)
{
    const QByteArray testo(reinterpret_cast<const char*>(dati), static_cast<qsizetype>(dimensione));
    try {
        const Calendario::Lettura lettura = Calendario::leggiCalendario(testo, QDate(2027, 4, 15));
        for (const Calendario::Evento& e : lettura.eventi) {
            richiedi(e.data.isValid() && e.data.year() >= 1 && e.data.year() <= 9999,
                "a day within the years 1 to 9999", e.nome);
            richiedi(
                e.inizio.isEmpty() || ControllaOra(e.inizio), "a start the window accepts", e.nome);
            richiedi(e.fine.isEmpty() || (!e.inizio.isEmpty() && ControllaOra(e.fine)),
                "an end the window accepts, beside a start", e.nome);
            richiedi(e.anticipo >= 1 && e.anticipo <= anticipoMassimo,
                "an advance notice of 1 to 30 days", e.nome);
            richiedi(e.descrizione.isEmpty() || !e.descrizione.back().isSpace(),
                "a text without blanks at its end", e.nome);
            richiedi(e.ultimoGiorno.isValid() && e.ultimoGiorno >= e.data,
                "a last day on or after the first", e.nome);
            richiedi(
                e.fine.isEmpty() || e.fine != e.inizio, "an end that is not the start", e.nome);
            richiedi(
                e.ricorrente == !e.regola.isEmpty() && e.ricorrente == e.dataDellaRegola.isValid(),
                "a rule and its day exactly for a recurring event", e.nome);
        }
    } catch (const Calendario::ErroreCalendario& errore) {
        richiedi(!errore.messaggio().isEmpty(), "a refusal says why", QString());
    }
    return 0;
}
