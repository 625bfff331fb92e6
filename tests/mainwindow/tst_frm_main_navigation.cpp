// The navigation buttons of the real main window over a real database: the moves at both ends
// of the view, the buttons they enable and disable, the position label, the fields they show,
// moves in edit mode, and an empty view.

#include "common/avvisi_attesi.h"
#include "common/programma_di_prova.h"

#include "mainwindow/frm_main.h"
#include "widgets/annuncio.h"
#include "widgets/pulsante_testo.h"

#include <QApplication>
#include <QTest>

namespace {

// n appointments, all due, ordered by day count: "r1" is tomorrow, "r2" the day after...
QList<AppuntamentoDovuto> inFila(int n)
{
    QList<AppuntamentoDovuto> righe;
    for (int i = 1; i <= n; ++i)
        righe.append({ QStringLiteral("r%1").arg(i), i, 30,
            QStringLiteral("%1:00").arg(i, 2, 10, QLatin1Char('0')) });
    return righe;
}

} // namespace

class TestFrmMainNavigation : public QObject {
    Q_OBJECT

    ProgrammaDiProva m_p;

    // The enabled state of "|<", "<", ">", ">|" as four letters: E enabled, d disabled.
    QString stati()
    {
        QString s;
        for (int i = 0; i < 4; ++i)
            s += m_p.record(i)->isEnabled() ? u'E' : u'd';
        return s;
    }

    QString descrizione() { return m_p.casella(QStringLiteral("txtDescrizione"))->text(); }

    void avviaCon(int righe)
    {
        m_p.aggiungi(inFila(righe));
        m_p.avvia();
        QVERIFY(QTest::qWaitForWindowExposed(&m_p.finestra()));
    }

    void vai(int indice)
    {
        QVERIFY2(m_p.record(indice)->isEnabled(), "a disabled button takes no click");
        ProgrammaDiProva::clic(m_p.record(indice));
    }

private slots:
    void init()
    {
        soloAvvisiAttesi();
        m_p.prepara();
    }
    void cleanup() { m_p.chiudi(); }

    void twoRows()
    {
        avviaCon(2);
        QCOMPARE(m_p.posizione(), QStringLiteral("1/2"));
        QCOMPARE(stati(), QStringLiteral("ddEE"));

        vai(2);
        QCOMPARE(m_p.posizione(), QStringLiteral("2/2"));
        QCOMPARE(descrizione(), QStringLiteral("r2"));
        QCOMPARE(stati(), QStringLiteral("EEdd"));

        vai(1);
        QCOMPARE(m_p.posizione(), QStringLiteral("1/2"));
        QCOMPARE(descrizione(), QStringLiteral("r1"));
        QCOMPARE(stati(), QStringLiteral("ddEE"));
        QVERIFY(!Generale::terminato());
    }

    void oneRowDisablesAll()
    {
        avviaCon(1);
        QCOMPARE(m_p.posizione(), QStringLiteral("1/1"));
        QCOMPARE(stati(), QStringLiteral("dddd"));
    }

    // Each move from row 5 of ten: where it lands, what it shows, which buttons it leaves.
    void tenRowsFromRowFive_data()
    {
        QTest::addColumn<int>("indice");
        QTest::addColumn<QString>("posizione");
        QTest::addColumn<QString>("stati");
        QTest::newRow("|< to the first") << 0 << QStringLiteral("1/10") << QStringLiteral("ddEE");
        QTest::newRow("< to row 4") << 1 << QStringLiteral("4/10") << QStringLiteral("EEEE");
        QTest::newRow("> to row 6") << 2 << QStringLiteral("6/10") << QStringLiteral("EEEE");
        QTest::newRow(">| to the last") << 3 << QStringLiteral("10/10") << QStringLiteral("EEdd");
    }

    void tenRowsFromRowFive()
    {
        QFETCH(int, indice);
        QFETCH(QString, posizione);
        QFETCH(QString, stati);
        avviaCon(10);
        for (int riga = 2; riga <= 5; ++riga) {
            vai(2);
            QCOMPARE(m_p.posizione(), QStringLiteral("%1/10").arg(riga));
            QCOMPARE(descrizione(), QStringLiteral("r%1").arg(riga));
        }
        QCOMPARE(this->stati(), QStringLiteral("EEEE"));

        vai(indice);
        QCOMPARE(m_p.posizione(), posizione);
        QCOMPARE(descrizione(), QStringLiteral("r") + posizione.section(u'/', 0, 0));
        QCOMPARE(this->stati(), stati);
    }

