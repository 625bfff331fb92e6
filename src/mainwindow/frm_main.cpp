#include "mainwindow/frm_main.h"

#include "about/frm_info.h"
#include "base/ripetizione.h"
#include "base/testo_data.h"
#include "editsave/salvataggio_modifica.h"
#include "generale/passata_di_aggiornamento.h"
#include "inputchecks/verifiche_immissione.h"
#include "mainwindow/icona.h"
#include "mainwindow/indicatore_priorita.h"
#include "platform/message_box.h"
#include "settings/frm_config.h"
#include "store/schema.h"
#include "widgets/annuncio.h"
#include "widgets/casella_cifre.h"
#include "widgets/casella_filtrata.h"
#include "widgets/controlli.h"
#include "widgets/etichetta_adattata.h"
#include "widgets/pulsante_menu.h"
#include "widgets/pulsante_testo.h"
#include "widgets/spunta_adattata.h"
#include "widgets/tendina.h"
#include "widgets/twip.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

using Controlli::casella;
using Controlli::pulsante;
using Platform::MessageBox;
using Store::saltaSeFallisce;
using Twip::rettangolo;

namespace {
// The mode buttons by name.
constexpr int nuovo = Generale::IndiceModalità::nuovo;
constexpr int modifica = Generale::IndiceModalità::modifica;
constexpr int elimina = Generale::IndiceModalità::elimina;
} // namespace

frmMain::frmMain(Collegamenti collegamenti, QWidget* parent)
    : FinestraFissa(4875, 2325, parent)
    , m_collegamenti(std::move(collegamenti))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Vildaro"));
    setWindowIcon(Icona::vildaro());
    creaControlli();
    collegaPulsanti();
    impostaOrdineTab();
    apriAllaScrittura(false);
    m_annuncio = new Annuncio(this);
}

