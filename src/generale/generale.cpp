#include "generale/generale.h"

#include "base/sistema_qt.h"
#include "store/impostazione_password.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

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
                QStringLiteral("Impossibile aprire il database «%1»: il file non esiste. Per "
                               "creare un database nuovo in questa cartella: «VildaroDb create "
                               "%2».")
                    .arg(percorso, QDir::toNativeSeparators(g_contesto.cartella)));
        g_password = Store::leggiPassword(percorso);
    }
    return g_password;
}

// The first open of the file, on a thread of its own: the key's derivation is most of the
// open, and it needs nothing of what the main thread builds meanwhile. The connection it makes
// is the one the first pass's own open then finds and takes.
//
// Once the file is open the same thread makes the start's pass too, on handles of its own
// that Main takes over when it asks for the same pass: the same day, every row, the due view.
// A pass that failed is taken over as well: Main holds the handles it had assigned and raises
// what it met, as its own pass would have (and a file locked by another program is not waited
// for twice). Any other pass Main makes itself, as it always does.
struct PassoPreparato {
    QDate giorno;
    Store::Database db;
    Store::Recordset impegni;
    Store::Recordset config;
    Store::Recordset vista;
    std::optional<bool> abilitaMostraTutti;
    // Whether the table had rows when it was opened, before the pass purged any: what Main
    // asks of the table cursor before its own pass.
    bool conRighe = false;
    std::exception_ptr errore;
    bool fatto = false;

    Maniglie maniglie() { return { db, impegni, config, vista }; }
};

struct Preparazione {
    std::thread filo;
    Store::Database db;
    std::exception_ptr errore;
    PassoPreparato passo;
    // Set last by the thread: what it made may then be read without joining it.
    std::atomic<bool> finita = false;

    ~Preparazione()
    {
        if (filo.joinable())
            filo.join();
    }
};
std::unique_ptr<Preparazione> g_preparazione;

// Waits for the open that preparaApertura started, if any, and raises what it met there, as
// the pass's own open would have. The handle keeps the connection until the pass holds it.
std::unique_ptr<Preparazione> raccogliPreparazione()
{
    if (!g_preparazione)
        return {};
    std::unique_ptr<Preparazione> p = std::move(g_preparazione);
    if (p->filo.joinable())
        p->filo.join();
    if (p->errore)
        std::rethrow_exception(p->errore);
    return p;
}

// The start's pass, on the preparation's thread right after its open, exactly as Main would
// make it on the day `giorno`.
void preparaPasso(
    PassoPreparato& passo, const QString& percorso, const QString& connessione, const QDate& giorno)
{
    passo.giorno = giorno;
    try {
        const Maniglie m = passo.maniglie();
        apriDatabase(m, percorso, connessione);
        passo.conRighe = passo.impegni.RecordCount() >= 1;
        if (passo.conRighe) {
            aggiornaConteggi(m, giorno);
            passo.abilitaMostraTutti = scegliVista(m, false);
        }
    } catch (...) {
        passo.errore = std::current_exception();
    }
    passo.fatto = true;
}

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
    auto p = std::make_unique<Preparazione>();
    try {
        // The secret store answers through this thread's event loop: the password is read here.
        const QString percorso = percorsoDatabase();
        const QString connect = Store::stringaDiConnessione(password());
        Preparazione* q = p.get();
        const QDate giorno = oggi();
        q->filo = std::thread([q, percorso, connect, giorno] {
            try {
                q->db = Store::OpenDatabase(percorso, false, false, connect);
                preparaPasso(q->passo, percorso, connect, giorno);
            } catch (...) {
                q->errore = std::current_exception();
            }
            q->finita = true;
        });
    } catch (...) {
        p->errore = std::current_exception();
    }
    g_preparazione = std::move(p);
}

bool avvioSenzaFinestra()
{
    const Preparazione* p = g_preparazione.get();
    return p && p->finita && !p->errore && p->passo.fatto && !p->passo.errore && !p->passo.conRighe
        && g_contesto.comando.isEmpty();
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
    const std::unique_ptr<Preparazione> preparazione = raccogliPreparazione();
    PassoPreparato* passo = nullptr;
    if (preparazione && preparazione->passo.fatto && preparazione->passo.giorno == giorno
        && !soloRighe)
        passo = &preparazione->passo;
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
        preparazione->db.Close();
    // A log that an interrupted run left was folded into the file: the user hears of it once,
    // with the copies that lead back, over the window the start shows.
    const QString avvisoDiRecupero = dbImpegni.prendiAvvisoDiRecupero();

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
    g_password.fill(QChar(0));
    g_password.clear();
}

} // namespace Generale
