#pragma once

// A test's database made once and copied: making one derives its key, which is most of the
// time of a small test's row, and many times that under the sanitizers, for every row of every
// test that starts from a new file.

#include <QString>

// A new database at `percorso`, byte for byte what Store::creaDatabase makes with `password`
// (its rights included): the first call of the test program for that password makes it, every
// call copies that one. Fails the test when the file exists already or cannot be written.
void creaDatabaseDiProva(const QString& percorso, const QString& password);
