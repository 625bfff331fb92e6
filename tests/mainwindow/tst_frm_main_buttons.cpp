// The text buttons as the main window uses them, driven with the mouse and the keyboard: the
// capture sequence on every mode and navigation button, the repaint rule that returns them to
// rest and draws the caption of the current mode, "Elimina" drawn again on the third mode button
// (also while it is disabled in edit mode), and Tab, Space and Enter.

#include "common/avvisi_attesi.h"
#include "common/programma_di_prova.h"
#include "common/puntatore_di_sistema.h"

#include <QApplication>
#include <QImage>
#include <QTest>

namespace Capture = Platform::MouseCapture;

namespace {

// The caption's ink is dark, as drawn at rest: neither greyed (disabled text) nor blue. The text
// is antialiased, so "dark" rather than pure black.
bool inchiostroARiposo(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    bool scuro = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > c.red() + 40)
                return false;
            if (c.red() < 90 && c.green() < 90 && c.blue() < 90)
                scuro = true;
        }
    }
    return scuro;
}

} // namespace

class TestFrmMainButtons : public QObject {
    Q_OBJECT

    ProgrammaDiProva m_p;
    // Nowhere near a control, in window coordinates.
    const QPoint m_fuori { 300, 100 };

    QWidget* finestra() { return &m_p.finestra(); }

    void muoviInFinestra(QPoint dove) { QTest::mouseMove(finestra(), dove); }
    void muoviSu(PulsanteTesto* p, QPoint dove) { muoviInFinestra(p->mapTo(finestra(), dove)); }
    void evidenzia(PulsanteTesto* p)
    {
        muoviSu(p, QPoint(5, 5));
        muoviSu(p, QPoint(6, 6));
        QVERIFY(p->evidenziato());
    }

    static bool aRiposo(PulsanteTesto* p)
    {
        return !p->evidenziato() && !p->carattereAttuale().bold()
            && p->coloreAttuale() == QColor(0, 0, 0);
    }

    // Three appointments, the second on display, so that every navigation button is enabled.
    void avvia()
    {
        m_p.aggiungi({ { QStringLiteral("uno"), 1 }, { QStringLiteral("due"), 2 },
            { QStringLiteral("tre"), 3 } });
        m_p.avvia();
        QVERIFY(QTest::qWaitForWindowActive(finestra()));
        ProgrammaDiProva::clic(m_p.record(2));
        QCOMPARE(m_p.posizione(), QStringLiteral("2/3"));
        // The pointer starts off every button: of two different moves one is real.
        muoviInFinestra(m_fuori + QPoint(10, 0));
        muoviInFinestra(m_fuori);
        QCOMPARE(Capture::holder(), nullptr);
    }

    static void righePulsanti()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("didascalia");
        QTest::newRow("Nuovo") << QStringLiteral("Modalità(0)") << QStringLiteral("Nuovo");
        QTest::newRow("Modifica") << QStringLiteral("Modalità(1)") << QStringLiteral("Modifica");
        QTest::newRow("Elimina") << QStringLiteral("Modalità(2)") << QStringLiteral("Elimina");
        QTest::newRow("|<") << QStringLiteral("Record(0)") << QStringLiteral("|<");
        QTest::newRow("<") << QStringLiteral("Record(1)") << QStringLiteral("<");
        QTest::newRow(">") << QStringLiteral("Record(2)") << QStringLiteral(">");
        QTest::newRow(">|") << QStringLiteral("Record(3)") << QStringLiteral(">|");
    }

