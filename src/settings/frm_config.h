#pragma once

#include "store/recordset.h"
#include "widgets/finestra_fissa.h"

#include <QList>
#include <QString>

#include <functional>

class PulsanteTesto;
class QCheckBox;
class QGroupBox;
class QLabel;
class CasellaCifre;
class QRadioButton;

// The settings dialog over the settings row: the purge policy of past appointments, the delay
// of the third policy, and whether the program starts at logon. The purge settings act at the
// next refresh pass, which reads the row; the logon choice acts at once, through the logon
// shortcut. Shown modally (eseguiModale); Escape does what "Annulla" does. Controls carry their
// design names as objectName ("chkElimina(2)", "txtGiorni" …).
class frmConfig : public FinestraFissa {
public:
    // What a failure while loading, saving or making the logon shortcut does, given its
    // message: none has a cover of its own here.
    using SeFallisce = std::function<void(const QString& messaggio)>;

    // Loads the dialog from the first row of `config` (the module's settings cursor).
    frmConfig(Store::Recordset config, SeFallisce seFallisce, QWidget* parent = nullptr);

    // False when the load failed (and `seFallisce` has been called): the dialog is not to be
    // shown.
    bool caricato() const { return m_caricatoBene; }

    // The option buttons: the option with index i selected means policy i (Store::Politica).
    void chkElimina_Click(int indice);
    // The indices of the buttons `Pulsante`.
    struct IndicePulsante {
        static constexpr int ok = 0; // "OK"
        static constexpr int annulla = 1; // "Annulla"
        static constexpr int applica = 2; // "Applica"
    };
    void Pulsante_Click(int indice);

    // The last component of the Startup folder's path; the full path goes to PercorsoStartup.
    QString DirStartup();
    QString PercorsoStartup;

    QGroupBox* Frame1 = nullptr;
    QList<QRadioButton*> chkElimina;
    CasellaCifre* txtGiorni = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* chkStartUp = nullptr;
    QList<PulsanteTesto*> Pulsante;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void creaControlli();
    void Load();
    int politicaScelta() const;
    // False when the input was refused and nothing was saved.
    bool salva();
    // Makes or removes the logon shortcut as the check box says. False when making it failed
    // (and `seFallisce` has been called).
    bool seguiSceltaAvvio();

    Store::Recordset m_config;
    SeFallisce m_seFallisce;
    bool m_caricatoBene = false;
    // What the dialog showed when it was loaded, or last saved: only a change of it is written.
    struct Mostrato {
        int politica = 0;
        QString giorni;
        bool avvio = false;
    };
    Mostrato m_caricato;
    // Said once, when the dialog is first shown, for stored values outside the range.
    QString m_avvisoFuoriIntervallo;
    bool m_avvisoDato = false;
};
