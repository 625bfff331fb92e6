#pragma once

// One start of the real program over a real database in a temporary folder: the file made as the
// installation makes it, the password in a 0600 key file beside it, Generale's context, Main,
// and afterwards everything put back so that the next test starts the program afresh.
//
// Appointments are written through the store before the start. What the program wrote is read
// back through a connection of its own (ConnessioneEsterna), as another program would see the
// file; the same connection can hold the file locked or change it behind the program's back.

#include "common/cartella_programma.h"
#include "common/connessione_esterna.h"
#include "common/file_di_prova.h"
#include "common/modal_closer.h"

#include "app/avvio.h"
#include "base/testo_data.h"
#include "generale/generale.h"
#include "mainwindow/frm_main.h"
#include "platform/caratteri_e_stile.h"
#include "platform/message_box.h"
#include "platform/mouse_capture.h"
#include "store/database.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "widgets/pulsante_testo.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <sqlcipher/sqlite3.h>

#include <memory>
#include <stdexcept>

// An appointment as the window tests write it: the date as days from today,
// due by default (30 days' notice), the notice as any value the box may meet.
struct AppuntamentoDovuto {
    QString descrizione;
    int giorni = 0;
    QVariant anticipo = 30;
    QString inizio {}; // empty: no start time
    QString fine {}; // empty: no end time
};

class ProgrammaDiProva {
public:
    static QString password() { return CartellaProgramma::password(); }

    // A new folder with the database and its key file; the program not yet started.
    void prepara()
    {
        Platform::installaSostitutiDeiFont();
        Platform::impostaStileDeiControlli();
        m_cartella = std::make_unique<CartellaProgramma>();
        QVERIFY(m_cartella->valida());
        m_cartella->crea();
        // A box that a test did not answer would wait for ever: this one closes it, and the
        // test that let it open fails in chiudi().
        m_chiudiScatole = std::make_unique<ModalCloser>();
    }

    // For a test that opens a real box itself, with a ModalCloser of its own.
    void lasciaAprireLeScatole() { m_chiudiScatole.reset(); }

    QString cartella() const { return m_cartella->percorso(); }
    QString database() const { return m_cartella->database(); }
    // The program's today: the real one unless the test states a day before adding rows.
    QDate oggi() const { return m_cartella->oggi(); }
    void impostaOggi(const QDate& oggi) { m_cartella->impostaOggi(oggi); }

    // AppuntamentoDovuto rows, or Appuntamento's (due 5 days ahead) for a test that sets both.
    template<typename A = AppuntamentoDovuto> void aggiungi(const QList<A>& appuntamenti)
    {
        m_cartella->aggiungi<A>(appuntamenti);
    }

    void impostaPolitica(int elimina, int giorni) { m_cartella->impostaPolitica(elimina, giorni); }

    // How many appointments the file holds.
    int righe() const { return m_cartella->righe(); }

    // The program's start with `comando` as its arguments.
    void avvia(const QString& comando = {})
    {
        Avvio::collega();
        const QDate giorno = oggi();
        Generale::impostaContesto({ cartella(), comando, false, [giorno] { return giorno; } });
        Generale::Main();
    }

    // The window, which the test expects to exist.
    frmMain& finestra()
    {
        frmMain* f = Avvio::finestraSeEsiste();
        if (!f)
            throw std::runtime_error("the main window does not exist");
        return *f;
    }

    // The window's controls by their design names.
    PulsanteTesto* pulsante(const QString& nome) { return trova<PulsanteTesto>(nome); }
    QLineEdit* casella(const QString& nome) { return trova<QLineEdit>(nome); }
    QLabel* etichetta(const QString& nome) { return trova<QLabel>(nome); }
    QCheckBox* spunta(const QString& nome) { return trova<QCheckBox>(nome); }
    QFrame* cornice(const QString& nome) { return trova<QFrame>(nome); }
    PulsanteTesto* modalità(int i) { return pulsante(QStringLiteral("Modalità(%1)").arg(i)); }
    PulsanteTesto* record(int i) { return pulsante(QStringLiteral("Record(%1)").arg(i)); }
    bool inModalitàModifica() { return finestra().inModalitàModifica(); }
    QString posizione() { return etichetta(QStringLiteral("lblPos"))->text(); }

    // A click with the left button inside the button, as the user gives it.
    static void clic(PulsanteTesto* p) { QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(4, 4)); }

    // The five boxes' texts: data, inizio, fine, anticipo, descrizione.
    QStringList campi()
    {
        QStringList testi;
        for (const char* nome :
            { "txtData", "txtInizio", "txtFine", "txtAnticipo", "txtDescrizione" })
            testi.append(casella(QString::fromLatin1(nome))->text());
        return testi;
    }

    // The file as another program reads it.
    QList<QVariantMap> righeNelFile() const
    {
        ConnessioneEsterna c(database(), password());
        return c.righe();
    }

    // The bytes of the file and of its write-ahead log: equal contents mean nothing was written.
    QByteArray contenuto() const { return contenutoConRegistro(database()); }

    // Puts everything back: no window, no handles, no queued answers, the event loops usable
    // again after an Esci. Fails the test that let a real box open or left a window visible.
    void chiudi()
    {
        const bool scatolaAperta = m_chiudiScatole && m_chiudiScatole->done();
        const QString scatola = scatolaAperta ? m_chiudiScatole->seen().text : QString();
        m_chiudiScatole.reset();
        Platform::MouseCapture::release();
        const bool terminato = Generale::terminato();
        Generale::ricomincia();
        Platform::MessageBox::clearAnswers();
        Platform::MessageBox::clearShown();
        if (terminato) {
            // Esci left every event loop and keeps new ones from starting; a full turn of the
            // application's own loop clears that.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
        m_cartella.reset();
        QVERIFY2(!scatolaAperta, qPrintable(QStringLiteral("a box was shown: ") + scatola));
        QCOMPARE(visibleTopLevels(), QStringList());
    }

private:
    template<typename T> T* trova(const QString& nome)
    {
        T* w = finestra().findChild<T*>(nome);
        if (!w)
            throw std::runtime_error(qPrintable(QStringLiteral("no control ") + nome));
        return w;
    }

    std::unique_ptr<CartellaProgramma> m_cartella;
    std::unique_ptr<ModalCloser> m_chiudiScatole;
};

// What the message box wrapper was asked, in a form QCOMPARE prints.
inline QString descriviScatola(const Platform::MessageBox::Shown& s)
{
    using Icon = Platform::MessageBox::Icon;
    const char* icona = s.icon == Icon::Critical ? "critical"
        : s.icon == Icon::Exclamation            ? "exclamation"
        : s.icon == Icon::Question               ? "question"
                                                 : "information";
    return QStringLiteral("%1 | %2 | %3 | buttons %4 | default %5")
        .arg(QString::fromLatin1(icona), s.title, s.text)
        .arg(s.buttons.toInt(), 0, 16)
        .arg(int(s.defaultButton), 0, 16);
}

inline QStringList scatoleMostrate()
{
    QStringList tutte;
    for (const auto& s : Platform::MessageBox::shown())
        tutte.append(descriviScatola(s));
    return tutte;
}

inline QString scatola(Platform::MessageBox::Icon icona, const QString& titolo,
    const QString& testo, QMessageBox::StandardButtons pulsanti = QMessageBox::Ok,
    QMessageBox::StandardButton predefinito = QMessageBox::NoButton)
{
    return descriviScatola({ icona, titolo, testo, pulsanti, predefinito });
}
