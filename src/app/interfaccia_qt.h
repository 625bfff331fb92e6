#pragma once

// The program's windows behind module Generale's interface: frmMain as the main window, the
// message boxes of src/platform, and every top-level widget hidden at the end.

#include "generale/interfaccia.h"

#include <QPointer>

class frmMain;

class InterfacciaQt : public Generale::Interfaccia {
public:
    Generale::FinestraPrincipale& finestra() override;
    Generale::FinestraPrincipale* finestraSeEsiste() override;
    void distruggiFinestra() override;
    void nascondiFinestre() override;
    void messaggioCritico(const QString& titolo, const QString& testo) override;
    void messaggioEsclamativo(const QString& titolo, const QString& testo) override;

    // Builds the main window, hidden, ahead of the pass that will take it: its widgets, fonts
    // and pixmaps are made while the key is derived on another thread, not after. Until the
    // pass asks for the window it is nobody's: finestraSeEsiste still says there is none.
    void preparaFinestra();

    // The main window itself, once a pass has taken it.
    frmMain* finestraPrincipale() const { return m_finestra.data(); }

private:
    QPointer<frmMain> m_finestra;
    QPointer<frmMain> m_pronta;
};