    void tenRowsToTheEndsAndBack()
    {
        avviaCon(10);
        vai(3);
        QCOMPARE(m_p.posizione(), QStringLiteral("10/10"));
        QCOMPARE(descrizione(), QStringLiteral("r10"));
        QCOMPARE(stati(), QStringLiteral("EEdd"));

        // "<" from the last row: the row before the last is not the first.
        vai(1);
        QCOMPARE(m_p.posizione(), QStringLiteral("9/10"));
        QCOMPARE(descrizione(), QStringLiteral("r9"));
        QCOMPARE(stati(), QStringLiteral("EEEE"));

        // Walking back one by one disables "|<" and "<" exactly on row 1.
        for (int riga = 8; riga >= 2; --riga) {
            vai(1);
            QCOMPARE(m_p.posizione(), QStringLiteral("%1/10").arg(riga));
            QCOMPARE(stati(), QStringLiteral("EEEE"));
        }
        vai(1);
        QCOMPARE(m_p.posizione(), QStringLiteral("1/10"));
        QCOMPARE(descrizione(), QStringLiteral("r1"));
        QCOMPARE(stati(), QStringLiteral("ddEE"));

        // And forward again, disabling ">" and ">|" exactly on row 10.
        for (int riga = 2; riga <= 9; ++riga) {
            vai(2);
            QCOMPARE(stati(), QStringLiteral("EEEE"));
        }
        vai(2);
        QCOMPARE(m_p.posizione(), QStringLiteral("10/10"));
        QCOMPARE(stati(), QStringLiteral("EEdd"));
    }

    // In edit mode a move shows the new row in the fields; Salva then changes that row.
    // From the keyboard, a button that its own move disables hands the focus to the arrow back
    // along the row, never out of it to the side menu; each move announces the row now shown.
    void keyboardMovesKeepTheFocusInTheRowAndAnnounceTheRow_data()
    {
        QTest::addColumn<QList<int>>("premuti");
        QTest::addColumn<QString>("fuoco");
        QTest::addColumn<QString>("annuncio");
        QTest::newRow(">|") << QList<int> { 3 } << "Record(1)"
                            << "r3, 3 di 3";
        QTest::newRow("> twice") << QList<int> { 2, 2 } << "Record(1)"
                                 << "r3, 3 di 3";
        QTest::newRow("> once") << QList<int> { 2 } << "Record(2)"
                                << "r2, 2 di 3";
        QTest::newRow(">| then |<") << QList<int> { 3, 0 } << "Record(2)"
                                    << "r1, 1 di 3";
        QTest::newRow(">| then <") << QList<int> { 3, 1 } << "Record(1)"
                                   << "r2, 2 di 3";
    }

