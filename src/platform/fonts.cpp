/*
 * Has Qt use Liberation Sans where a requested MS Sans Serif or Arial is not installed.
 */
#include "platform/fonts.h"

#include <QFont>
#include <QString>

namespace Platform {

void installaSostitutiDeiFont()
{
    const QString substitute = QStringLiteral("Liberation Sans");
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), substitute);
    QFont::insertSubstitution(QStringLiteral("Arial"), substitute);
}

} // namespace Platform
