#include "settings/frm_config.h"

#include "inputchecks/verifiche_immissione.h"
#include "os/sistema.h"
#include "platform/message_box.h"
#include "settings/icona_config.h"
#include "shortcut/logon.h"
#include "store/eliminazione.h"
#include "store/schema.h"
#include "widgets/casella_cifre.h"
#include "widgets/controlli.h"
#include "widgets/pulsante_testo.h"
#include "widgets/twip.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>

using Platform::MessageBox;

using Twip::rettangolo;

namespace {

const QString& campoElimina = Store::Campo::Elimina;
const QString& campoGiorni = Store::Campo::giorni;
const QString& campoStartup = Store::Campo::Startup;

const QString messaggioGiorniMancanti
    = QStringLiteral("E' necessario specificare il numero di giorni per l'eliminazione automatica");

// A stored whole number, or `altrimenti` when the field holds none.
qint64 intero(const QVariant& valore, qint64 altrimenti)
{
    bool ok = false;
    const qint64 n = valore.toLongLong(&ok);
    // A null value of an integer type can convert to 0 with ok set, so null is tested on its own.
    // Text such as "abc" leaves ok false and gives altrimenti too.
    return valore.isNull() || !ok ? altrimenti : n;
}

// A stored value as the notice names it.
QString testoValore(const QVariant& valore)
{
    return valore.isNull() ? QStringLiteral("vuoto") : valore.toString();
}

} // namespace

frmConfig::frmConfig(Store::Recordset config, SeFallisce seFallisce, QWidget* parent)
    : FinestraFissa(4680, 2505, parent)
    , m_config(std::move(config))
    , m_seFallisce(std::move(seFallisce))
{
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(QStringLiteral("Configura"));
    setWindowIcon(IconaConfig::icona());
    // The captions are laid out for the form's font.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8);
    setFont(font);
    creaControlli();
    try {
        Load();
        m_caricatoBene = true;
    } catch (const Store::ErroreDiArchivio& e) {
        m_seFallisce(e.messaggio());
    }
}

