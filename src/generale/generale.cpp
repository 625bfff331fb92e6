#include "generale/generale.h"

#include "base/sistema_qt.h"
#include "base/virgolette.h"
#include "generale/apertura_preparata.h"
#include "store/impostazione_password.h"
#include "store/memoria_riservata.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <cstdio>
#include <exception>
#include <memory>

namespace Generale {

namespace {

Contesto g_contesto;
Interfaccia* g_interfaccia = nullptr;
bool g_terminato = false;
int g_codice = 0;
// A failure is being reported: an end requested while its box is up (the session's end, SIGTERM)
// still ends with a failure's status, not with Esci's 0.
bool g_fallito = false;
// Read once per process: the setting does not change under a running
// program, and asking the secret store at every save would be slow.
QString g_password;
// The day of the last pass over the whole table, while its table cursor is held.
std::optional<QDate> g_giornoContato;

const QString testoAltraIstanza = QStringLiteral(
    "Un'altra istanza della stessa applicazione è già attiva. Quella corrente verrà "
    "terminata.");

const QString testoParametroNonValido
    = QStringLiteral("E' stato specificato un parametro non valido.\r\n"
                     "I parametri validi sono:\r\n"
                     "\r\n"
                     "[nessun parametro]     -     esecuzione normale\r\n"
                     "/new                                  -     modalità inserimento\r\n"
                     "/edit                                   -     modalità modifica");

QString percorsoDatabase()
{
    return Store::percorsoDatabase(g_contesto.cartella);
}

const QString& password()
{
    if (g_password.isEmpty()) {
        // Without a database there is no password to ask for: what is missing is the database,
        // which only the installation tool makes.
        const QString percorso = percorsoDatabase();
        if (!Base::esisteVoce(percorso))
            throw Store::ErroreDiArchivio(
                QStringLiteral("Impossibile aprire il database %1: il file non esiste. Per "
                               "creare un database nuovo in questa cartella: «VildaroDb create "
                               "%2».")
                    .arg(Base::virgolette(percorso), Store::cartellaPerIlComando(percorso)));
        g_password = Store::leggiPassword(percorso);
    }
    return g_password;
}

// The start's first open and pass, while Main has not yet taken them.
std::unique_ptr<AperturaPreparata> g_preparazione;

// The navigation buttons for the view at its first row: nothing before it, something after it
// when it has more than one row. An empty view leaves all four disabled: they lead nowhere.
void navigazioneAllaPrimaRiga(FinestraPrincipale& f)
{
    f.abilitaIndietro(false);
    f.abilitaAvanti(Generale::rsVista.RecordCount() > 1);
}

void primaVisualizzazione(FinestraPrincipale& f)
{
    Generale::rsVista.MoveFirst();
    navigazioneAllaPrimaRiga(f);
    f.impostaCorrente(1);
    f.Aggiorna();
}

// What the first run does with the command line; later runs see it empty.
void leggiComando()
{
    QString comando;
    if (!ComandoLetto)
        comando = g_contesto.comando;
    ComandoLetto = true;

    if (comando.isEmpty()) {
        if (rsImpegni.RecordCount() >= 1)
            interfaccia().finestra().mostra();
        return;
    }
    if (comando == u"/edit") {
        rsVista = dbImpegni.OpenRecordset(
            QString::fromLatin1(Store::queryTutti), Store::TipoVista::perDifferenza);
        if (rsVista.RecordCount() == 0) {
            interfaccia().messaggioEsclamativo(QStringLiteral("Errore"),
                QStringLiteral(
                    "Non sono presenti appuntamenti: impossibile completare l'operazione"));
            Esci();
            return;
        }
        // The full list replaces the view the pass chose: the buttons follow it, so that the
        // label names the row on display after every move.
        FinestraPrincipale& f = interfaccia().finestra();
        primaVisualizzazione(f);
        f.abilitaMostraTutti(false);
        f.mostra();
        f.Modalità_Click(IndiceModalità::modifica);
        return;
    }
    if (comando == u"/new") {
        // Every step on its own: a new appointment can be typed even when
        // the view cannot be opened.
        Store::saltaSeFallisce([] {
            rsVista = dbImpegni.OpenRecordset(
                QString::fromLatin1(Store::queryTutti), Store::TipoVista::perDifferenza);
        });
        FinestraPrincipale& f = interfaccia().finestra();
        Store::saltaSeFallisce([&f] {
            navigazioneAllaPrimaRiga(f);
            f.impostaCorrente(1);
            if (rsVista.RecordCount() >= 1)
                rsVista.MoveFirst();
        });
        f.abilitaMostraTutti(false);
        f.mostra();
        f.Modalità_Click(IndiceModalità::nuovo);
        return;
    }
    // Whoever typed the argument in a terminal reads the valid ones there too, while the box
    // waits for its answer.
    QString righe = testoParametroNonValido;
    righe.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    std::fprintf(stderr, "%s\n", righe.toLocal8Bit().constData());
    std::fflush(stderr);
    interfaccia().messaggioCritico(QStringLiteral("Errore"), testoParametroNonValido);
    Esci();
}

} // namespace

void impostaContesto(const Contesto& contesto)
{
    g_contesto = contesto;
}

const Contesto& contesto()
{
    return g_contesto;
}

QDate oggi()
{
    return g_contesto.orologio ? g_contesto.orologio() : Base::dataDiSistema();
}

void impostaInterfaccia(Interfaccia* interfaccia)
{
    g_interfaccia = interfaccia;
}

Interfaccia& interfaccia()
{
    if (!g_interfaccia)
        throw Store::ErroreDiProgrammazione("Generale::impostaInterfaccia was not called");
    return *g_interfaccia;
}

void preparaApertura(bool soloDalFileChiave)
{
    if (g_preparazione || g_contesto.istanzaPrecedente)
        return;
    if (soloDalFileChiave && !Base::esisteVoce(Store::percorsoFileChiave(percorsoDatabase())))
        return;
    // Qt takes the first thread that asks for its thread data for the main one, which the
    // application object must then be made on: this thread asks before the open's can.
    QThread::currentThread();
    try {
        // The secret store answers through this thread's event loop: the password is read here.
        g_preparazione = std::make_unique<AperturaPreparata>(
            percorsoDatabase(), Store::stringaDiConnessione(password()), oggi());
    } catch (...) {
        g_preparazione = std::make_unique<AperturaPreparata>(std::current_exception());
    }
}

bool avvioSenzaFinestra()
{
    return g_preparazione && g_preparazione->finitaSenzaRighe() && g_contesto.comando.isEmpty();
}

void Main()
{
    if (g_contesto.istanzaPrecedente) {
        interfaccia().messaggioCritico(QStringLiteral("Vildaro"), testoAltraIstanza);
        Esci();
        return;
    }

    // On the day of the last pass, the rows written through its table cursor since (a save, a
    // deletion) are the only ones whose count can have changed: only they are counted again.
    // A new day, "Mostra tutti" or a cancelled edit count every row.
    const QDate giorno = oggi();
    std::optional<QList<qint64>> soloRighe;
    if (g_giornoContato == giorno && !rsImpegni.assente()) {
        if (QList<qint64> scritte = rsImpegni.righeScritte(); !scritte.isEmpty())
            soloRighe = std::move(scritte);
    }
    const std::unique_ptr<AperturaPreparata> preparazione = std::move(g_preparazione);
    if (preparazione)
        preparazione->attendi();
    PassoPreparato* passo = preparazione && !soloRighe ? preparazione->passoDel(giorno) : nullptr;
    const QString percorso = percorsoDatabase();
    g_giornoContato.reset();
    if (passo) {
        dbImpegni = std::move(passo->db);
        rsImpegni = std::move(passo->impegni);
        rsConfig = std::move(passo->config);
        if (passo->errore)
            std::rethrow_exception(passo->errore);
    } else {
        apriDatabase(percorso, password());
    }
    if (preparazione)
        preparazione->chiudi();
    // A log that an interrupted run left was folded into the file: the user hears of it once,
    // with the copies that lead back, over the window the start shows.
    QString avvisoDiRecupero = dbImpegni.prendiAvvisoDiRecupero();
    // At the start only: the one that VildaroDb gave when it folded a log in before this start
    // (scripts/run.sh counts the appointments first) is said by this window too.
    if (!ComandoLetto) {
        const QString lasciato = Store::prendiAvvisoLasciato(percorso);
        if (!lasciato.isEmpty())
            avvisoDiRecupero = avvisoDiRecupero.isEmpty()
                ? lasciato
                : lasciato + QStringLiteral("\r\n\r\n") + avvisoDiRecupero;
    }

    if (passo ? passo->conRighe : rsImpegni.RecordCount() >= 1) {
        if (!passo)
            aggiornaConteggi(giorno, soloRighe);
        g_giornoContato = giorno;
        // Reading the check box creates the window, still hidden.
        FinestraPrincipale& f = interfaccia().finestra();
        std::optional<bool> abilita;
        if (passo && !f.mostraTuttiSpuntato()) {
            rsVista = std::move(passo->vista);
            abilita = passo->abilitaMostraTutti;
        } else {
            abilita = scegliVista(f.mostraTuttiSpuntato());
        }
        if (abilita)
            f.abilitaMostraTutti(*abilita);
        if (rsVista.RecordCount() >= 1)
            primaVisualizzazione(f);
        else
            navigazioneAllaPrimaRiga(f);
    }

    leggiComando();
    if (!avvisoDiRecupero.isEmpty() && !g_terminato)
        interfaccia().messaggioEsclamativo(QStringLiteral("Vildaro"), avvisoDiRecupero);
}

void Esci(int codice)
{
    if (g_terminato)
        return;
    g_terminato = true;
    g_codice = g_fallito ? 1 : codice;
    rilasciaManiglie();
    // The program ends: the password read at the start goes with its other copies.
    Store::cancella(g_password);
    // Every window goes, without asking anyone: hiding does not send the close
    // request that would lead back here.
    if (g_interfaccia)
        g_interfaccia->nascondiFinestre();
    // Leaves every event loop, a modal dialog's included.
    QCoreApplication::exit(codice);
}

bool terminato()
{
    return g_terminato;
}

int codiceUscita()
{
    return g_codice;
}

void terminaPerErrore(const Store::ErroreDiArchivio& errore)
{
    std::fprintf(stderr, "Vildaro: %s\n", errore.messaggio().toLocal8Bit().constData());
    std::fflush(stderr);
    g_fallito = true;
    interfaccia().messaggioCritico(QStringLiteral("Vildaro"), errore.messaggio());
    Esci(1);
}

void ricomincia()
{
    g_preparazione.reset();
    rilasciaManiglie();
    if (g_interfaccia)
        g_interfaccia->distruggiFinestra();
    ComandoLetto = false;
    g_giornoContato.reset();
    g_terminato = false;
    g_codice = 0;
    g_fallito = false;
    Store::cancella(g_password);
}

} // namespace Generale
