#include "generale/refresh_pass.h"

#include "store/schema.h"

#include <optional>

namespace Generale {

Store::Database dbImpegni;
Store::Recordset rsImpegni;
Store::Recordset rsConfig;
Store::Recordset rsVista;
bool ComandoLetto = false;

namespace {

// A setting's value as a whole number; nothing for a missing value and for
// one that is not a whole number (a text or a fraction that another program
// wrote), which must never decide a deletion.
std::optional<qint64> numeroIntero(const QVariant& valore)
{
    if (valore.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 numero = valore.metaType().id() == QMetaType::QString
        ? valore.toString().trimmed().toLongLong(&ok)
        : valore.toLongLong(&ok);
    if (!ok || (valore.metaType().id() == QMetaType::Double && valore.toDouble() != double(numero)))
        return std::nullopt;
    return numero;
}

// Policy 1 deletes as soon as the date has passed; policy 2 once the date
// lies `giorni` or more days in the past. A setting without a whole number
// keeps the row, as any other policy does.
bool daEliminare(const Store::Recordset& config, qint64 conteggio)
{
    switch (numeroIntero(config.Fields(Store::Campo::Elimina).Value()).value_or(0)) {
    case 1:
        return true;
    case 2: {
        const auto giorni = numeroIntero(config.Fields(Store::Campo::giorni).Value());
        return giorni && *giorni - 1 < std::abs(conteggio);
    }
    default:
        return false;
    }
}

} // namespace

void rilasciaManiglie()
{
    rsVista = {};
    rsImpegni = {};
    rsConfig = {};
    dbImpegni.Close();
}

void apriDatabase(const QString& percorso, const QString& password)
{
    dbImpegni = Store::OpenDatabase(percorso, false, false, Store::connectString(password));
    rsImpegni = dbImpegni.OpenRecordset(Store::Tabella::Impegni);
    rsConfig = dbImpegni.OpenRecordset(Store::Tabella::Config);
    rsImpegni.richiediCampi(Store::campiImpegni);
    rsConfig.richiediCampi(Store::campiConfig);
    rsConfig.MoveFirst();
}

void aggiornaConteggi(const QDate& oggi)
{
    Store::Recordset& rs = rsImpegni;
    if (rs.RecordCount() < 1)
        return;
    rs.MoveLast();
    rs.MoveFirst();

    // A pass on the day of the last one (after a save, "Mostra tutti") finds
    // nearly every count already right: those rows are not written again,
    // which leaves the file exactly as a rewrite of the same value would.
    const Store::FieldRef dataRiga = rs.Fields(Store::Campo::Data);
    const Store::FieldRef contoRiga = rs.Fields(Store::Campo::Differenza);
    Store::Transazione transazione(dbImpegni);
    do {
        const QDate data = dataRiga.Value().toDate();
        const QVariant attuale = contoRiga.Value();
        if (data.isValid()) {
            const qint64 conteggio = DayCount(data, oggi);
            // A row the purge takes is not rewritten first: its count goes
            // with it, inside the same transaction.
            if (conteggio < 0 && daEliminare(rsConfig, conteggio)) {
                rs.Delete();
            } else if (attuale.isNull() || attuale.toLongLong() != conteggio) {
                rs.Edit();
                rs.Collect(Store::Campo::Differenza, conteggio);
                rs.Update();
            }
        } else if (!attuale.isNull()) {
            // No date to count from: the row keeps no count and is not due.
            rs.Edit();
            rs.Collect(Store::Campo::Differenza, QVariant());
            rs.Update();
        }
        rs.MoveNext();
    } while (!rs.Eof());
    transazione.commit();
}

std::optional<bool> scegliVista(bool tutti)
{
    if (tutti) {
        rsVista = dbImpegni.OpenRecordset(QString::fromLatin1(Store::queryTutti));
        return std::nullopt;
    }
    rsVista = dbImpegni.OpenRecordset(QString::fromLatin1(Store::queryInScadenza));
    return rsImpegni.RecordCount() > rsVista.RecordCount();
}

} // namespace Generale
