/*
 * Decides whether an Immissione can be stored, words the refusal, and writes an accepted one into
 * a row. primoErrore stops at the first failed check, and messaggioDi turns its result into text;
 * scriviAppuntamento relies on those checks and repeats only the reading of the date. Both
 * complete a short date from the `oggi` they are given, so the two calls need the same day for
 * "gg" to mean the same date.
 */
#include "editsave/salvataggio_modifica.h"

#include "base/testo_data.h"
#include "inputchecks/verifiche_immissione.h"
#include "store/recordset.h"
#include "store/schema.h"

QString messaggioDi(ErroreImmissione errore)
{
    switch (errore) {
    case ErroreImmissione::data:
        return QStringLiteral("E' necessario immettere una data in uno dei seguenti formati:\r\n"
                              "gg\r\ngg/mm\r\ngg/mm/aaaa");
    case ErroreImmissione::anticipo:
        return QStringLiteral("E' necessario i giorni d'anticipo di notifica");
    case ErroreImmissione::inizio:
        return QStringLiteral(
            "E' necessario immettere un'ora di inizio in uno dei seguenti formati:\r\n"
            "[nessuna immissione]\r\nhh\r\nhh:mm");
    case ErroreImmissione::fine:
        return QStringLiteral(
            "E' necessario immettere un'ora di fine in uno dei seguenti formati:\r\n"
            "[nessuna immissione]\r\nhh\r\nhh:mm");
    }
    return {};
}

std::optional<ErroreImmissione> primoErrore(const Immissione& immissione, const QDate& oggi)
{
    // A text in one of the forms that names no real day ("31/04") is refused here too, rather
    // than stored as an appointment without a date.
    if (!ControllaData(immissione.data) || !Base::dataDaTesto(immissione.data, oggi))
        return ErroreImmissione::data;
    if (immissione.anticipo.isEmpty())
        return ErroreImmissione::anticipo;
    // An empty text passes before ControllaOra is asked, so only a typed time can be refused.
    if (!immissione.inizio.isEmpty() && !ControllaOra(immissione.inizio))
        return ErroreImmissione::inizio;
    if (!immissione.fine.isEmpty() && !ControllaOra(immissione.fine))
        return ErroreImmissione::fine;
    return std::nullopt;
}

void scriviAppuntamento(
    Store::Recordset& rs, const Immissione& immissione, bool cambio, const QDate& oggi)
{
    using namespace Store;
    const std::optional<QDate> data = Base::dataDaTesto(immissione.data, oggi);
    // Thrown before Edit or AddNew, so a date that cannot be read leaves no edit buffer open.
    if (!data)
        throw ErroreDiProgrammazione("scriviAppuntamento: the date did not pass primoErrore");
    if (cambio)
        rs.Edit();
    else
        rs.AddNew();
    rs.Collect(Campo::Data, *data);
    if (!immissione.inizio.isEmpty())
        rs.Collect(Campo::OraInizio, immissione.inizio);
    if (!immissione.fine.isEmpty())
        rs.Collect(Campo::OraFine, immissione.fine);
    rs.Collect(Campo::Anticipo, immissione.anticipo);
    rs.Collect(Campo::Descrizione, immissione.descrizione);
    // Collected on every save, unlike the times: a null QVariant replaces the rule of a row that
    // no longer repeats.
    rs.Collect(Campo::Ripetizione,
        immissione.ripetizione.isEmpty() ? QVariant() : QVariant(immissione.ripetizione));
    rs.Update();
}