void frmMain::creaControlli()
{
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(rettangolo(120, 120, 4335, 1695));
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setFrameShadow(QFrame::Sunken);

    txtData = Controlli::disponi(new CasellaFiltrata(tastoAmmessoData, Frame1),
        QStringLiteral("txtData"), rettangolo(240, 240, 1215, 285),
        QStringLiteral("Immettere una data valida"));
    txtInizio = casella(Frame1, QStringLiteral("txtInizio"), rettangolo(1680, 240, 735, 285),
        QStringLiteral("Immettere un'ora valida"));
    Label5 = new QLabel(QStringLiteral("-"), Frame1);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(rettangolo(2520, 240, 135, 255));
    Label5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // 9.75 pt: QFont's size argument is a whole number, so the size is set apart.
    QFont trattino(QStringLiteral("MS Sans Serif"));
    trattino.setPointSizeF(9.75);
    Label5->setFont(trattino);
    txtFine = casella(Frame1, QStringLiteral("txtFine"), rettangolo(2760, 240, 735, 285),
        QStringLiteral("Immettere un'ora valida"));

    Priorità = new IndicatorePriorita(Frame1);
    Priorità->setObjectName(QStringLiteral("Priorità"));
    Priorità->setGeometry(rettangolo(3720, 240, 285, 285));

    txtAnticipo = Controlli::disponi(new CasellaCifre(anticipoMassimo, Frame1),
        QStringLiteral("txtAnticipo"), rettangolo(3720, 240, 375, 285),
        QStringLiteral("Immettere un valore compreso tra 1 e 30"));
    txtAnticipo->hide();

    txtDescrizione = casella(Frame1, QStringLiteral("txtDescrizione"),
        rettangolo(240, 720, 3855, 735), QStringLiteral("Immettere una descrizione"));
    txtDescrizione->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // A screen reader names each box by what it holds; the tool tips stay what they are.
    txtData->setAccessibleName(QStringLiteral("Data"));
    txtInizio->setAccessibleName(QStringLiteral("Ora di inizio"));
    txtFine->setAccessibleName(QStringLiteral("Ora di fine"));
    txtAnticipo->setAccessibleName(QStringLiteral("Giorni di preavviso"));
    txtDescrizione->setAccessibleName(QStringLiteral("Descrizione"));

    // Below the description, on the frame's lower edge as "Mostra tutti" is, between the
    // description's box and the mode buttons, and flush with the box's right side.
    cboRipetizione = new Tendina(this);
    cboRipetizione->setObjectName(QStringLiteral("cboRipetizione"));
    cboRipetizione->setGeometry(rettangolo(2880, 1590, 1335, 285));
    cboRipetizione->setAccessibleName(QStringLiteral("Ripetizione"));
    cboRipetizione->setToolTip(QStringLiteral("Ripetizione"));
    for (const auto& [nome, regola] :
        { std::pair { "Nessuna", "" }, std::pair { "Ogni settimana", "FREQ=WEEKLY" },
            std::pair { "Ogni mese", "FREQ=MONTHLY" }, std::pair { "Ogni anno", "FREQ=YEARLY" } })
        cboRipetizione->addItem(QString::fromUtf8(nome), QString::fromLatin1(regola));

    // The box sits on the frame's lower edge: it hides that stretch of the edge behind its own
    // background instead of letting it run through the caption.
    chkTutti = new SpuntaAdattata(QStringLiteral("Mostra tutti"), this);
    chkTutti->setObjectName(QStringLiteral("chkTutti"));
    chkTutti->setGeometry(rettangolo(120, 1680, 1215, 195));

    const QStringList modi
        = { QStringLiteral("Nuovo"), QStringLiteral("Modifica"), QStringLiteral("Elimina") };
    const int sinistraModi[] = { 120, 840, 1680 };
    for (int i = 0; i < 3; ++i)
        Modalità.append(pulsante(this, QStringLiteral("Modalità(%1)").arg(i), modi[i],
            rettangolo(sinistraModi[i], 1920, 735, 255)));

    lblPos = new EtichettaAdattata(this);
    lblPos->setObjectName(QStringLiteral("lblPos"));
    lblPos->setGeometry(rettangolo(2520, 1920, 735, 255));
    lblPos->setFrameShape(QFrame::Box);
    lblPos->setAlignment(Qt::AlignCenter);
    QPalette bianco = lblPos->palette();
    bianco.setColor(QPalette::Window, Qt::white);
    lblPos->setPalette(bianco);

    const QStringList frecce
        = { QStringLiteral("|<"), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral(">|") };
    const QStringList nomiFrecce = { QStringLiteral("Primo"), QStringLiteral("Precedente"),
        QStringLiteral("Successivo"), QStringLiteral("Ultimo") };
    const int sinistraFrecce[] = { 3360, 3720, 4080, 4320 };
    for (int i = 0; i < 4; ++i) {
        auto* p = pulsante(this, QStringLiteral("Record(%1)").arg(i), frecce[i],
            rettangolo(sinistraFrecce[i], 1920, 255, 255));
        p->setAccessibleName(nomiFrecce[i]);
        Record.append(p);
    }

    const QStringList lettere = { QStringLiteral("C"), QStringLiteral("I"), QStringLiteral("E") };
    const QStringList nomiMenu
        = { QStringLiteral("Configura"), QStringLiteral("Info"), QStringLiteral("Esci") };
    const int cimaMenu[] = { 240, 600, 960 };
    const int larghezzaAperta[] = { 900, 500, 500 };
    for (int i = 0; i < 3; ++i) {
        auto* p = new PulsanteMenu(
            lettere[i], nomiMenu[i], QRect(4560, cimaMenu[i], 255, 255), larghezzaAperta[i], this);
        p->setObjectName(QStringLiteral("Menù(%1)").arg(i));
        Menù.append(p);
    }

    connect(chkTutti, &QCheckBox::clicked, this, [this] { chkTutti_Click(); });
}

