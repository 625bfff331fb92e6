#pragma once

#include "generale/interfaccia.h"
#include "store/errori.h"
#include "widgets/finestra_fissa.h"

#include <QDate>
#include <QList>
#include <QPalette>

#include <functional>

class IndicatorePriorita;
class PulsanteMenu;
class PulsanteTesto;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class Tendina;

// The program's one ordinary window: one appointment of the view at a time,
// the mode buttons, the navigation buttons and the side menu. Controls carry
// their design names as objectName ("txtData", "Record(0)", "Modalità(1)" …).
class frmMain : public FinestraFissa, public Generale::FinestraPrincipale {
public:
    // How the window reaches the rest of the program: the refresh pass, the
    // end, and the end for a failure that nothing covers.
    struct Collegamenti {
        std::function<void()> Main;
        std::function<void()> Esci;
        std::function<void(const Store::ErroreDiArchivio&)> terminaPerErrore;
        // The program's clock, read once per save.
        std::function<QDate()> oggi;
    };

    explicit frmMain(Collegamenti collegamenti, QWidget* parent = nullptr);

    // 1-based position of the view's current row, shown before the slash.
    int Corrente = 0;
    // In edit mode: the edit changes the current appointment (true) or adds one.
    bool InModifica = false;

    // Shows the view's current row; every step on its own, a failing one skipped.
    void Aggiorna() override;

    // The mode buttons (Generale::IndiceModalità): Nuovo/Salva, Modifica/Annulla, Elimina.
    void Modalità_Click(int indice) override;
    // The indices of the navigation buttons `Record`.
    struct IndiceRecord {
        static constexpr int primo = 0; // "|<"
        static constexpr int precedente = 1; // "<"
        static constexpr int successivo = 2; // ">"
        static constexpr int ultimo = 3; // ">|"
    };
    void Record_Click(int indice);
    // The indices of the side menu's buttons `Menù`.
    struct IndiceMenù {
        static constexpr int configura = 0; // "C": the settings
        static constexpr int info = 1; // "I": the About box
        static constexpr int esci = 2; // "E": the way out
    };
    void Menù_Click(int indice);
    // The two buttons towards the first row ("|<", "<") or towards the last.
    void abilitaIndietro(bool abilita) override;
    void abilitaAvanti(bool abilita) override;

    bool mostraTuttiSpuntato() const override;
    void abilitaMostraTutti(bool abilita) override;
    void impostaCorrente(int posizione) override;
    void mostra() override;
    bool visibile() const override;

    // The window is in edit mode (the boxes take typing), whether the edit adds an
    // appointment or changes one (InModifica).
    bool inModalitàModifica() const;

    // What a screen reader says of the appointment on display: its date, its times, its
    // urgency and its place in the view ("2 di 5"), or that there is none.
    QString riassunto() const;

    QFrame* Frame1 = nullptr;
    QLineEdit* txtData = nullptr;
    QLineEdit* txtInizio = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* txtFine = nullptr;
    IndicatorePriorita* Priorità = nullptr;
    QLineEdit* txtAnticipo = nullptr; // a CasellaCifre up to 30
    QLineEdit* txtDescrizione = nullptr;
    // How the appointment repeats: "Nessuna", "Ogni settimana", "Ogni mese", "Ogni anno", or
    // the rule an import brought, in words. Read-only in view mode, as the boxes are.
    Tendina* cboRipetizione = nullptr;
    QCheckBox* chkTutti = nullptr;
    QList<PulsanteTesto*> Modalità;
    QLabel* lblPos = nullptr;
    QList<PulsanteTesto*> Record;
    QList<PulsanteMenu*> Menù;

private:
    void creaControlli();
    void collegaPulsanti();
    void impostaOrdineTab();
    QString didascaliaModalità(int indice) const;
    void entraInModifica(int indice);
    bool salva();
    void esciDaModifica();
    void localizza();
    bool vistaVuota() const;
    bool nienteDaMostrare() const;
    void chkTutti_Click();
    void apriAllaScrittura(bool modifica);
    void mostraRipetizione(const QVariant& regola);
    void annuncia();
    void tieniIlFuocoNellaRiga(int primo, int secondo);

    Collegamenti m_collegamenti;
    bool m_modifica = false;
    QPalette m_paletteModifica;
    QPalette m_paletteVista;
    class Annuncio* m_annuncio = nullptr;
};
