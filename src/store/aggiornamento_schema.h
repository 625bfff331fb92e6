#pragma once

// Internal to the store: what a file made by an earlier version lacks, added at its first
// open, so that every later statement finds the schema of today.

namespace Store::detail {

struct Connessione;

// Adds the field Ripetizione to a table Impegni that lacks it, in one transaction of its own: a
// kill or a failure leaves the file as it was, and the next open tries again. The rows are not
// rewritten: the engine reads the new field as NULL in every row that was there. Does nothing
// on a file whose table has the field already, or that has no table Impegni with every other
// field (the open's caller reports that one, and the file stays as it was).
void aggiornaSchema(const Connessione& c);

} // namespace Store::detail