void frmMain::collegaPulsanti()
{
    for (int i = 0; i < Modalità.size(); ++i) {
        PulsanteTesto* p = Modalità[i];
        connect(p, &PulsanteTesto::cliccato, this, [this, i] { Modalità_Click(i); });
        // A repaint resets the style and draws the caption of the current mode.
        connect(p, &PulsanteTesto::ridipinturaRichiesta, this, [this, p, i] {
            p->ripristinaStile();
            p->impostaDidascalia(didascaliaModalità(i));
        });
        // After every move over and every repaint of any mode button, "Elimina"
        // is drawn again on the third in its own current style.
        const auto ridisegnaElimina
            = [this] { Modalità[elimina]->impostaDidascalia(QStringLiteral("Elimina")); };
        connect(p, &PulsanteTesto::movimentoGestito, this, ridisegnaElimina);
        connect(p, &PulsanteTesto::ridipinto, this, ridisegnaElimina);
    }
    for (int i = 0; i < Record.size(); ++i) {
        PulsanteTesto* p = Record[i];
        connect(p, &PulsanteTesto::cliccato, this, [this, i] { Record_Click(i); });
        connect(p, &PulsanteTesto::ridipinturaRichiesta, p, [p] { p->ripristinaStile(); });
    }
    for (int i = 0; i < Menù.size(); ++i)
        connect(Menù[i], &PulsanteTesto::cliccato, this, [this, i] { Menù_Click(i); });
}

void frmMain::Menù_Click(int indice)
{
    // The button has already gone back to rest, before anything opens.
    switch (indice) {
    case IndiceMenù::configura: {
        frmConfig dialogo(
            Generale::rsConfig,
            [this](const QString& messaggio) {
                m_collegamenti.terminaPerErrore(Store::ErroreDiArchivio(messaggio));
            },
            this);
        if (dialogo.caricato())
            dialogo.eseguiModale();
        break;
    }
    case IndiceMenù::info: {
        frmInfo dialogo(this);
        dialogo.eseguiModale();
        break;
    }
    case IndiceMenù::esci:
        m_collegamenti.Esci();
        break;
    default:
        break;
    }
}

void frmMain::impostaOrdineTab()
{
    QList<QWidget*> ordine
        = { txtData, txtInizio, txtFine, txtAnticipo, txtDescrizione, cboRipetizione };
    ordine += QList<QWidget*>(Modalità.begin(), Modalità.end());
    ordine += QList<QWidget*>(Record.begin(), Record.end());
    ordine += QList<QWidget*>(Menù.begin(), Menù.end());
    ordine.append(chkTutti);
    for (int i = 0; i + 1 < ordine.size(); ++i)
        setTabOrder(ordine[i], ordine[i + 1]);
    Frame1->setFocusPolicy(Qt::NoFocus);
    Label5->setFocusPolicy(Qt::NoFocus);
    lblPos->setFocusPolicy(Qt::NoFocus);
}

bool frmMain::inModalitàModifica() const
{
    return m_modifica;
}

// In view mode the boxes are read-only, not disabled: Tab and a screen reader reach the
// appointment shown and can read it, and a long text scrolls. They keep the look of disabled
// boxes: the frame's palette gives every state the disabled colours, and the dash is disabled.
void frmMain::apriAllaScrittura(bool modifica)
{
    if (m_paletteVista.resolveMask() == 0) {
        m_paletteModifica = Frame1->palette();
        m_paletteVista = m_paletteModifica;
        for (int ruolo = 0; ruolo < QPalette::NColorRoles; ++ruolo) {
            const auto r = static_cast<QPalette::ColorRole>(ruolo);
            const QBrush spento = m_paletteVista.brush(QPalette::Disabled, r);
            m_paletteVista.setBrush(QPalette::Active, r, spento);
            m_paletteVista.setBrush(QPalette::Inactive, r, spento);
        }
    }
    m_modifica = modifica;
    Frame1->setPalette(modifica ? m_paletteModifica : m_paletteVista);
    for (QLineEdit* c : { txtData, txtInizio, txtFine, txtAnticipo, txtDescrizione })
        c->setReadOnly(!modifica);
    cboRipetizione->setPalette(modifica ? m_paletteModifica : m_paletteVista);
    cboRipetizione->impostaSolaLettura(!modifica);
    Label5->setEnabled(modifica);
}

// The four choices, and one more for a rule that only an import or another program can have
// stored: shown in words, or as stored when it is of no shape the program reads, and kept as it
// is by a save that leaves the choice alone.
void frmMain::mostraRipetizione(const QVariant& regola)
{
    constexpr int scelteFisse = 4;
    while (cboRipetizione->count() > scelteFisse)
        cboRipetizione->removeItem(scelteFisse);
    const QString testo = regola.isNull() ? QString() : regola.toString();
    int indice = cboRipetizione->findData(testo);
    if (indice < 0) {
        const auto letta = Base::leggiRipetizione(testo);
        cboRipetizione->addItem(letta ? Base::descriviRipetizione(*letta) : testo, testo);
        indice = scelteFisse;
    }
    cboRipetizione->setCurrentIndex(indice);
}

