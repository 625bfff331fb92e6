#pragma once

#include <QDir>
#include <QString>

namespace Base {

// A name as the messages show it: «name», so that spaces and odd characters
// at its ends stay visible, with the system's own separators: a path reads
// C:\Utenti\… on Windows, where no name of a file holds a "/".
inline QString virgolette(const QString& testo)
{
    return QStringLiteral("«%1»").arg(QDir::toNativeSeparators(testo));
}

} // namespace Base
