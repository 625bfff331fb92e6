// The repetition of the real main window over a real database: the drop-down "Ripetizione"
// shows the stored rule in view mode and keeps it there whatever the keys, sets it in edit mode
// by keys alone, keeps a rule an import brought, fits the fixed window beside the design's
// controls, and a yearly appointment set here moves to next year at a start on a later day.

#include "common/avvisi_attesi.h"
#include "common/programma_di_prova.h"

#include "widgets/tendina.h"
#include "widgets/twip.h"

#include <QAbstractItemView>

#include <QApplication>
#include <QTest>

namespace {

const QString descrizione = QStringLiteral("Compleanno di Giulia");

} // namespace

class TestFrmMainRepetition : public QObject {
    Q_OBJECT

    ProgrammaDiProva m_p;

    Tendina* ripetizione()
    {
        return m_p.finestra().findChild<Tendina*>(QStringLiteral("cboRipetizione"));
    }

    // One appointment, due in three days, with `regola` stored (NULL when empty); the window
    // shown and active.
    void avviaCon(const QString& regola)
    {
        m_p.impostaOggi(QDate(2027, 3, 1));
        m_p.aggiungi<AppuntamentoDovuto>({ { descrizione, 3, 10 } });
        if (!regola.isEmpty())
            sqlDiretto(m_p.database(), ProgrammaDiProva::password(),
                QStringLiteral("UPDATE Impegni SET Ripetizione = '%1';").arg(regola).toUtf8());
        m_p.avvia();
        QVERIFY(QTest::qWaitForWindowExposed(&m_p.finestra()));
        m_p.finestra().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_p.finestra()));
    }

    QVariant regolaNelFile()
    {
        const QList<QVariantMap> righe = m_p.righeNelFile();
        return righe.size() == 1 ? righe[0].value(QStringLiteral("Ripetizione"))
                                 : QVariant(QStringLiteral("%1 rows").arg(righe.size()));
    }

    // From the description box, Tab reaches the drop-down.
    void tabDallaDescrizione()
    {
        QLineEdit* testo = m_p.casella(QStringLiteral("txtDescrizione"));
        testo->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), testo);
        QTest::keyClick(testo, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ripetizione());
    }

