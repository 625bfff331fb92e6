// VildaroDb: the installation tool of the appointment store.

#include "base/orologio.h"
#include "calendario/comandi_calendario.h"
#include "calendario/fusi_orari.h"
#include "store/errori.h"
#include "store/memoria_riservata.h"
#include "vildarodb/avvio_all_accesso.h"
#include "vildarodb/comandi.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Shown on standard output with status 0 when help is asked for, and on standard error with status
// 2 when the words are wrong. The parsing below doesn't read it, so a command or option added
// there has to be added here by hand. It holds accents and « », hence the QString::fromUtf8 at
// each use.
const char* const uso = "Uso:\n"
                        "  VildaroDb create CARTELLA        crea CARTELLA/Vildaro.dat con una "
                        "nuova password\n"
                        "  VildaroDb create --replace-password CARTELLA\n"
                        "                                   lo stesso, anche se una password è "
                        "già impostata:\n"
                        "                                   i database creati con quella non "
                        "si apriranno più\n"
                        "  VildaroDb set-password CARTELLA  imposta la password di "
                        "CARTELLA/Vildaro.dat (la sua\n"
                        "                                   chiave di recupero), letta dalla "
                        "prima riga dello\n"
                        "                                   standard input\n"
                        "  VildaroDb chiave-di-recupero CARTELLA\n"
                        "                                   mostra di nuovo la chiave di "
                        "recupero\n"
                        "                                   (la password) di "
                        "CARTELLA/Vildaro.dat\n"
                        "  VildaroDb backup CARTELLA FILE   scrive in FILE una copia di "
                        "CARTELLA/Vildaro.dat,\n"
                        "                                   anche a programma avviato; FILE non "
                        "deve esistere\n"
                        "  VildaroDb check CARTELLA         apre CARTELLA/Vildaro.dat con la "
                        "password impostata\n"
                        "  VildaroDb count CARTELLA         stampa solo il numero degli "
                        "appuntamenti\n"
                        "  VildaroDb startup CARTELLA on|off\n"
                        "                                   avvia o no il Vildaro di CARTELLA "
                        "all'accesso,\n"
                        "                                   come «Esegui all'avvio» nelle "
                        "impostazioni\n"
                        "  VildaroDb export CARTELLA [FILE.ics] [--sovrascrivi]\n"
                        "                                   scrive gli appuntamenti in iCalendar "
                        "in FILE.ics\n"
                        "                                   o, senza file, sullo standard output; "
                        "un FILE.ics\n"
                        "                                   che c'è già solo con --sovrascrivi\n"
                        "  VildaroDb import CARTELLA FILE.ics [--dry-run] [--passati]\n"
                        "                                   aggiunge gli eventi di FILE.ics; con "
                        "--dry-run\n"
                        "                                   dice solo che cosa aggiungerebbe; "
                        "con --passati\n"
                        "                                   aggiunge anche gli eventi già "
                        "passati";

// Puts out the result of an export or import: the calendar itself first, if there is one, then the
// messages, those of `uscita` on standard output and those of `errori` on standard error. The exit
// status in `r` is left to the caller.
void stampa(const Calendario::Resoconto& r)
{
    if (!r.calendario.isEmpty()) {
        // Written by its length as bytes, not through scrivi, which is for messages and may turn
        // them into console text.
        std::fwrite(r.calendario.constData(), 1, static_cast<size_t>(r.calendario.size()), stdout);
        // scrivi need not go through the same buffer, so the calendar is pushed out before any
        // message follows it.
        std::fflush(stdout);
    }
    for (const QString& riga : r.uscita)
        VildaroDb::scrivi(false, riga);
    for (const QString& riga : r.errori)
        VildaroDb::scrivi(true, riga);
}

// export CARTELLA [FILE] and import CARTELLA FILE [--dry-run]; nullopt when the words are not
// one of these.
std::optional<int> comandoCalendario(const QStringList& parole)
{
    // Guards the parole[0] below. The other size checks stand before their indexing for the same
    // reason.
    if (parole.isEmpty())
        return std::nullopt;
    if (parole[0] == QLatin1String("export") && parole.size() >= 2 && parole.size() <= 4) {
        // What follows the folder: at most a file and the option, in either order. From `export C
        // a.ics --sovrascrivi` this takes two words, and removing the option leaves just a.ics.
        QStringList resto = parole.mid(2);
        const bool sovrascrivi = resto.removeAll(QStringLiteral("--sovrascrivi")) == 1;
        // Two words left over mean a second file or an unknown option. Overwriting makes sense
        // only with a file, so the option alone is refused too.
        if (resto.size() > 1 || (sovrascrivi && resto.isEmpty()))
            return std::nullopt;
        const Calendario::Resoconto r = Calendario::esportaCartella(
            parole[1], resto.isEmpty() ? QString() : resto[0], sovrascrivi);
        stampa(r);
        return r.stato;
    }
    if (parole[0] == QLatin1String("import") && parole.size() >= 3 && parole.size() <= 5) {
        const QStringList opzioni = parole.mid(3);
        const bool prova = opzioni.contains(QLatin1String("--dry-run"));
        const bool passati = opzioni.contains(QLatin1String("--passati"));
        // Each option found counts once, so the sizes agree only when no word is unknown or
        // repeated: `--dry-run --dry-run` gives 2 words against 1 found, and so does `--dry-run
        // x`.
        if (opzioni.size() != int(prova) + int(passati))
            return std::nullopt;
        // Has to come before the import, which needs the time zones to read the events. An empty
        // result means they are in place; otherwise it names the folder that could not be read,
        // and the import still goes on after the warning.
        const QString senzaFusi = Calendario::impostaFusiOrari();
        if (!senzaFusi.isEmpty())
            VildaroDb::scrivi(true,
                QStringLiteral("I fusi orari non si leggono dalla cartella «%1» (manca, o il "
                               "suo nome ha lettere che la libreria dei calendari non apre): un "
                               "evento con un fuso orario che il file non definisce sarà "
                               "rifiutato.")
                    .arg(senzaFusi));
        // Today's date is handed in from here, and a dry run takes this same call with `prova`
        // set.
        const Calendario::Resoconto r = Calendario::importaCartella(
            parole[1], parole[2], prova, Base::dataDiSistema(), passati);
        stampa(r);
        return r.stato;
    }
    return std::nullopt;
}

} // namespace