bool frmMain::mostraTuttiSpuntato() const
{
    return chkTutti->isChecked();
}

void frmMain::abilitaMostraTutti(bool abilita)
{
    chkTutti->setEnabled(abilita);
}

void frmMain::impostaCorrente(int posizione)
{
    // Only the number is stored; the label shows it at the next Aggiorna.
    Corrente = posizione;
}

void frmMain::mostra()
{
    // show() alone does not bring forward a window that is already open, hence the two calls after
    // it.
    show();
    raise();
    activateWindow();
}

bool frmMain::visibile() const
{
    return isVisible();
}

QString frmMain::didascaliaModalità(int indice) const
{
    // These captions must agree with those set in entraInModifica and esciDaModifica, because a
    // repaint replaces the caption with the one returned here.
    switch (indice) {
    case nuovo:
        return inModalitàModifica() ? QStringLiteral("Salva") : QStringLiteral("Nuovo");
    case modifica:
        return inModalitàModifica() ? QStringLiteral("Annulla") : QStringLiteral("Modifica");
    default:
        return QStringLiteral("Elimina");
    }
}

void frmMain::Aggiorna()
{
    using Generale::rsVista;

    // Nothing to show (nothing due, the last due one deleted or purged, an empty table) looks
    // the same whatever was shown before: the five fields and the label empty, no urgency.
    if (nienteDaMostrare()) {
        for (QLineEdit* c : { txtData, txtInizio, txtFine, txtDescrizione, txtAnticipo })
            c->clear();
        lblPos->clear();
        Priorità->mostraNessuno();
        mostraRipetizione({});
        return;
    }

    const auto testo = [](const QString& campo) {
        const QVariant v = rsVista.Fields(campo).Value();
        if (v.metaType().id() == QMetaType::QDate)
            return Base::testoVisibile(v.toDate());
        return v.isNull() ? QString() : v.toString();
    };
    // Shown from the first character: setText leaves the cursor, and so the view of a text
    // longer than its box, at the end.
    const auto mostraCampo = [&](QLineEdit* casella, const QString& campo) {
        saltaSeFallisce([&] { casella->setText(testo(campo)); });
        casella->setCursorPosition(0);
    };
    mostraCampo(txtData, Store::Campo::Data);
    mostraCampo(txtInizio, Store::Campo::OraInizio);
    mostraCampo(txtFine, Store::Campo::OraFine);
    mostraCampo(txtDescrizione, Store::Campo::Descrizione);
    mostraCampo(txtAnticipo, Store::Campo::Anticipo);
    if (!saltaSeFallisce(
            [&] { mostraRipetizione(rsVista.Fields(Store::Campo::Ripetizione).Value()); }))
        mostraRipetizione({});

    // A count that cannot be read shows no urgency rather than "today".
    if (!saltaSeFallisce(
            [&] { Priorità->mostraConteggio(rsVista.Fields(Store::Campo::Differenza).Value()); }))
        Priorità->mostraNessuno();

    saltaSeFallisce(
        [&] { lblPos->setText(QStringLiteral("%1/%2").arg(Corrente).arg(rsVista.RecordCount())); });

    // Tabbing to the appointment, a screen reader says how urgent it is and where it stands
    // in the view, which only the dot's colour and the label show.
    if (!inModalitàModifica()) {
        QStringList parti;
        if (Priorità->toolTip().size())
            parti << Priorità->accessibleName();
        saltaSeFallisce(
            [&] { parti << QStringLiteral("%1 di %2").arg(Corrente).arg(rsVista.RecordCount()); });
        txtData->setAccessibleDescription(parti.join(QStringLiteral(", ")));
    }
}