private slots:
    void initTestCase() { abbreviaAttesaFileBloccato(); }
    void init()
    {
        soloAvvisiAttesi();
        m_p.prepara();
    }
    void cleanup() { m_p.chiudi(); }

    void viewModeShowsTheRuleAndNoKeyChangesIt_data()
    {
        QTest::addColumn<QString>("regola");
        QTest::addColumn<QString>("mostrata");
        QTest::newRow("none") << ""
                              << "Nessuna";
        QTest::newRow("weekly") << "FREQ=WEEKLY"
                                << "Ogni settimana";
        QTest::newRow("monthly") << "FREQ=MONTHLY"
                                 << "Ogni mese";
        QTest::newRow("yearly") << "FREQ=YEARLY"
                                << "Ogni anno";
        QTest::newRow("an imported rule, in words") << "FREQ=WEEKLY;INTERVAL=2;UNTIL=20301231"
                                                    << "Ogni 2 settimane fino al 31/12/2030";
        QTest::newRow("a rule of no shape the program reads, as stored") << "FREQ=WEEKLY;BYDAY=MO"
                                                                         << "FREQ=WEEKLY;BYDAY=MO";
    }

    void viewModeShowsTheRuleAndNoKeyChangesIt()
    {
        QFETCH(QString, regola);
        QFETCH(QString, mostrata);
        avviaCon(regola);
        Tendina* r = ripetizione();
        QCOMPARE(r->currentText(), mostrata);
        QCOMPARE(r->accessibleName(), QStringLiteral("Ripetizione"));
        tabDallaDescrizione();
        for (const Qt::Key k : { Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End,
                 Qt::Key_PageDown, Qt::Key_F4, Qt::Key_Space })
            QTest::keyClick(r, k);
        QTest::keyClick(r, Qt::Key_Down, Qt::AltModifier);
        QTest::mouseClick(r, Qt::LeftButton);
        QVERIFY(!r->view()->isVisible());
        QCOMPARE(r->currentText(), mostrata);
        QCOMPARE(regolaNelFile(), regola.isEmpty() ? QVariant() : QVariant(regola));
    }

    // Modifica, Tab to the drop-down, a key, Salva: what the file then holds. The keys move as
    // in any drop-down: Home the first choice, End the last, Down the next.
    void editModeSetsItByKeys_data()
    {
        QTest::addColumn<QString>("prima");
        QTest::addColumn<QList<int>>("tasti");
        QTest::addColumn<QVariant>("dopo");
        QTest::addColumn<QString>("mostrata");
        QTest::newRow("none to yearly") << "" << QList<int> { Qt::Key_End }
                                        << QVariant(QStringLiteral("FREQ=YEARLY")) << "Ogni anno";
        QTest::newRow("none to weekly")
            << "" << QList<int> { Qt::Key_Down } << QVariant(QStringLiteral("FREQ=WEEKLY"))
            << "Ogni settimana";
        QTest::newRow("yearly to monthly")
            << "FREQ=YEARLY" << QList<int> { Qt::Key_Up }
            << QVariant(QStringLiteral("FREQ=MONTHLY")) << "Ogni mese";
        QTest::newRow("yearly to none clears it")
            << "FREQ=YEARLY" << QList<int> { Qt::Key_Home } << QVariant() << "Nessuna";
        QTest::newRow("an imported rule left alone is kept")
            << "FREQ=DAILY;INTERVAL=3" << QList<int> {}
            << QVariant(QStringLiteral("FREQ=DAILY;INTERVAL=3")) << "Ogni 3 giorni";
        QTest::newRow("an imported rule changed to yearly")
            << "FREQ=DAILY;INTERVAL=3" << QList<int> { Qt::Key_Up }
            << QVariant(QStringLiteral("FREQ=YEARLY")) << "Ogni anno";
    }

    void editModeSetsItByKeys()
    {
        QFETCH(QString, prima);
        QFETCH(QList<int>, tasti);
        QFETCH(QVariant, dopo);
        QFETCH(QString, mostrata);
        avviaCon(prima);
        ProgrammaDiProva::clic(m_p.modalità(1)); // Modifica
        QVERIFY(m_p.inModalitàModifica());
        tabDallaDescrizione();
        for (const int k : tasti)
            QTest::keyClick(ripetizione(), Qt::Key(k));
        QTest::keyClick(ripetizione(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_p.modalità(0));
        QTest::keyClick(m_p.modalità(0), Qt::Key_Space); // Salva
        QVERIFY(!m_p.inModalitàModifica());
        QCOMPARE(regolaNelFile(), dopo);
        QCOMPARE(ripetizione()->currentText(), mostrata);
        QCOMPARE(m_p.campi().value(4), descrizione);
    }

    void newStartsWithoutRepetitionAndCancelShowsTheStoredOne()
    {
        avviaCon(QStringLiteral("FREQ=MONTHLY"));
        ProgrammaDiProva::clic(m_p.modalità(0)); // Nuovo
        QCOMPARE(ripetizione()->currentText(), QStringLiteral("Nessuna"));
        ProgrammaDiProva::clic(m_p.modalità(1)); // Annulla
        QCOMPARE(ripetizione()->currentText(), QStringLiteral("Ogni mese"));
        ProgrammaDiProva::clic(m_p.modalità(1)); // Modifica
        tabDallaDescrizione();
        QTest::keyClick(ripetizione(), Qt::Key_End);
        ProgrammaDiProva::clic(m_p.modalità(1)); // Annulla
        QCOMPARE(ripetizione()->currentText(), QStringLiteral("Ogni mese"));
        QCOMPARE(regolaNelFile(), QVariant(QStringLiteral("FREQ=MONTHLY")));
    }

    // Inside the fixed window, clear of every control of the design but the frame whose lower
    // edge it sits on, as "Mostra tutti" does; and the design's controls where they were.
    void fitsTheWindowBesideTheDesignsControls()
    {
        avviaCon(QString());
        frmMain& f = m_p.finestra();
        const QRect r = ripetizione()->geometry();
        QVERIFY(f.rect().contains(r));
        QCOMPARE(ripetizione()->parentWidget(), &f);
        for (QWidget* w : f.findChildren<QWidget*>()) {
            if (w == ripetizione() || w == f.Frame1 || !w->isVisible() || w->isWindow()
                || ripetizione()->isAncestorOf(w))
                continue;
            const QRect suo(w->mapTo(&f, QPoint(0, 0)), w->size());
            QVERIFY2(!suo.intersects(r), qPrintable(w->objectName()));
        }
        QCOMPARE(f.Frame1->geometry(), Twip::rettangolo(120, 120, 4335, 1695));
        QCOMPARE(f.txtDescrizione->geometry(), Twip::rettangolo(240, 720, 3855, 735));
        QCOMPARE(f.chkTutti->geometry(), Twip::rettangolo(120, 1680, 1215, 195));
        QCOMPARE(f.lblPos->geometry(), Twip::rettangolo(2520, 1920, 735, 255));
    }

    // Set to repeat yearly in the window on 1 March 2027, for 4 March with 10 days' notice; the
    // next start, on 25 February 2028 under the policy that deletes at once, shows it due on next
    // year's day.
    void yearlySetHereMovesToNextYearAtALaterStart()
    {
        avviaCon(QString());
        m_p.impostaPolitica(1, 1);
        ProgrammaDiProva::clic(m_p.modalità(1)); // Modifica
        tabDallaDescrizione();
        QTest::keyClick(ripetizione(), Qt::Key_End);
        ProgrammaDiProva::clic(m_p.modalità(0)); // Salva
        QCOMPARE(regolaNelFile(), QVariant(QStringLiteral("FREQ=YEARLY")));

        m_p.finestra().hide();
        Generale::ricomincia();
        m_p.impostaOggi(QDate(2028, 2, 25));
        m_p.avvia();
        QVERIFY(QTest::qWaitForWindowExposed(&m_p.finestra()));
        QCOMPARE(m_p.campi().value(0), QStringLiteral("04/03/2028"));
        QCOMPARE(ripetizione()->currentText(), QStringLiteral("Ogni anno"));
        const QList<QVariantMap> righe = m_p.righeNelFile();
        QCOMPARE(righe.size(), 1);
        QCOMPARE(righe[0].value(QStringLiteral("Data")), QVariant(QStringLiteral("2028-03-04")));
        QCOMPARE(righe[0].value(QStringLiteral("Differenza")), QVariant(qlonglong(8)));
        QCOMPARE(m_p.posizione(), QStringLiteral("1/1"));
    }
};

QTEST_MAIN(TestFrmMainRepetition)
#include "tst_frm_main_repetition.moc"
