#pragma once

// What a test reads back from disk to show what a run left there.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// A file's bytes; empty when it cannot be read.
inline QByteArray contenuto(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database's bytes and those of its write-ahead log, each under its name: equal contents mean
// nothing was written, whether to the file or to the log.
inline QByteArray contenutoConRegistro(const QString& database)
{
    QByteArray tutto;
    for (const QString& nome : { database, database + QStringLiteral("-wal") })
        tutto += nome.toUtf8() + '\n' + contenuto(nome);
    return tutto;
}

// Every entry of a folder, hidden ones included.
inline QStringList elenco(const QString& cartella)
{
    return QDir(cartella).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}