    void keyboardMovesKeepTheFocusInTheRowAndAnnounceTheRow()
    {
        QFETCH(QList<int>, premuti);
        QFETCH(QString, fuoco);
        QFETCH(QString, annuncio);
        avviaCon(3);
        m_p.finestra().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_p.finestra()));
        for (const int indice : premuti) {
            PulsanteTesto* p = m_p.record(indice);
            if (!p->hasFocus())
                p->setFocus(Qt::TabFocusReason);
            QTest::keyClick(p, Qt::Key_Space);
        }
        QWidget* ora = QApplication::focusWidget();
        QVERIFY(ora);
        QCOMPARE(ora->objectName(), fuoco);
        // The row is told by its description here; the announcement has its date and times.
        const frmMain* f = &m_p.finestra();
        const QString riga = annuncio.section(u',', 0, 0);
        const QString posizione = annuncio.section(u',', 1).trimmed();
        QCOMPARE(descrizione(), riga);
        const auto* a = dynamic_cast<Annuncio*>(f->findChild<QWidget*>(QStringLiteral("annuncio")));
        QVERIFY(a);
        const QString detto = a->ultimo();
        QVERIFY2(detto.startsWith(f->txtData->text() + u','), qPrintable(detto));
        QVERIFY2(detto.contains(f->txtInizio->text()), qPrintable(detto));
        QVERIFY2(detto.contains(QStringLiteral("Urgenza: ")), qPrintable(detto));
        QVERIFY2(detto.endsWith(QStringLiteral(", ") + posizione), qPrintable(detto));
    }

    void moveInEditModeShowsTheNewRow()
    {
        avviaCon(3);
        ProgrammaDiProva::clic(m_p.modalità(1));
        QVERIFY(m_p.inModalitàModifica());
        QCOMPARE(m_p.campi(),
            (QStringList { Base::testoVisibile(m_p.oggi().addDays(1)), QStringLiteral("01:00"),
                QString(), QStringLiteral("30"), QStringLiteral("r1") }));

        vai(2);
        QVERIFY(m_p.inModalitàModifica());
        QCOMPARE(m_p.posizione(), QStringLiteral("2/3"));
        QCOMPARE(m_p.campi(),
            (QStringList { Base::testoVisibile(m_p.oggi().addDays(2)), QStringLiteral("02:00"),
                QString(), QStringLiteral("30"), QStringLiteral("r2") }));

        QLineEdit* descrizione = m_p.casella(QStringLiteral("txtDescrizione"));
        descrizione->selectAll();
        QTest::keyClicks(descrizione, QStringLiteral("seconda"));
        ProgrammaDiProva::clic(m_p.modalità(0));
        QVERIFY(!m_p.inModalitàModifica());
        QCOMPARE(Platform::MessageBox::shown().size(), 0);

        QStringList nelFile;
        for (const QVariantMap& r : m_p.righeNelFile())
            nelFile.append(r.value(QStringLiteral("Descrizione")).toString());
        QCOMPARE(nelFile,
            (QStringList {
                QStringLiteral("r1"), QStringLiteral("seconda"), QStringLiteral("r3") }));
    }

    // Appointments exist, none is due: the view is empty and every move does nothing.
    void emptyViewMovesDoNothing()
    {
        m_p.aggiungi(
            { { QStringLiteral("lontano"), 20, 5 }, { QStringLiteral("più lontano"), 40, 5 } });
        m_p.avvia();
        QVERIFY(QTest::qWaitForWindowExposed(&m_p.finestra()));
        const QStringList prima = m_p.campi();
        const QString posizione = m_p.posizione();
        const QString statiPrima = stati();
        const QByteArray file = m_p.contenuto();

        for (int i = 0; i < 4; ++i) {
            if (!m_p.record(i)->isEnabled())
                continue;
            ProgrammaDiProva::clic(m_p.record(i));
            QVERIFY2(!Generale::terminato(), "a move on an empty view ends the program");
            QVERIFY(m_p.finestra().isVisible());
            QCOMPARE(m_p.campi(), prima);
            QCOMPARE(m_p.posizione(), posizione);
            QCOMPARE(stati(), statiPrima);
        }
        QCOMPARE(Platform::MessageBox::shown().size(), 0);
        QCOMPARE(m_p.contenuto(), file);
    }

    // The same after the last due appointment has been deleted: the buttons keep the states of
    // the one-row view, Record_Click called by index still does nothing.
    void emptyViewAfterTheLastDueIsDeleted()
    {
        m_p.aggiungi({ { QStringLiteral("dovuto"), 1, 30 }, { QStringLiteral("lontano"), 40, 5 } });
        m_p.avvia();
        QVERIFY(QTest::qWaitForWindowExposed(&m_p.finestra()));
        QCOMPARE(m_p.posizione(), QStringLiteral("1/1"));
        Platform::MessageBox::setNextAnswer(QMessageBox::Yes);
        ProgrammaDiProva::clic(m_p.modalità(2));
        QCOMPARE(m_p.righeNelFile().size(), 1);
        const QString posizione = m_p.posizione();

        for (int i = 0; i < 4; ++i) {
            m_p.finestra().Record_Click(i);
            QVERIFY(!Generale::terminato());
            QCOMPARE(m_p.posizione(), posizione);
        }
    }
};

QTEST_MAIN(TestFrmMainNavigation)
#include "tst_frm_main_navigation.moc"
