#include "generale/generale.h"

#include "store/password_setting.h"
#include "store/schema.h"

#include <QCoreApplication>

#include <cstdio>

namespace Generale {

namespace {

Contesto g_contesto;
Interfaccia* g_interfaccia = nullptr;
bool g_terminato = false;
int g_codice = 0;
// Read once per process: the setting does not change under a running
// program, and asking the secret store at every save would be slow.
QString g_password;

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
    if (g_password.isEmpty())
        g_password = Store::leggiPassword(percorsoDatabase());
    return g_password;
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
        rsVista = dbImpegni.OpenRecordset(QString::fromLatin1(Store::queryTutti));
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
        Store::saltaSeFallisce(
            [] { rsVista = dbImpegni.OpenRecordset(QString::fromLatin1(Store::queryTutti)); });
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

QDate dataDiSistema()
{
    return QDate::currentDate();
}

QDate oggi()
{
    return g_contesto.orologio ? g_contesto.orologio() : dataDiSistema();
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

void Main()
{
    if (g_contesto.istanzaPrecedente) {
        interfaccia().messaggioCritico(QStringLiteral("Vildaro"), testoAltraIstanza);
        Esci();
        return;
    }

    const QString percorso = percorsoDatabase();
    apriDatabase(percorso, password());

    if (rsImpegni.RecordCount() >= 1) {
        aggiornaConteggi(oggi());
        // Reading the check box creates the window, still hidden.
        FinestraPrincipale& f = interfaccia().finestra();
        if (const auto abilita = scegliVista(f.mostraTuttiSpuntato()))
            f.abilitaMostraTutti(*abilita);
        if (rsVista.RecordCount() >= 1)
            primaVisualizzazione(f);
        else
            navigazioneAllaPrimaRiga(f);
    }

    leggiComando();
}

void Esci(int codice)
{
    if (g_terminato)
        return;
    g_terminato = true;
    g_codice = codice;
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
    interfaccia().messaggioCritico(QStringLiteral("Vildaro"), errore.messaggio());
    Esci(1);
}

void ricomincia()
{
    rilasciaManiglie();
    if (g_interfaccia)
        g_interfaccia->distruggiFinestra();
    ComandoLetto = false;
    g_terminato = false;
    g_codice = 0;
    g_password.fill(QChar(0));
    g_password.clear();
}

} // namespace Generale