void frmConfig::creaControlli()
{
    Frame1 = new QGroupBox(QStringLiteral("Opzioni di eliminazione"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(rettangolo(120, 120, 4455, 1575));

    const QStringList opzioni = { QStringLiteral("Non eliminare (eliminazione manuale)"),
        QStringLiteral("Elimina automaticamente alla scadenza"),
        QStringLiteral("Elimina automaticamente dopo") };
    const int cima[] = { 360, 720, 1080 };
    const int larghezza[] = { 3255, 3255, 2655 };
    for (int i = 0; i < 3; ++i) {
        auto* o = new QRadioButton(opzioni[i], Frame1);
        o->setObjectName(QStringLiteral("chkElimina(%1)").arg(i));
        o->setGeometry(rettangolo(120, cima[i], larghezza[i], 255));
        connect(o, &QRadioButton::clicked, this, [this, i] { chkElimina_Click(i); });
        chkElimina.append(o);
    }
    chkElimina[Store::Politica::mai]->setChecked(true);

    txtGiorni = new CasellaCifre(giorniMassimi, Frame1);
    txtGiorni->setObjectName(QStringLiteral("txtGiorni"));
    txtGiorni->setGeometry(rettangolo(2760, 1080, 495, 285));
    txtGiorni->setToolTip(QStringLiteral("Immettere un valore compreso tra 1 e 10"));
    txtGiorni->setAccessibleName(QStringLiteral("giorni"));
    txtGiorni->setAccessibleDescription(txtGiorni->toolTip());

    Label1 = new QLabel(QStringLiteral("giorni"), Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(rettangolo(3360, 1100, 615, 255));
    Label1->setBuddy(txtGiorni);

    chkStartUp = new QCheckBox(QStringLiteral("Esegui all'avvio"), this);
    chkStartUp->setObjectName(QStringLiteral("chkStartUp"));
    chkStartUp->setGeometry(rettangolo(120, 1800, 1575, 255));

    const QStringList didascalie
        = { QStringLiteral("OK"), QStringLiteral("Annulla"), QStringLiteral("Applica") };
    const int sinistra[] = { 2520, 3000, 3840 };
    const int larghezzaPulsante[] = { 375, 735, 735 };
    for (int i = 0; i < 3; ++i) {
        auto* p = Controlli::pulsante(this, QStringLiteral("Pulsante(%1)").arg(i), didascalie[i],
            rettangolo(sinistra[i], 2160, larghezzaPulsante[i], 255));
        connect(p, &PulsanteTesto::cliccato, this, [this, i] { Pulsante_Click(i); });
        Pulsante.append(p);
    }
    // A repaint of any of the three draws all three.
    for (PulsanteTesto* p : Pulsante)
        connect(p, &PulsanteTesto::ridipinto, this, [this, p] {
            for (PulsanteTesto* altro : Pulsante)
                if (altro != p)
                    altro->ridisegna();
        });
}

void frmConfig::Load()
{
    m_config.MoveFirst();
    // Read as the refresh pass reads it: the dialog shows the policy in force, and stored values
    // outside the range, which keep every row, show as the first option, with a notice.
    const QVariant elimina = m_config.Value(campoElimina);
    const QVariant giorni = m_config.Value(campoGiorni);
    const Store::Eliminazione e = Store::leggiEliminazione(elimina, giorni);
    chkElimina[e.politica]->setChecked(true);
    // The dialog opens on the option in force: an arrow key then moves from it, as the user
    // hears it, rather than choosing another policy from the first button.
    chkElimina[e.politica]->setFocus(Qt::OtherFocusReason);
    chkElimina_Click(e.politica);
    if (e.politica == Store::Politica::dopoGiorni)
        txtGiorni->setText(QString::number(e.giorni));
    chkStartUp->setChecked(intero(m_config.Value(campoStartup), 0) != 0);
    if (e.fuoriIntervallo)
        m_avvisoFuoriIntervallo
            = QStringLiteral("Le impostazioni di eliminazione salvate (Elimina = %1, giorni = %2) "
                             "sono fuori dall'intervallo previsto, e nessun appuntamento viene "
                             "eliminato: finché non se ne salvano di nuove vale \"%3\".")
                  .arg(testoValore(elimina), testoValore(giorni),
                      chkElimina[Store::Politica::mai]->text());
    m_caricato = {
        e.politica,
        txtGiorni->text(),
        chkStartUp->isChecked(),
    };
}

void frmConfig::showEvent(QShowEvent* event)
{
    FinestraFissa::showEvent(event);
    if (m_avvisoFuoriIntervallo.isEmpty() || m_avvisoDato)
        return;
    m_avvisoDato = true;
    // Over the dialog once it is on screen.
    QTimer::singleShot(0, this, [this] {
        MessageBox::exclamation(this, QStringLiteral("Attenzione"), m_avvisoFuoriIntervallo);
    });
}

void frmConfig::chkElimina_Click(int indice)
{
    txtGiorni->setEnabled(indice == Store::Politica::dopoGiorni);
}

int frmConfig::politicaScelta() const
{
    for (int i = 0; i < chkElimina.size(); ++i)
        if (chkElimina[i]->isChecked())
            return i;
    return Store::Politica::mai;
}

void frmConfig::Pulsante_Click(int indice)
{
    switch (indice) {
    case IndicePulsante::annulla:
        chiudiModale();
        return;
    case IndicePulsante::ok:
    case IndicePulsante::applica:
        if (!salva())
            return;
        if (indice == IndicePulsante::ok)
            chiudiModale();
        return;
    default:
        return;
    }
}

bool frmConfig::salva()
{
    const int politica = politicaScelta();
    if (politica == Store::Politica::dopoGiorni && txtGiorni->text().isEmpty()) {
        MessageBox::exclamation(this, QStringLiteral("Errore"), messaggioGiorniMancanti);
        return false;
    }
    // Only what the user changed is written: an untouched dialog leaves the row as it was, also
    // when its values lie outside the range and the dialog shows the first option for them.
    const bool politicaCambiata = politica != m_caricato.politica
        || (politica == Store::Politica::dopoGiorni && txtGiorni->text() != m_caricato.giorni);
    const bool avvioCambiato = chkStartUp->isChecked() != m_caricato.avvio;
    if (politicaCambiata || avvioCambiato) {
        try {
            m_config.MoveFirst();
            m_config.Edit();
            if (politicaCambiata) {
                m_config.Collect(campoElimina, politica);
                // The box keeps "00" as typed; the delay is at least one day all the same.
                if (politica == Store::Politica::dopoGiorni)
                    m_config.Collect(
                        campoGiorni, std::max(Store::giorniMinimi, txtGiorni->text().toInt()));
            }
            if (avvioCambiato)
                m_config.Collect(campoStartup, chkStartUp->isChecked() ? 1 : 0);
            m_config.Update();
        } catch (const Store::ErroreDiArchivio& e) {
            Store::saltaSeFallisce([this] { m_config.CancelUpdate(); });
            m_seFallisce(e.messaggio());
            return false;
        }
        m_caricato = { politica, txtGiorni->text(), chkStartUp->isChecked() };
    }
    // Only once the row is stored: a failure from here on leaves the new settings in place.
    return seguiSceltaAvvio();
}

bool frmConfig::seguiSceltaAvvio()
{
    if (!chkStartUp->isChecked()) {
        // Every failure of the removal, a missing file first of all, is ignored.
        try {
            DirStartup();
        } catch (const std::exception&) {
        }
        shortcut::removeLogonShortcut();
        return true;
    }
    // The running program itself, without arguments.
    const std::filesystem::path eseguibile = Os::eseguibile();
    try {
        DirStartup();
        shortcut::createLogonShortcut(eseguibile);
    } catch (const std::exception& e) {
        m_seFallisce(QStringLiteral("Impossibile creare il collegamento «Vildaro» in «%1»: %2")
                         .arg(PercorsoStartup, QString::fromLocal8Bit(e.what())));
        return false;
    }
    // Written all the same; the user learns that the desktop will not start it.
    const std::string avviso = shortcut::shortcutWarning(eseguibile);
    if (!avviso.empty())
        MessageBox::exclamation(this, QStringLiteral("Attenzione"), QString::fromStdString(avviso));
    return true;
}

QString frmConfig::DirStartup()
{
    std::filesystem::path percorso;
    const std::filesystem::path ultima = shortcut::DirStartup(percorso);
    // Set only once shortcut::DirStartup has returned: if that throws, PercorsoStartup keeps its
    // earlier value, empty at first.
    PercorsoStartup = QString::fromStdU16String(percorso.u16string());
    return QString::fromStdU16String(ultima.u16string());
}

void frmConfig::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Pulsante[IndicePulsante::annulla]->clicca();
        return;
    }
    FinestraFissa::keyPressEvent(event);
}
