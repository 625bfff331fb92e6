#pragma once

// What a test reads back from disk to show what a run left there.

#include <QByteArray>
#include <QString>
#include <QStringList>

// A file's bytes; empty when it cannot be read.
QByteArray contenuto(const QString& percorso);

// A database's bytes and those of its write-ahead log, each under its name: equal contents mean
// nothing was written, whether to the file or to the log.
QByteArray contenutoConRegistro(const QString& database);

// Every entry of a folder, hidden ones included.
QStringList elenco(const QString& cartella);
