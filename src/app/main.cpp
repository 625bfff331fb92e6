#include "app/avvio.h"
#include "store/memoria_riservata.h"
#include "version.h"

#include "os/sistema.h"
#include <QApplication>

int main(int argc, char* argv[])
{
    // The password will be in this process's memory.
    Store::proteggiMemoria();

    // The whole argument text is the program's, compared as it is: Qt is
    // given none of it, so that "-platform x", "-reverse" or "-style=y" are
    // wrong arguments like any other. The platform comes from the environment.
    const QStringList argomenti = Avvio::argomentiDelProgramma(argc, argv);
    int argcQt = 1;
    char* argvQt[] = { argv[0], nullptr };
    QApplication app(argcQt, argvQt);
    QApplication::setApplicationName(QStringLiteral("Vildaro"));
    QApplication::setApplicationVersion(QString::fromLatin1(Versione::testo));

    // Fixed at start: whether an earlier instance is running.
    const QString cartella = QCoreApplication::applicationDirPath();
    if (const QString rifiuto = Avvio::rifiutoCartella(cartella); !rifiuto.isEmpty())
        return Avvio::rifiutaAvvio(rifiuto);
    Os::File blocco;
    const bool istanzaPrecedente = !Avvio::prendiBlocco(cartella, blocco);

    return Avvio::esegui(cartella, argomenti, istanzaPrecedente);
}