private slots:
    void init()
    {
        soloAvvisiAttesi();
        m_p.prepara();
    }
    void cleanup() { m_p.chiudi(); }

    void captureSequence_data() { righePulsanti(); }

    void captureSequence()
    {
        SALTA_SENZA_PUNTATORE();
        QFETCH(QString, nome);
        QFETCH(QString, didascalia);
        avvia();
        PulsanteTesto* p = m_p.pulsante(nome);
        QVERIFY(p->isEnabled());

        // The first move only takes the pointer, and draws the caption at rest.
        muoviSu(p, QPoint(5, 5));
        QCOMPARE(Capture::holder(), p);
        QVERIFY(aRiposo(p));
        QCOMPARE(p->didascalia(), didascalia);

        muoviSu(p, QPoint(8, 6));
        QVERIFY(p->evidenziato());
        QVERIFY(p->carattereAttuale().bold());
        QCOMPARE(p->coloreAttuale(), QColor(0, 0, 255));
        QCOMPARE(p->didascalia(), didascalia);

        // One fast move far off: the capture brings it to the button all the same.
        muoviInFinestra(m_fuori);
        QVERIFY(aRiposo(p));
        QCOMPARE(Capture::holder(), nullptr);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QCOMPARE(p->didascalia(), didascalia);
    }

    // From one highlighted button straight onto the next: the first rests, the second takes over.
    void fromButtonToButton()
    {
        SALTA_SENZA_PUNTATORE();
        avvia();
        PulsanteTesto* nuovo = m_p.modalità(0);
        PulsanteTesto* modifica = m_p.modalità(1);
        evidenzia(nuovo);
        muoviSu(modifica, QPoint(5, 5));
        QVERIFY(aRiposo(nuovo));
        muoviSu(modifica, QPoint(6, 5));
        muoviSu(modifica, QPoint(7, 5));
        QVERIFY(modifica->evidenziato());
        QVERIFY(aRiposo(nuovo));
        QCOMPARE(Capture::holder(), modifica);
    }

    // A navigation button that its own click disables (">" reaching the last row) is under the
    // pointer, highlighted: disabled, it shows its caption at rest at once.
    void buttonDisabledUnderThePointerRests_data()
    {
        QTest::addColumn<int>("indice");
        QTest::addColumn<QString>("posizione");
        QTest::newRow("|< to the first") << 0 << QStringLiteral("1/3");
        QTest::newRow("< to the first") << 1 << QStringLiteral("1/3");
        QTest::newRow("> to the last") << 2 << QStringLiteral("3/3");
        QTest::newRow(">| to the last") << 3 << QStringLiteral("3/3");
    }

    void buttonDisabledUnderThePointerRests()
    {
        SALTA_SENZA_PUNTATORE();
        QFETCH(int, indice);
        QFETCH(QString, posizione);
        avvia();
        PulsanteTesto* p = m_p.record(indice);
        evidenzia(p);
        QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(6, 6));
        QCOMPARE(m_p.posizione(), posizione);
        QVERIFY(!p->isEnabled());
        QVERIFY(aRiposo(p));
        QVERIFY(inchiostroARiposo(p->istantanea()));
        QCOMPARE(Capture::holder(), nullptr);

        // Enabled again by the move the other way, it is still at rest until the pointer
        // comes back over it.
        const int ritorno = indice < 2 ? 2 : 1;
        ProgrammaDiProva::clic(m_p.record(ritorno));
        QVERIFY(p->isEnabled());
        QVERIFY(aRiposo(p));
    }

    void repaintReturnsToRest_data() { righePulsanti(); }

    void repaintReturnsToRest()
    {
        SALTA_SENZA_PUNTATORE();
        QFETCH(QString, nome);
        QFETCH(QString, didascalia);
        avvia();
        PulsanteTesto* p = m_p.pulsante(nome);
        evidenzia(p);
        QApplication::processEvents();

        p->repaint();
        QVERIFY(aRiposo(p));
        QCOMPARE(p->carattereAttuale().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(p->carattereAttuale().pointSizeF(), 8.0);
        QCOMPARE(p->didascalia(), didascalia);
        QVERIFY(inchiostroARiposo(p->istantanea()));

        // At rest until the pointer moves again.
        QApplication::processEvents();
        QVERIFY(aRiposo(p));
        muoviSu(p, QPoint(7, 7));
        muoviSu(p, QPoint(8, 7));
        QVERIFY(p->evidenziato());
    }

    // A repaint of a mode button draws the caption of the mode the window is in.
    void repaintDrawsTheCaptionOfTheMode_data()
    {
        QTest::addColumn<bool>("modifica");
        QTest::addColumn<int>("indice");
        QTest::addColumn<QString>("didascalia");
        QTest::newRow("view, 0") << false << 0 << QStringLiteral("Nuovo");
        QTest::newRow("view, 1") << false << 1 << QStringLiteral("Modifica");
        QTest::newRow("view, 2") << false << 2 << QStringLiteral("Elimina");
        QTest::newRow("edit, 0") << true << 0 << QStringLiteral("Salva");
        QTest::newRow("edit, 1") << true << 1 << QStringLiteral("Annulla");
        QTest::newRow("edit, 2") << true << 2 << QStringLiteral("Elimina");
    }

    void repaintDrawsTheCaptionOfTheMode()
    {
        QFETCH(bool, modifica);
        QFETCH(int, indice);
        QFETCH(QString, didascalia);
        avvia();
        if (modifica)
            ProgrammaDiProva::clic(m_p.modalità(1));
        QCOMPARE(m_p.inModalitàModifica(), modifica);
        PulsanteTesto* p = m_p.modalità(indice);
        p->impostaDidascalia(QStringLiteral("?"));
        // Let that redraw happen first: a repaint asked for while the button's own paint is
        // still pending is merged into it.
        QApplication::processEvents();
        p->repaint();
        QCOMPARE(p->didascalia(), didascalia);
    }

    // After a move over or a repaint of any mode button, the third is drawn with "Elimina".
    void eliminaDrawnAgain_data()
    {
        QTest::addColumn<int>("indice");
        QTest::addColumn<bool>("ridisegno"); // a repaint rather than a move
        QTest::newRow("move over Nuovo") << 0 << false;
        QTest::newRow("move over Modifica") << 1 << false;
        QTest::newRow("move over Elimina") << 2 << false;
        QTest::newRow("repaint of Nuovo") << 0 << true;
        QTest::newRow("repaint of Modifica") << 1 << true;
        QTest::newRow("repaint of Elimina") << 2 << true;
    }

    void eliminaDrawnAgain()
    {
        SALTA_SENZA_PUNTATORE();
        QFETCH(int, indice);
        QFETCH(bool, ridisegno);
        avvia();
        PulsanteTesto* elimina = m_p.modalità(2);
        elimina->impostaDidascalia(QStringLiteral("?"));
        QApplication::processEvents();
        if (ridisegno)
            m_p.modalità(indice)->repaint();
        else
            muoviSu(m_p.modalità(indice), QPoint(5, 5));
        QCOMPARE(elimina->didascalia(), QStringLiteral("Elimina"));
    }

    // In edit mode the third mode button is disabled and still shows "Elimina", drawn as before;
    // the mouse no longer reaches it, and moves over and repaints of the other two still redraw it.
    void disabledEliminaInEditMode()
    {
        SALTA_SENZA_PUNTATORE();
        avvia();
        PulsanteTesto* elimina = m_p.modalità(2);
        const QImage comePrima = elimina->istantanea().toImage();
        ProgrammaDiProva::clic(m_p.modalità(0));
        QVERIFY(m_p.inModalitàModifica());
        QVERIFY(!elimina->isEnabled());
        QCOMPARE(elimina->didascalia(), QStringLiteral("Elimina"));
        QVERIFY(inchiostroARiposo(elimina->istantanea()));
        QCOMPARE(elimina->istantanea().toImage(), comePrima);

        muoviSu(elimina, QPoint(5, 5));
        muoviSu(elimina, QPoint(6, 5));
        QVERIFY(aRiposo(elimina));
        QVERIFY(Capture::holder() != elimina);

        elimina->impostaDidascalia(QStringLiteral("?"));
        muoviSu(m_p.modalità(1), QPoint(5, 5));
        QCOMPARE(elimina->didascalia(), QStringLiteral("Elimina"));
        QVERIFY(inchiostroARiposo(elimina->istantanea()));
        elimina->impostaDidascalia(QStringLiteral("?"));
        QApplication::processEvents();
        // A repaint that Qt asks for (an exposure, say) rather than one of the button's own.
        m_p.modalità(0)->update();
        QApplication::processEvents();
        QCOMPARE(m_p.modalità(0)->didascalia(), QStringLiteral("Salva"));
        QCOMPARE(elimina->didascalia(), QStringLiteral("Elimina"));
        QCOMPARE(elimina->istantanea().toImage(), comePrima);
        QVERIFY(!elimina->isEnabled());
    }

    // Tab walks the enabled controls in the window's order; disabled and hidden ones are skipped.
    // In view mode the boxes are read-only but reached, so that the appointment can be read.
    void tabReachesTheButtons_data()
    {
        QTest::addColumn<bool>("modifica");
        QTest::addColumn<QStringList>("ordine");
        const QStringList bottoni { QStringLiteral("Record(0)"), QStringLiteral("Record(1)"),
            QStringLiteral("Record(2)"), QStringLiteral("Record(3)"), QStringLiteral("Menù(0)"),
            QStringLiteral("Menù(1)"), QStringLiteral("Menù(2)") };
        QTest::newRow("view mode")
            << false
            << (QStringList { QStringLiteral("txtData"), QStringLiteral("txtInizio"),
                    QStringLiteral("txtFine"), QStringLiteral("txtDescrizione"),
                    QStringLiteral("cboRipetizione"), QStringLiteral("Modalità(0)"),
                    QStringLiteral("Modalità(1)"), QStringLiteral("Modalità(2)") }
                   + bottoni + QStringList { QStringLiteral("txtData") });
        QTest::newRow("edit mode")
            << true
            << (QStringList { QStringLiteral("txtData"), QStringLiteral("txtInizio"),
                    QStringLiteral("txtFine"), QStringLiteral("txtAnticipo"),
                    QStringLiteral("txtDescrizione"), QStringLiteral("cboRipetizione"),
                    QStringLiteral("Modalità(0)"), QStringLiteral("Modalità(1)") }
                   + bottoni + QStringList { QStringLiteral("txtData") });
    }

    void tabReachesTheButtons()
    {
        QFETCH(bool, modifica);
        QFETCH(QStringList, ordine);
        avvia();
        if (modifica)
            ProgrammaDiProva::clic(m_p.modalità(1));
        QVERIFY(!m_p.spunta(QStringLiteral("chkTutti"))->isEnabled());
        // Start on the last control before the first one expected.
        m_p.pulsante(QStringLiteral("Menù(2)"))->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), m_p.pulsante(QStringLiteral("Menù(2)")));

        QStringList visitati;
        for (int i = 0; i < ordine.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visitati.append(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                        : QStringLiteral("(none)"));
        }
        QCOMPARE(visitati, ordine);
    }

    // Space, Return and Enter on the button that has the focus press it.
    void keysPressTheFocusedButton_data()
    {
        QTest::addColumn<int>("tasto");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("posizione");
        QTest::addColumn<bool>("modifica");
        QTest::newRow("Space on >")
            << int(Qt::Key_Space) << QStringLiteral("Record(2)") << QStringLiteral("3/3") << false;
        QTest::newRow("Return on |<")
            << int(Qt::Key_Return) << QStringLiteral("Record(0)") << QStringLiteral("1/3") << false;
        QTest::newRow("Enter on >|")
            << int(Qt::Key_Enter) << QStringLiteral("Record(3)") << QStringLiteral("3/3") << false;
        QTest::newRow("Space on Modifica")
            << int(Qt::Key_Space) << QStringLiteral("Modalità(1)") << QStringLiteral("2/3") << true;
        QTest::newRow("Return on Nuovo") << int(Qt::Key_Return) << QStringLiteral("Modalità(0)")
                                         << QStringLiteral("new") << true;
    }

    void keysPressTheFocusedButton()
    {
        QFETCH(int, tasto);
        QFETCH(QString, nome);
        QFETCH(QString, posizione);
        QFETCH(bool, modifica);
        avvia();
        PulsanteTesto* p = m_p.pulsante(nome);
        p->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), p);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(tasto));
        QCOMPARE(m_p.posizione(), posizione);
        QCOMPARE(m_p.inModalitàModifica(), modifica);
        QCOMPARE(scatoleMostrate(), QStringList());
    }

    // A whole new appointment with the keyboard alone: Return on Nuovo, type, Tab to Salva,
    // Space.
    void newAppointmentByKeyboard()
    {
        avvia();
        m_p.modalità(0)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), m_p.modalità(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(m_p.inModalitàModifica());

        m_p.casella(QStringLiteral("txtData"))->setFocus(Qt::TabFocusReason);
        for (const QString& testo : { Base::testoVisibile(m_p.oggi()), QStringLiteral("8"),
                 QString(), QStringLiteral("2"), QStringLiteral("a tastiera") }) {
            QTest::keyClicks(QApplication::focusWidget(), testo);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // The repetition stays "Nessuna".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // txtInizio held "8", which is no valid time: the check says so, edit mode stays.
        QCOMPARE(QApplication::focusWidget(), m_p.modalità(0));
        Platform::MessageBox::setNextAnswer(QMessageBox::Ok);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(Platform::MessageBox::shown().size(), 1);
        QVERIFY(m_p.inModalitàModifica());

        m_p.casella(QStringLiteral("txtInizio"))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("08"));
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_p.modalità(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(Platform::MessageBox::shown().size(), 1);
        QVERIFY(!m_p.inModalitàModifica());
        QCOMPARE(m_p.posizione(), QStringLiteral("1/4"));
        QCOMPARE(
            m_p.casella(QStringLiteral("txtDescrizione"))->text(), QStringLiteral("a tastiera"));
        QCOMPARE(m_p.casella(QStringLiteral("txtInizio"))->text(), QStringLiteral("08"));
    }
};

QTEST_MAIN(TestFrmMainButtons)
#include "tst_frm_main_buttons.moc"
