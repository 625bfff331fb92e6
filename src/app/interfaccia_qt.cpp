/*
 * Creates, hands out and destroys the main window, and shows the message boxes module Generale
 * asks for. A window built early waits in m_pronta until finestra moves it to m_finestra, where
 * one built on demand goes directly. Both are QPointers, so a window deleted elsewhere reads as
 * null and the next finestra builds another.
 */
#include "app/interfaccia_qt.h"

#include "generale/generale.h"
#include "mainwindow/frm_main.h"
#include "platform/message_box.h"

#include <QApplication>

#include <utility>

namespace {

frmMain* nuovaFinestra()
{
    return new frmMain({ [] { Generale::Main(); }, [] { Generale::Esci(); },
        [](const Store::ErroreDiArchivio& errore) { Generale::terminaPerErrore(errore); },
        [] { return Generale::oggi(); } });
}

} // namespace

Generale::FinestraPrincipale& InterfacciaQt::finestra()
{
    if (!m_finestra)
        m_finestra = m_pronta ? std::exchange(m_pronta, nullptr).data() : nuovaFinestra();
    return *m_finestra;
}

void InterfacciaQt::preparaFinestra()
{
    if (!m_finestra && !m_pronta)
        m_pronta = nuovaFinestra();
}

Generale::FinestraPrincipale* InterfacciaQt::finestraSeEsiste()
{
    return m_finestra.data();
}

void InterfacciaQt::distruggiFinestra()
{
    delete m_finestra.data();
    m_finestra = nullptr;
    // A window prepared but not yet taken by a pass has to go as well.
    delete m_pronta.data();
    m_pronta = nullptr;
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
