#pragma once

// The sqlcipher shell on a database file, as an installation would use it.

#include <QByteArray>
#include <QString>

// Runs `comandi` in the sqlcipher shell on `db`, the key given on its standard
// input, never on its command line. Returns what the shell printed, its errors
// included.
QString sqlcipher(const QString& db, const QString& password, const QByteArray& comandi);
