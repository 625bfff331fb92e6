#include "app/avvio.h"

#include "app/interfaccia_qt.h"
#include "base/sistema_qt.h"
#include "base/virgolette.h"
#include "generale/generale.h"
#include "mainwindow/frm_main.h"
#include "platform/caratteri_e_stile.h"
#include "platform/fine_sessione.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTranslator>

namespace Avvio {

namespace {

InterfacciaQt& interfacciaQt()
{
    static InterfacciaQt interfaccia;
    return interfaccia;
}

// The window refuses every close request; the end of the session and SIGTERM or SIGHUP end
// the program as "Esci" does, closing the database, a refusal's box included.
void finisceComeEsci()
{
    Platform::FineSessione::installa([] { Generale::Esci(); });
}

} // namespace

void collega()
{
    Generale::impostaInterfaccia(&interfacciaQt());
}

frmMain* finestraSeEsiste()
{
    return interfacciaQt().finestraPrincipale();
}

QString percorsoBlocco(const QString& cartellaProgramma)
{
    return QDir(cartellaProgramma).filePath(QStringLiteral(".Vildaro.lock"));
}

EsitoBlocco prendiBlocco(const QString& cartellaProgramma, Os::File& blocco, QString* rifiuto)
{
    const QString percorso = percorsoBlocco(cartellaProgramma);
    const auto impossibile = [&](const QString& motivo) {
        if (rifiuto)
            *rifiuto = QStringLiteral(
                "Impossibile avviare Vildaro: il file %1, con cui il programma si accerta che "
                "nessun'altra sua istanza stia usando lo stesso database, %2. Senza di esso due "
                "istanze potrebbero modificare insieme il database. Togliere quel file (il "
                "programma ne crea uno nuovo) e avviare di nuovo il programma.")
                           .arg(Base::virgolette(percorso), motivo);
        return EsitoBlocco::Impossibile;
    };
    // Never removed: a file that is removed and made again could be locked twice at once.
    Os::File f(Base::percorsoOs(percorso), Os::File::Modo::Blocco, 0600);
    if (!f.aperto()) {
        const Os::Voce v = Os::voce(Base::percorsoOs(percorso));
        if (v.tipo == Os::Tipo::Collegamento)
            return impossibile(QStringLiteral("è un collegamento simbolico"));
        if (v.tipo == Os::Tipo::Cartella)
            return impossibile(QStringLiteral("è una cartella"));
        if (v.tipo != Os::Tipo::Assente && !v.mia)
            return impossibile(QStringLiteral("appartiene a un altro utente"));
        return impossibile(QStringLiteral("non si può aprire (%1)").arg(Base::erroreDiSistema()));
    }
    // What was opened, not what the name leads to now: another user's lock file is locked by
    // whoever that user wants, a FIFO or a device by nobody.
    const Os::Voce st = f.stato();
    if (st.tipo != Os::Tipo::File)
        return impossibile(QStringLiteral("non è un file normale"));
    if (!st.mia)
        return impossibile(QStringLiteral("appartiene a un altro utente"));
    if (!f.bloccaSubito())
        return EsitoBlocco::Occupato;
    blocco = std::move(f);
    return EsitoBlocco::Preso;
}

QString cartellaDelProgramma()
{
    const Os::Percorso eseguibile = Os::eseguibile();
    if (eseguibile.empty() || !eseguibile.has_parent_path())
        return {};
    return Base::testoDelPercorso(eseguibile.parent_path());
}

QString rifiutoCartellaSenzaNome()
{
    const Os::Percorso eseguibile = Os::eseguibile();
    if (eseguibile.empty())
        return QStringLiteral("Impossibile avviare Vildaro: il sistema non dice in quale cartella "
                              "si trova il programma, e il database è quello accanto al "
                              "programma.");
#ifdef Q_OS_WIN
    const QString comeSiLegge = QString::fromStdWString(eseguibile.parent_path().native());
#else
    const QString comeSiLegge
        = QString::fromLocal8Bit(QByteArray::fromStdString(eseguibile.parent_path().native()));
#endif
    return QStringLiteral("Impossibile avviare Vildaro: il nome della cartella del programma "
                          "(%1) non è un testo valido nella codifica del sistema, e il "
                          "programma non saprebbe aprire il database accanto a sé e non un "
                          "altro. Dare alla cartella un nome valido (per esempio di sole "
                          "lettere, cifre e trattini) e avviare di nuovo il programma.")
        .arg(comeSiLegge);
}

QString rifiutoCartella(const QString& cartellaProgramma)
{
    const Os::Percorso cartella = Base::percorsoOs(cartellaProgramma);
    const Os::Voce st = Os::voceSeguita(cartella);
    // A folder that is not there or not a folder is the database open's to report.
    if (st.tipo != Os::Tipo::Cartella)
        return {};
    if (!st.mia)
        return QStringLiteral(
            "Impossibile avviare Vildaro: la cartella del programma «%1» appartiene a un altro "
            "utente. Il database accanto al programma deve essere solo di chi lo usa: "
            "installare il programma in una cartella propria.")
            .arg(cartellaProgramma);
    if (Os::altriScrivonoIn(cartella)) {
#ifdef Q_OS_WIN
        // Windows users change a folder's rights in its properties, not with a command.
        const QString comeTogliere = QStringLiteral(
            "togliere agli altri utenti il permesso di scrivere nella cartella (nelle Proprietà "
            "della cartella, scheda Sicurezza)");
#else
        const QString comeTogliere = QStringLiteral(
            "togliere agli altri il permesso di scrivere nella cartella (chmod go-w «%1»)")
                                         .arg(cartellaProgramma);
#endif
        return QStringLiteral(
            "Impossibile avviare Vildaro: nella cartella del programma «%1» possono scrivere "
            "anche altri utenti, che potrebbero sostituire il database o impedire l'avvio del "
            "programma. Il database accanto al programma deve essere solo di chi lo usa: %2 "
            "oppure installare il programma in una cartella propria.")
            .arg(cartellaProgramma, comeTogliere);
    }
    return {};
}

int rifiutaAvvio(const QString& messaggio)
{
    collega();
    finisceComeEsci();
    Generale::terminaPerErrore(Store::ErroreDiArchivio(messaggio));
    return Generale::codiceUscita();
}

QStringList argomentiDelProgramma(int argc, const char* const* argv)
{
    QStringList argomenti;
    // On Windows argv holds the ANSI code page's form, which loses every letter outside it: the
    // wide command line has them all.
    if (const auto estesi = Os::argomentiEstesi()) {
        for (const std::wstring& argomento : *estesi)
            argomenti.append(QString::fromStdWString(argomento));
        return argomenti;
    }
    for (int i = 1; i < argc; ++i)
        argomenti.append(QString::fromLocal8Bit(argv[i]));
    return argomenti;
}

void caricaTraduzioni()
{
    static QTranslator qtbase;
    if (qtbase.isEmpty()
        && qtbase.load(QStringLiteral("qtbase_it"), Platform::cartellaTraduzioniQt()))
        QCoreApplication::installTranslator(&qtbase);
}

void preparaAperturaDalFileChiave(
    const QString& cartellaProgramma, const QStringList& argomenti, bool istanzaPrecedente)
{
    Generale::impostaContesto({ cartellaProgramma, argomenti.join(u' '), istanzaPrecedente });
    Generale::preparaApertura(true);
}

int esegui(const QString& cartellaProgramma, const QStringList& argomenti, bool istanzaPrecedente)
{
    // The database opens on a thread of its own while the rest of the start goes on here; no
    // window is shown before Main's pass, which waits for that open.
    collega();
    Generale::impostaContesto({ cartellaProgramma, argomenti.join(u' '), istanzaPrecedente });
    Generale::preparaApertura();

    caricaTraduzioni();
    Platform::caricaCaratteriAccanto(cartellaProgramma);
    Platform::installaSostitutiDeiFont();
    Platform::impostaStileDeiControlli();
    QApplication::setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The hidden window that a pass may create must not keep the program
    // running on its own; the program ends through Esci or when Main shows nothing.
    QApplication::setQuitOnLastWindowClosed(false);
    // With nothing to show the window is not built: Main would end the program without it.
    if (!istanzaPrecedente && !Generale::avvioSenzaFinestra())
        interfacciaQt().preparaFinestra();

    finisceComeEsci();

    try {
        Generale::Main();
    } catch (const Store::ErroreDiArchivio& errore) {
        Generale::terminaPerErrore(errore);
        return Generale::codiceUscita();
    }
    if (Generale::terminato())
        return Generale::codiceUscita();

    frmMain* f = finestraSeEsiste();
    if (!f || !f->isVisible())
        return 0; // nothing shown: the program ends when Main returns
    const int codice = QApplication::exec();
    return Generale::terminato() ? Generale::codiceUscita() : codice;
}

} // namespace Avvio
