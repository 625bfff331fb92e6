#pragma once

#include <QString>

namespace Base {

// A name as the messages show it: «name», so that spaces and odd characters
// at its ends stay visible.
inline QString virgolette(const QString& testo)
{
    return QStringLiteral("«%1»").arg(testo);
}

} // namespace Base
