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

    // The database is the one beside the executable, named by the executable's own path, never
    // by a relative one: a folder the program cannot name is refused, not replaced by another.
    const QString cartella = Avvio::cartellaDelProgramma();
    if (cartella.isEmpty())
        return Avvio::rifiutaAvvio(Avvio::rifiutoCartellaSenzaNome());
    // Fixed at start: whether an earlier instance is running.
    if (const QString rifiuto = Avvio::rifiutoCartella(cartella); !rifiuto.isEmpty())
        return Avvio::rifiutaAvvio(rifiuto);
    Os::File blocco;
    const bool istanzaPrecedente = !Avvio::prendiBlocco(cartella, blocco);

    return Avvio::esegui(cartella, argomenti, istanzaPrecedente);
}
