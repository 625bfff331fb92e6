#include "app/avvio.h"
#include "version.h"

#include <QApplication>
#include <QLockFile>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vildaro"));
    QApplication::setApplicationVersion(QString::fromLatin1(Versione::testo));

    // Fixed at start: whether an earlier instance is running.
    const QString cartella = QCoreApplication::applicationDirPath();
    QLockFile blocco(Avvio::percorsoBlocco(cartella));
    const bool istanzaPrecedente = !Avvio::prendiBlocco(blocco);

    return Avvio::esegui(cartella, QCoreApplication::arguments().mid(1), istanzaPrecedente);
}
