#pragma once

// Internal to the store: the SQL functions every connection knows, so that a
// statement over many rows reads their dates and counts exactly as a cursor
// reads them, one value at a time, without a walk.
//
//   giorniMancanti(data, giorno)  days from the Julian day `giorno` to the
//                                 date that the field Data holds (the ISO text
//                                 a cursor reads as a date); NULL for a value
//                                 that a cursor reads as no date.
//   interoDi(valore)              the whole number a cursor's value gives
//                                 when read as one (QVariant::toLongLong),
//                                 NULL for NULL.

#include <sqlcipher/sqlite3.h>

namespace Store::detail {

// SQLITE_OK, or the engine's code when a function could not be registered.
int registraFunzioni(sqlite3* db);

} // namespace Store::detail
