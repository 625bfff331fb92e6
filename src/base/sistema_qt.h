#pragma once

// The operating system layer (src/os) speaks std::filesystem::path and the system's own
// error text; these give them from and to Qt's strings, for the store and the programs above it.

#include "os/sistema.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace Base {

inline Os::Percorso percorsoOs(const QString& percorso)
{
#ifdef Q_OS_WIN
    return Os::Percorso(percorso.toStdWString());
#else
    return Os::Percorso(QFile::encodeName(percorso).toStdString());
#endif
}

// The text of a path that the system named, when a text names exactly that path: on POSIX a name
// that is not valid in the local 8-bit encoding (bytes that are no UTF-8) has none, and a text
// made of it by replacing those bytes would lead elsewhere. Empty then.
inline QString testoDelPercorso(const Os::Percorso& percorso)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(percorso.native());
#else
    const QByteArray byte = QByteArray::fromStdString(percorso.native());
    const QString testo = QFile::decodeName(byte);
    return QFile::encodeName(testo) == byte ? testo : QString();
#endif
}

// A file name for the engine, which takes UTF-8 on every system: on Windows QFile::encodeName
// gives the ANSI code page, which loses every letter outside it.
inline QByteArray percorsoPerIlMotore(const QString& percorso)
{
#ifdef Q_OS_WIN
    return percorso.toUtf8();
#else
    return QFile::encodeName(percorso);
#endif
}

// Whether anything is at the path: a dangling link or an entry we may not read counts as there.
inline bool esisteVoce(const QString& percorso)
{
    return Os::voce(percorsoOs(percorso)).tipo != Os::Tipo::Assente;
}

// The reason of the system call that failed last.
inline QString erroreDiSistema()
{
    return QString::fromLocal8Bit(Os::ultimoErrore());
}

} // namespace Base