QString frmMain::riassunto() const
{
    if (nienteDaMostrare())
        return QStringLiteral("Nessun appuntamento");
    QStringList parti { txtData->text() };
    const QString inizio = txtInizio->text();
    const QString fine = txtFine->text();
    if (!inizio.isEmpty() && !fine.isEmpty())
        parti << QStringLiteral("%1 - %2").arg(inizio, fine);
    else if (!inizio.isEmpty() || !fine.isEmpty())
        parti << (inizio.isEmpty() ? QStringLiteral("- %1").arg(fine) : inizio);
    if (!Priorità->toolTip().isEmpty())
        parti << Priorità->accessibleName();
    saltaSeFallisce([&] {
        parti << QStringLiteral("%1 di %2").arg(Corrente).arg(Generale::rsVista.RecordCount());
    });
    return parti.join(QStringLiteral(", "));
}

// After a move, a save, a cancel or a delete the focus stays on the control pressed (or on
// its neighbour in the row), and a screen reader would say nothing of the appointment now on
// display.
void frmMain::annuncia()
{
    m_annuncio->annuncia(riassunto());
}

bool frmMain::vistaVuota() const
{
    return Generale::rsVista.assente() || Generale::rsVista.RecordCount() == 0;
}

// The pass keeps the old view when the table has no rows left: that view's rows are gone.
bool frmMain::nienteDaMostrare() const
{
    bool niente = true;
    saltaSeFallisce([&] { niente = vistaVuota() || Generale::rsImpegni.RecordCount() == 0; });
    return niente;
}

void frmMain::Record_Click(int indice)
{
    using Generale::rsVista;
    // Nothing to move through: the buttons keep their state and nothing ends.
    if (vistaVuota())
        return;
    // The buttons that still lead somewhere are enabled before the others are disabled, so
    // that the focus of a button that goes out has somewhere in the row to go.
    try {
        switch (indice) {
        case IndiceRecord::primo:
            rsVista.MoveFirst();
            Corrente = 1;
            abilitaAvanti(true);
            abilitaIndietro(false);
            break;
        case IndiceRecord::precedente: {
            // Two back tells whether the row one back is the first.
            rsVista.Move(-2);
            const bool primaRiga = rsVista.Bof();
            rsVista.MoveNext();
            Corrente -= 1;
            abilitaAvanti(true);
            if (primaRiga)
                abilitaIndietro(false);
            break;
        }
        case IndiceRecord::successivo: {
            rsVista.Move(2);
            const bool ultimaRiga = rsVista.Eof();
            rsVista.MovePrevious();
            Corrente += 1;
            abilitaIndietro(true);
            if (ultimaRiga)
                abilitaAvanti(false);
            break;
        }
        case IndiceRecord::ultimo:
            rsVista.MoveLast();
            Corrente = rsVista.RecordCount();
            abilitaIndietro(true);
            abilitaAvanti(false);
            break;
        default:
            return;
        }
    } catch (const Store::ErroreDiArchivio& e) {
        m_collegamenti.terminaPerErrore(e);
        return;
    }
    Aggiorna();
    annuncia();
}

