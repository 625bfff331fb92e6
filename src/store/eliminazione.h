#pragma once

// The purge settings of the settings row read one way, for the refresh pass that acts on them
// and the settings dialog that shows them: what another program stored there may lie outside
// what the dialog writes, and neither may read it differently from the other.

#include <QVariant>

namespace Store {

// The policies of `Elimina`, and the range of `giorni` under the third.
namespace Politica {
inline constexpr int mai = 0;
inline constexpr int allaScadenza = 1;
inline constexpr int dopoGiorni = 2;
} // namespace Politica
inline constexpr int giorniMinimi = 1;
inline constexpr int giorniMassimi = 10;

struct Eliminazione {
    // The policy in force: `mai` for every stored value outside the range.
    int politica = Politica::mai;
    // The delay in force under `dopoGiorni`, giorniMinimi to giorniMassimi; 0 otherwise.
    int giorni = 0;
    // The stored values name no policy of the range (a policy other than 0, 1 or 2, a delay of
    // policy 2 outside 1 to 10, or a value that is not a whole number): every row is kept until
    // the user saves new settings. A missing policy is no value at all, and means `mai`.
    bool fuoriIntervallo = false;
};

Eliminazione leggiEliminazione(const QVariant& elimina, const QVariant& giorni);

} // namespace Store
