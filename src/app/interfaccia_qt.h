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

    // The main window itself, once it exists.
    frmMain* finestraPrincipale() const { return m_finestra.data(); }

private:
    QPointer<frmMain> m_finestra;
};
