/*
 * Prepares the look of the program before its windows are built: font files beside it are
 * registered with Qt, the layout's families get a substitute, and on Windows the widget style is
 * set. The functions hold no state of their own and change only Qt's application-wide settings.
 */
#include "platform/caratteri_e_stile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QString>

namespace Platform {

QStringList caricaCaratteriAccanto(const QString& cartellaProgramma)
{
    QStringList famiglie;
    const QDir cartella(QDir(cartellaProgramma).filePath(QStringLiteral("caratteri")));
    const QFileInfoList file
        = cartella.entryInfoList({ QStringLiteral("*.ttf") }, QDir::Files, QDir::Name);
    for (const QFileInfo& carattere : file) {
        const int id = QFontDatabase::addApplicationFont(carattere.filePath());
        // addApplicationFont gives -1 for a file it cannot load.
        if (id >= 0)
            famiglie += QFontDatabase::applicationFontFamilies(id);
    }
    // Regular and bold files of one family both report its name.
    famiglie.removeDuplicates();
    return famiglie;
}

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