// A button disabled while it has the focus would hand it on along the tab order, out of the
// row to the side menu: it goes to the arrow that still leads somewhere instead.
void frmMain::tieniIlFuocoNellaRiga(int primo, int secondo)
{
    if (!Record[primo]->hasFocus() && !Record[secondo]->hasFocus())
        return;
    const bool versoLaFine = primo == IndiceRecord::successivo;
    const QList<int> ordine = versoLaFine
        ? QList<int> { IndiceRecord::precedente, IndiceRecord::primo }
        : QList<int> { IndiceRecord::successivo, IndiceRecord::ultimo };
    for (const int altro : ordine) {
        if (Record[altro]->isEnabled()) {
            Record[altro]->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    Modalità[nuovo]->setFocus(Qt::TabFocusReason);
}

void frmMain::abilitaIndietro(bool abilita)
{
    if (!abilita)
        tieniIlFuocoNellaRiga(IndiceRecord::primo, IndiceRecord::precedente);
    Record[IndiceRecord::primo]->setEnabled(abilita);
    Record[IndiceRecord::precedente]->setEnabled(abilita);
}

void frmMain::abilitaAvanti(bool abilita)
{
    if (!abilita)
        tieniIlFuocoNellaRiga(IndiceRecord::successivo, IndiceRecord::ultimo);
    Record[IndiceRecord::successivo]->setEnabled(abilita);
    Record[IndiceRecord::ultimo]->setEnabled(abilita);
}

void frmMain::localizza()
{
    using Generale::rsImpegni;
    using Generale::rsVista;
    try {
        rsImpegni.MoveFirst();
        while (!rsImpegni.Eof()) {
            if (rsImpegni.Fields(Store::Campo::IdImpegni).Value()
                == rsVista.Fields(Store::Campo::IdImpegni).Value())
                break;
            rsImpegni.MoveNext();
        }
    } catch (const Store::ErroreDiArchivio&) {
        // A key that cannot be read ends the walk where it stands.
    }
}

void frmMain::Modalità_Click(int indice)
{
    const bool inCambio = !inModalitàModifica() && indice != nuovo;
    // Modifica and Elimina need an appointment on display: with an empty view
    // the table cursor would stand on a row the user cannot see, and with an empty table on
    // none at all.
    if (inCambio && nienteDaMostrare())
        return;

    localizza();

    if (indice == elimina) {
        if (inModalitàModifica())
            return;
        if (MessageBox::question(this, QStringLiteral("Conferma eliminazione"),
                QStringLiteral("Il record corrente verrà eliminato. Continuare?"))
            != QMessageBox::Yes)
            return;
        saltaSeFallisce([] { Generale::rsImpegni.Delete(); });
        saltaSeFallisce([this] { m_collegamenti.Main(); });
        Aggiorna();
        annuncia();
        return;
    }
    if (!inModalitàModifica()) {
        entraInModifica(indice);
        return;
    }
    if (indice == nuovo && !salva())
        return;
    esciDaModifica();
    annuncia();
}

void frmMain::entraInModifica(int indice)
{
    apriAllaScrittura(true);
    txtAnticipo->show();
    Priorità->hide();
    InModifica = true;
    if (indice == nuovo) {
        for (QLineEdit* c : { txtData, txtInizio, txtFine, txtAnticipo, txtDescrizione })
            c->clear();
        mostraRipetizione({});
        InModifica = false;
        lblPos->setText(QStringLiteral("new"));
    }
    Modalità[nuovo]->impostaDidascalia(QStringLiteral("Salva"));
    Modalità[modifica]->impostaDidascalia(QStringLiteral("Annulla"));
    Modalità[elimina]->setEnabled(false);
    // The box's tool tip is its description again while it takes typing.
    txtData->setAccessibleDescription(QString());
    // Typing starts with the date.
    txtData->setFocus(Qt::OtherFocusReason);
}

// The checks, then the write. False keeps edit mode and what was typed.
bool frmMain::salva()
{
    const Immissione immissione { txtData->text(), txtInizio->text(), txtFine->text(),
        txtAnticipo->text(), txtDescrizione->text(), cboRipetizione->currentData().toString() };
    const QDate oggi = m_collegamenti.oggi();
    if (const auto errore = primoErrore(immissione, oggi)) {
        MessageBox::exclamation(this, QStringLiteral("Errore"), messaggioDi(*errore));
        return false;
    }
    try {
        scriviAppuntamento(Generale::rsImpegni, immissione, InModifica, oggi);
    } catch (const Store::ErroreDiArchivio& e) {
        // A write that did not happen is no save: say so, and keep what the
        // user typed in edit mode.
        saltaSeFallisce([] { Generale::rsImpegni.CancelUpdate(); });
        MessageBox::exclamation(this, QStringLiteral("Errore"), e.messaggio());
        return false;
    }
    return true;
}

void frmMain::esciDaModifica()
{
    apriAllaScrittura(false);
    txtAnticipo->hide();
    Priorità->show();
    Modalità[nuovo]->impostaDidascalia(QStringLiteral("Nuovo"));
    Modalità[modifica]->impostaDidascalia(QStringLiteral("Modifica"));
    Modalità[elimina]->setEnabled(true);
    Corrente = 1;
    saltaSeFallisce([] { Generale::rsVista.MoveFirst(); });
    saltaSeFallisce([this] { m_collegamenti.Main(); });
    Aggiorna();
}

void frmMain::chkTutti_Click()
{
    try {
        m_collegamenti.Main();
    } catch (const Store::ErroreDiArchivio& e) {
        m_collegamenti.terminaPerErrore(e);
        return;
    }
    Aggiorna();
}
