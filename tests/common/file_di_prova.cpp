/*
 * Reads files and folder listings whole, so that a test can compare the state before and after a
 * run. A missing file and an empty one both give no bytes.
 */
#include "common/file_di_prova.h"

#include <QDir>
#include <QFile>

QByteArray contenuto(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray contenutoConRegistro(const QString& database)
{
    QByteArray tutto;
    for (const QString& nome : { database, database + QStringLiteral("-wal") })
        tutto += nome.toUtf8() + '\n' + contenuto(nome);
    return tutto;
}

QStringList elenco(const QString& cartella)
{
    return QDir(cartella).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}
