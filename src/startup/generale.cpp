#include "startup/generale.h"

#include "mainwindow/frm_main.h"
#include "platform/message_box.h"
#include "store/password_setting.h"
#include "store/schema.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

#include <cstdio>

using Platform::MessageBox;

namespace Generale {

namespace {

Contesto g_contesto;
QPointer<frmMain> g_finestra;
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
    return Store::databasePath(g_contesto.cartella);
}

const QString& password()
{
    if (g_password.isEmpty())
        g_password = Store::leggiPassword(percorsoDatabase());
    return g_password;
}

void primaVisualizzazione(frmMain& f)
{
    Generale::rsVista.MoveFirst();
    f.abilitaIndietro(false);
    f.abilitaAvanti(Generale::rsVista.RecordCount() > 1);
    f.Corrente = 1;
    f.Aggiorna();
}

void mostra(frmMain& f)
{
    f.show();
    f.raise();
    f.activateWindow();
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
            mostra(finestra());
        return;
    }
    if (comando == u"/edit") {
        rsVista = dbImpegni.OpenRecordset(QString::fromLatin1(Store::queryTutti));
        if (rsVista.RecordCount() == 0) {
            MessageBox::exclamation(nullptr, QStringLiteral("Errore"),
                QStringLiteral(
                    "Non sono presenti appuntamenti: impossibile completare l'operazione"));
            Esci();
            return;
        }
        frmMain& f = finestra();
        rsVista.MoveFirst();
        f.Corrente = 1;
        f.Aggiorna();
        f.chkTutti->setEnabled(false);
        mostra(f);
        f.Modalità_Click(1);
        return;
    }
    if (comando == u"/new") {
        // Every step on its own: a new appointment can be typed even when
        // the view cannot be opened.
        Store::saltaSeFallisce(
            [] { rsVista = dbImpegni.OpenRecordset(QString::fromLatin1(Store::queryTutti)); });
        frmMain& f = finestra();
        f.chkTutti->setEnabled(false);
        mostra(f);
        f.Modalità_Click(0);
        return;
    }
    MessageBox::critical(nullptr, QStringLiteral("Errore"), testoParametroNonValido);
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

frmMain& finestra()
{
    if (!g_finestra)
        g_finestra = new frmMain();
    return *g_finestra;
}

frmMain* finestraSeEsiste()
{
    return g_finestra.data();
}

void Main()
{
    if (g_contesto.istanzaPrecedente) {
        MessageBox::critical(nullptr, QStringLiteral("Vildaro"), testoAltraIstanza);
        Esci();
        return;
    }

    const QString path = percorsoDatabase();
    apriDatabase(path, password());

    if (rsImpegni.RecordCount() >= 1) {
        aggiornaConteggi(QDate::currentDate());
        // Reading the check box creates the window, still hidden.
        frmMain& f = finestra();
        if (const auto abilita = scegliVista(f.chkTutti->isChecked()))
            f.chkTutti->setEnabled(*abilita);
        if (rsVista.RecordCount() >= 1)
            primaVisualizzazione(f);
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
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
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

void terminaPerErrore(const Store::StoreError& errore)
{
    std::fprintf(stderr, "Vildaro: %s\n", errore.message().toLocal8Bit().constData());
    std::fflush(stderr);
    MessageBox::critical(nullptr, QStringLiteral("Vildaro"), errore.message());
    Esci(1);
}

void ricomincia()
{
    rilasciaManiglie();
    delete g_finestra.data();
    g_finestra = nullptr;
    ComandoLetto = false;
    g_terminato = false;
    g_codice = 0;
    g_password.clear();
}

} // namespace Generale
