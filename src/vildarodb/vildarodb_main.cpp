// VildaroDb: the installation tool of the appointment store.

#include "store/errori.h"
#include "store/memoria_riservata.h"
#include "vildarodb/tool_commands.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

const char* const uso = "Uso:\n"
                        "  VildaroDb create CARTELLA        crea CARTELLA/Vildaro.dat con una "
                        "nuova password\n"
                        "  VildaroDb create --replace-password CARTELLA\n"
                        "                                   lo stesso, anche se una password è "
                        "già impostata:\n"
                        "                                   i database creati con quella non "
                        "si apriranno più\n"
                        "  VildaroDb set-password CARTELLA  imposta la password di "
                        "CARTELLA/Vildaro.dat,\n"
                        "                                   letta dalla prima riga dello standard "
                        "input\n"
                        "  VildaroDb check CARTELLA         apre CARTELLA/Vildaro.dat con la "
                        "password impostata\n"
                        "  VildaroDb count CARTELLA         stampa solo il numero degli "
                        "appuntamenti";

} // namespace

int main(int argc, char** argv)
{
    // The tool makes and reads passwords.
    Store::proteggiMemoria();
    QCoreApplication applicazione(argc, argv);
    const QStringList argomenti = QCoreApplication::arguments().mid(1);

    if (argomenti.size() == 1
        && (argomenti[0] == QLatin1String("--help") || argomenti[0] == QLatin1String("-h"))) {
        VildaroDb::scrivi(false, QString::fromUtf8(uso));
        return 0;
    }
    // create alone takes an option, between the command and the folder.
    QStringList parole = argomenti;
    const bool sostituisci = parole.size() == 3 && parole[0] == QLatin1String("create")
        && parole[1] == QLatin1String("--replace-password");
    if (sostituisci)
        parole.removeAt(1);
    if (parole.size() != 2 || parole[1].isEmpty()) {
        VildaroDb::scrivi(true, QString::fromUtf8(uso));
        return 2;
    }

    const QString& comando = parole[0];
    const QString& cartella = parole[1];
    try {
        if (comando == QLatin1String("create"))
            return VildaroDb::crea(cartella, sostituisci);
        if (comando == QLatin1String("set-password"))
            return VildaroDb::impostaPassword(cartella);
        if (comando == QLatin1String("check"))
            return VildaroDb::controlla(cartella);
        if (comando == QLatin1String("count"))
            return VildaroDb::conta(cartella);
    } catch (const Store::ErroreDiArchivio& e) {
        VildaroDb::scrivi(true, e.messaggio());
        return 1;
    }
    VildaroDb::scrivi(
        true, QStringLiteral("Comando sconosciuto «%1».\n").arg(comando) + QString::fromUtf8(uso));
    return 2;
}
