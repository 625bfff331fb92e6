#include "app/interfaccia_qt.h"

#include "generale/generale.h"
#include "mainwindow/frm_main.h"
#include "platform/message_box.h"

#include <QApplication>

Generale::FinestraPrincipale& InterfacciaQt::finestra()
{
    if (!m_finestra)
        m_finestra = new frmMain({ [] { Generale::Main(); }, [] { Generale::Esci(); },
            [](const Store::ErroreDiArchivio& errore) { Generale::terminaPerErrore(errore); },
            [] { return Generale::oggi(); } });
    return *m_finestra;
}

Generale::FinestraPrincipale* InterfacciaQt::finestraSeEsiste()
{
    return m_finestra.data();
}

void InterfacciaQt::distruggiFinestra()
{
    delete m_finestra.data();
    m_finestra = nullptr;
}

void InterfacciaQt::nascondiFinestre()
{
    // Hiding does not send the close request that would lead back to Esci.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
}

void InterfacciaQt::messaggioCritico(const QString& titolo, const QString& testo)
{
    Platform::MessageBox::critical(nullptr, titolo, testo);
}

void InterfacciaQt::messaggioEsclamativo(const QString& titolo, const QString& testo)
{
    Platform::MessageBox::exclamation(nullptr, titolo, testo);
}
