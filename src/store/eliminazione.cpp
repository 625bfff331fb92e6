#include "store/eliminazione.h"

#include <QMetaType>

#include <cmath>
#include <optional>

namespace Store {

namespace {

// A stored value as a whole number; nothing for a missing value and for one that is not a whole
// number (a text or a fraction that another program wrote).
std::optional<qint64> numeroIntero(const QVariant& valore)
{
    if (valore.isNull())
        return std::nullopt;
    if (valore.metaType().id() == QMetaType::Double) {
        const double d = valore.toDouble();
        // Compared as doubles: a fraction, or a value beyond the 64-bit range, is no whole number.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 1e15)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    bool ok = false;
    const qint64 numero = valore.metaType().id() == QMetaType::QString
        ? valore.toString().trimmed().toLongLong(&ok)
        : valore.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return numero;
}

} // namespace

Eliminazione leggiEliminazione(const QVariant& elimina, const QVariant& giorni)
{
    Eliminazione e;
    if (elimina.isNull())
        return e;
    const std::optional<qint64> politica = numeroIntero(elimina);
    if (!politica || *politica < Politica::mai || *politica > Politica::dopoGiorni) {
        e.fuoriIntervallo = true;
        return e;
    }
    if (*politica != Politica::dopoGiorni) {
        e.politica = static_cast<int>(*politica);
        return e;
    }
    const std::optional<qint64> ritardo = numeroIntero(giorni);
    if (!ritardo || *ritardo < giorniMinimi || *ritardo > giorniMassimi) {
        e.fuoriIntervallo = true;
        return e;
    }
    e.politica = Politica::dopoGiorni;
    e.giorni = static_cast<int>(*ritardo);
    return e;
}

} // namespace Store