// Tries the forms in turn: help, export and import, startup, backup, then the commands that take
// just a folder. Status 2 means the words were not understood and no command was run; 1 is
// returned here for an ErroreDiArchivio, whose message goes to standard error; otherwise the
// command's own status is passed on.
int main(int argc, char** argv)
{
    // The tool makes and reads passwords.
    Store::proteggiMemoria();
    QCoreApplication applicazione(argc, argv);
    // arguments() needs the application object made above; mid(1) drops the program's name.
    const QStringList argomenti = QCoreApplication::arguments().mid(1);
    // A word whose bytes are no text of the system's encoding (a folder named with bytes that
    // are no UTF-8) would reach the tool with those bytes replaced, naming another folder.
    for (int i = 1; i < argc; ++i) {
        const QByteArray byte(argv[i]);
        // Decoding and encoding again must give back the same bytes. With UTF-8, a lone byte E8
        // decodes to the replacement character, which encodes as EF BF BD, so the word is refused.
        if (QFile::encodeName(QFile::decodeName(byte)) != byte) {
            VildaroDb::scrivi(true,
                QStringLiteral("L'argomento «%1» non è un testo valido nella codifica del "
                               "sistema, e non si può sapere quale cartella o file nomini: dare "
                               "alla cartella un nome valido e ripetere il comando.")
                    .arg(QFile::decodeName(byte)));
            return 2;
        }
    }

    if (argomenti.size() == 1
        && (argomenti[0] == QLatin1String("--help") || argomenti[0] == QLatin1String("-h"))) {
        VildaroDb::scrivi(false, QString::fromUtf8(uso));
        return 0;
    }
    if (!argomenti.isEmpty()
        && (argomenti[0] == QLatin1String("export") || argomenti[0] == QLatin1String("import"))) {
        // An empty file word would reach esportaCartella as an empty name, just as when no file is
        // given and the calendar goes to standard output.
        const bool parolaVuota = std::ranges::any_of(argomenti, &QString::isEmpty);
        // The test is whether there is a status at all, not its value, so a successful 0 returns
        // here as well.
        if (const auto stato = parolaVuota ? std::nullopt : comandoCalendario(argomenti))
            return *stato;
        VildaroDb::scrivi(true, QString::fromUtf8(uso));
        return 2;
    }
    if (!argomenti.isEmpty() && argomenti[0] == QLatin1String("startup")) {
        const bool valido = argomenti.size() == 3 && !argomenti[1].isEmpty()
            && (argomenti[2] == QLatin1String("on") || argomenti[2] == QLatin1String("off"));
        if (!valido) {
            VildaroDb::scrivi(true, QString::fromUtf8(uso));
            return 2;
        }
        try {
            return VildaroDb::impostaAvvioAllAccesso(
                argomenti[1], argomenti[2] == QLatin1String("on"));
        } catch (const Store::ErroreDiArchivio& e) {
            VildaroDb::scrivi(true, e.messaggio());
            return 1;
        }
    }
    // Handled apart because it takes two paths, while the code below accepts one folder only.
    if (argomenti.size() == 3 && argomenti[0] == QLatin1String("backup")) {
        if (argomenti[1].isEmpty() || argomenti[2].isEmpty()) {
            VildaroDb::scrivi(true, QString::fromUtf8(uso));
            return 2;
        }
        try {
            return VildaroDb::copiaDiSicurezza(argomenti[1], argomenti[2]);
        } catch (const Store::ErroreDiArchivio& e) {
            VildaroDb::scrivi(true, e.messaggio());
            return 1;
        }
    }
    // create alone takes an option, between the command and the folder.
    QStringList parole = argomenti;
    // `create --replace-password C` becomes `create C`, with the choice kept in `sostituisci`. In
    // `create C --replace-password` the option is not in second place, so three words remain and
    // the usage is shown.
    const bool sostituisci = parole.size() == 3 && parole[0] == QLatin1String("create")
        && parole[1] == QLatin1String("--replace-password");
    if (sostituisci)
        parole.removeAt(1);
    if (parole.size() != 2 || parole[1].isEmpty()) {
        VildaroDb::scrivi(true, QString::fromUtf8(uso));
        return 2;
    }

    // References into `parole`, which must not change from here on.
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
        if (comando == QLatin1String("chiave-di-recupero"))
            return VildaroDb::mostraChiave(cartella);
    } catch (const Store::ErroreDiArchivio& e) {
        VildaroDb::scrivi(true, e.messaggio());
        return 1;
    }
    // Reached when there are two words but the first matches no command, as in `foo C`; the word
    // is named ahead of the usage.
    VildaroDb::scrivi(
        true, QStringLiteral("Comando sconosciuto «%1».\n").arg(comando) + QString::fromUtf8(uso));
    return 2;
}
