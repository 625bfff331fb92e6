#pragma once

// The operating system layer (platform/os) speaks std::filesystem::path and the system's own
// error text; these give them from and to Qt's strings, for the store and the programs above it.

#include "platform/os/sistema.h"

#include <QFile>
#include <QString>

namespace Store {

inline Os::Percorso percorsoOs(const QString& percorso)
{
#ifdef Q_OS_WIN
    return Os::Percorso(percorso.toStdWString());
#else
    return Os::Percorso(QFile::encodeName(percorso).toStdString());
#endif
}

// The reason of the system call that failed last.
inline QString erroreDiSistema()
{
    return QString::fromLocal8Bit(Os::ultimoErrore());
}

} // namespace Store
