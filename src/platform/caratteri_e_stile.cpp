#include "platform/caratteri_e_stile.h"

#include <QApplication>
#include <QFont>
#include <QString>

namespace Platform {

void installaSostitutiDeiFont()
{
    const QString substitute = QStringLiteral("Liberation Sans");
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), substitute);
    QFont::insertSubstitution(QStringLiteral("Arial"), substitute);
}

void impostaStileDeiControlli()
{
#ifdef Q_OS_WIN
    QApplication::setStyle(QStringLiteral("Windows"));
#endif
}

} // namespace Platform
