#include "app/avvio.h"
#include "platform/caricamento_caratteri.h"
#include "store/memoria_riservata.h"
#include "version.h"

#include "os/sistema.h"
#include <QApplication>

int main(int argc, char* argv[])
{
    // The password will be in this process's memory.
    Store::proteggiMemoria();
    // With no session bus the program starts none, nor does any library for it. First, as it
    // changes the environment, which the threads started below read.
    Os::nessunBusDaAvviare();
    // A request to end the program (SIGTERM, SIGHUP, the console's close) that comes during the
    // start waits for the event loop, which ends the program as "Esci" does: left to the
    // system's default it would kill the process while the start's pass writes the file.
    Os::canaleDiFine();
    // The fonts' configuration loads meanwhile; the window built later finds it ready.
    const Platform::CaricamentoCaratteri caratteri;

    // The whole argument text is the program's, compared as it is: Qt is
    // given none of it, so that "-platform x", "-reverse" or "-style=y" are
    // wrong arguments like any other. The platform comes from the environment.
    const QStringList argomenti = Avvio::argomentiDelProgramma(argc, argv);

    // The database is the one beside the executable, named by the executable's own path, never
    // by a relative one: a folder the program cannot name is refused, not replaced by another.
    // The folder, its checks and the lock need no Qt application: they come first, so that
    // with the password in the key file the key's derivation (most of the start's own work)
    // runs while Qt loads its platform. A refusal waits for the application to show its box.
    const QString cartella = Avvio::cartellaDelProgramma();
    QString rifiuto
        = cartella.isEmpty() ? Avvio::rifiutoCartellaSenzaNome() : Avvio::rifiutoCartella(cartella);
    Os::File blocco;
    // Fixed at start: whether an earlier instance is running. A lock that cannot be taken
    // refuses the start: running without one would let two instances share the database.
    bool istanzaPrecedente = false;
    if (rifiuto.isEmpty())
        istanzaPrecedente
            = Avvio::prendiBlocco(cartella, blocco, &rifiuto) == Avvio::EsitoBlocco::Occupato;
    if (rifiuto.isEmpty())
        Avvio::preparaAperturaDalFileChiave(cartella, argomenti, istanzaPrecedente);

    // Qt is given none of the arguments, so that "-platform x", "-reverse" or "-style=y" are
    // wrong arguments like any other. The platform comes from the environment.
    int argcQt = 1;
    char* argvQt[] = { argv[0], nullptr };
    QApplication app(argcQt, argvQt);
    QApplication::setApplicationName(QStringLiteral("Vildaro"));
    QApplication::setApplicationVersion(QString::fromLatin1(Versione::testo));
    if (!rifiuto.isEmpty())
        return Avvio::rifiutaAvvio(rifiuto);

    return Avvio::esegui(cartella, argomenti, istanzaPrecedente);
}
