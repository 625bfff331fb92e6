// What the real boxes of the main window let through: the key filters of the date and
// advance-days boxes as the user types, the clamp of the advance-days box, text that reaches it
// without the key filter (set or pasted), and the clamp acting on a stored value.

#include "common/avvisi_attesi.h"
#include "common/programma_di_prova.h"
#include "common/tasti_x.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

class TestFrmMainInput : public QObject {
    Q_OBJECT

    ProgrammaDiProva m_p;

    QLineEdit* box(const QString& nome) { return m_p.casella(nome); }

    // Types `testo` key by key; a character without a key of its own (è) comes as the text of a
    // key press, as an input method delivers it.
    static void digita(QWidget* w, const QString& testo)
    {
        for (const QChar c : testo) {
            if (c.unicode() < 128) {
                QTest::keyClick(w, char(c.unicode()));
                continue;
            }
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // The window in edit mode for a new appointment, every box empty.
    void nuovo()
    {
        m_p.aggiungi({ { QStringLiteral("uno"), 1 } });
        m_p.avvia();
        QVERIFY(QTest::qWaitForWindowExposed(&m_p.finestra()));
        ProgrammaDiProva::clic(m_p.modalità(0));
        QVERIFY(m_p.inModalitàModifica());
    }

private slots:
    void init()
    {
        soloAvvisiAttesi();
        m_p.prepara();
    }
    void cleanup() { m_p.chiudi(); }

    // Characters typed one by one into each box, and what the box then holds.
    void typing_data()
    {
        QTest::addColumn<QString>("casella");
        QTest::addColumn<QString>("digitato");
        QTest::addColumn<QString>("atteso");

        const QString data = QStringLiteral("txtData");
        const QString anticipo = QStringLiteral("txtAnticipo");
        // clang-format off
        QTest::newRow("date: letters dropped")      << data << "1a2/b0c3"   << "12/03";
        QTest::newRow("date: slash, digits kept")   << data << "31/12/2099" << "31/12/2099";
        QTest::newRow("date: blank - . : dropped")  << data << "1 2-3.4:5"  << "12345";
        QTest::newRow("date: accented letter")      << data << "0è1"        << "01";
        QTest::newRow("days: 45 becomes 30")        << anticipo << "45"     << "30";
        QTest::newRow("days: 31 becomes 30")        << anticipo << "31"     << "30";
        QTest::newRow("days: 30 kept")              << anticipo << "30"     << "30";
        QTest::newRow("days: 0 becomes 1")          << anticipo << "0"      << "1";
        // The first 0 is raised to 1 before the second arrives.
        QTest::newRow("days: 0 then 0")             << anticipo << "00"     << "10";
        QTest::newRow("days: slash, letter dropped") << anticipo << "1/x2"  << "12";
        QTest::newRow("days: minus dropped")        << anticipo << "-5"     << "5";
        QTest::newRow("days: twenty nines")         << anticipo << "99999999999999999999" << "30";
        QTest::newRow("start time: all kept")       << "txtInizio" << "ab:-1 " << "ab:-1 ";
        QTest::newRow("end time: all kept")         << "txtFine"   << "9.30/x" << "9.30/x";
        QTest::newRow("description: all kept")      << "txtDescrizione" << "Visita 1/2 è ok!"
                                                    << "Visita 1/2 è ok!";
        // clang-format on
    }

    void typing()
    {
        QFETCH(QString, casella);
        QFETCH(QString, digitato);
        QFETCH(QString, atteso);
        nuovo();
        digita(box(casella), digitato);
        QCOMPARE(box(casella)->text(), atteso);
    }

    // Keys as the X server sends them, in the two filtered boxes: Backspace is a character like
    // any other for the filter and goes; Delete (whose text is DEL) and the keys that move the
    // caret or select still edit, so the user can empty either box.
    void editingKeys_data()
    {
        using namespace TastiX;
        QTest::addColumn<QString>("casella");
        QTest::addColumn<QString>("iniziale");
        QTest::addColumn<QList<Tasto>>("tasti");
        QTest::addColumn<QString>("atteso");
        const Tasto home = sposta(Qt::Key_Home);
        const Tasto end = sposta(Qt::Key_End);
        const Tasto sinistra = sposta(Qt::Key_Left);
        for (const auto& [casella, iniziale] :
            { std::pair { QStringLiteral("txtData"), QStringLiteral("12/05") },
                std::pair { QStringLiteral("txtAnticipo"), QStringLiteral("12") } }) {
            const QByteArray n = casella.toLatin1();
            QTest::addRow("%s: Delete before the first", n.constData())
                << casella << iniziale << QList<Tasto> { home, canc() } << iniziale.mid(1);
            QTest::addRow("%s: keypad Delete", n.constData())
                << casella << iniziale << QList<Tasto> { home, cancTastierino() }
                << iniziale.mid(1);
            QTest::addRow("%s: Backspace dropped", n.constData())
                << casella << iniziale << QList<Tasto> { end, indietro() } << iniziale;
            QTest::addRow("%s: Shift+Home and Delete", n.constData())
                << casella << iniziale
                << QList<Tasto> { end, sinistra, sposta(Qt::Key_Home, Qt::ShiftModifier), canc() }
                << iniziale.right(1);
            QTest::addRow("%s: Select All and Delete empty it", n.constData())
                << casella << iniziale << QList<Tasto> { selezionaTutto(), canc() } << QString();
            QTest::addRow("%s: Shift+End and typing over", n.constData())
                << casella << iniziale
                << QList<Tasto> { home, sposta(Qt::Key_End, Qt::ShiftModifier), carattere('7') }
                << QStringLiteral("7");
        }
        QTest::newRow("txtData: arrows place the caret")
            << QStringLiteral("txtData") << QStringLiteral("1205")
            << QList<Tasto> { home, sposta(Qt::Key_Right), sposta(Qt::Key_Right), carattere('/') }
            << QStringLiteral("12/05");
    }

    void editingKeys()
    {
        QFETCH(QString, casella);
        QFETCH(QString, iniziale);
        QFETCH(QList<Tasto>, tasti);
        QFETCH(QString, atteso);
        nuovo();
        QLineEdit* c = box(casella);
        QTest::keyClicks(c, iniziale);
        QCOMPARE(c->text(), iniziale);
        TastiX::premi(c, tasti);
        QCOMPARE(c->text(), atteso);
    }

    // The other boxes keep backspace.
    void backspaceInTheOtherBoxes()
    {
        nuovo();
        for (const char* nome : { "txtInizio", "txtFine", "txtDescrizione" }) {
            QLineEdit* c = box(QString::fromLatin1(nome));
            QTest::keyClicks(c, QStringLiteral("12"));
            QTest::keyClick(c, Qt::Key_Backspace);
            QCOMPARE(c->text(), QStringLiteral("1"));
        }
    }

    // Text that never went through the key filter: set by the program or pasted.
    void junkReachingTheDaysBox_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("atteso");
        QTest::addColumn<QString>("dopoUnaCifra"); // pasted after a typed "1"
        // clang-format off
        QTest::newRow("digits among letters")   << "4a5"  << "30" << "30";
        QTest::newRow("small number, signs")    << "+1-2" << "12" << "30";
        QTest::newRow("00 kept")                << "00"   << "00" << "30";
        QTest::newRow("no digits at all")       << "abc"  << ""   << "1";
        QTest::newRow("zero with a sign")       << "-0"   << "1"  << "10";
        QTest::newRow("blanks round a number")  << " 7 "  << "7"  << "17";
        QTest::newRow("a decimal")              << "2.5"  << "25" << "30";
        QTest::newRow("full-width digits")      << "１２" << ""   << "1";
        QTest::newRow("a line break")           << "1\n2" << "12" << "30";
        // clang-format on
    }

    void junkReachingTheDaysBox()
    {
        QFETCH(QString, testo);
        QFETCH(QString, atteso);
        QFETCH(QString, dopoUnaCifra);
        nuovo();
        QLineEdit* c = box(QStringLiteral("txtAnticipo"));

        c->setText(testo);
        QCOMPARE(c->text(), atteso);

        // Pasted with Shift+Insert at the cursor of an empty box.
        c->clear();
        QGuiApplication::clipboard()->setText(testo);
        QTest::keyClick(c, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(c->text(), atteso);

        // Pasted after a digit already there: the whole text is cleaned and clamped.
        c->clear();
        QTest::keyClicks(c, QStringLiteral("1"));
        c->insert(testo);
        QCOMPARE(c->text(), dopoUnaCifra);
        QVERIFY(!Generale::terminato());
    }

    // A cleaned paste saves like typed digits.
    void pastedDaysAreSavedAsDigits()
    {
        nuovo();
        QTest::keyClicks(box(QStringLiteral("txtData")), Base::testoVisibile(m_p.oggi()));
        QGuiApplication::clipboard()->setText(QStringLiteral("giorni: 6"));
        QTest::keyClick(box(QStringLiteral("txtAnticipo")), Qt::Key_Insert, Qt::ShiftModifier);
        QTest::keyClicks(box(QStringLiteral("txtDescrizione")), QStringLiteral("incollato"));
        ProgrammaDiProva::clic(m_p.modalità(0));
        QCOMPARE(scatoleMostrate(), QStringList());
        bool trovato = false;
        for (const QVariantMap& r : m_p.righeNelFile()) {
            if (r.value(QStringLiteral("Descrizione")) == QStringLiteral("incollato")) {
                QCOMPARE(r.value(QStringLiteral("Anticipo")), QVariant(qint64(6)));
                trovato = true;
            }
        }
        QVERIFY(trovato);
    }

    // A stored advance outside 1..30 is shown clamped, and saving the appointment unchanged
    // stores what is shown.
    void storedDaysAreShownClamped_data()
    {
        QTest::addColumn<int>("memorizzato");
        QTest::addColumn<int>("giorni"); // from today, so that the row is due
        QTest::addColumn<QString>("mostrato");
        // clang-format off
        QTest::newRow("0 shows 1")      << 0    << 0   << "1";
        QTest::newRow("45 shows 30")    << 45   << 40  << "30";
        QTest::newRow("1000 shows 30")  << 1000 << 300 << "30";
        QTest::newRow("30 shows 30")    << 30   << 1   << "30";
        QTest::newRow("1 shows 1")      << 1    << 1   << "1";
        // clang-format on
    }

    void storedDaysAreShownClamped()
    {
        QFETCH(int, memorizzato);
        QFETCH(int, giorni);
        QFETCH(QString, mostrato);
        m_p.aggiungi({ { QStringLiteral("memorizzato"), giorni, memorizzato } });
        m_p.avvia();
        QVERIFY(QTest::qWaitForWindowExposed(&m_p.finestra()));
        QCOMPARE(m_p.posizione(), QStringLiteral("1/1"));
        QCOMPARE(box(QStringLiteral("txtAnticipo"))->text(), mostrato);

        ProgrammaDiProva::clic(m_p.modalità(1));
        QCOMPARE(box(QStringLiteral("txtAnticipo"))->text(), mostrato);
        ProgrammaDiProva::clic(m_p.modalità(0));
        QCOMPARE(scatoleMostrate(), QStringList());
        QVERIFY(!m_p.inModalitàModifica());
        const QList<QVariantMap> righe = m_p.righeNelFile();
        QCOMPARE(righe.size(), 1);
        QCOMPARE(righe[0].value(QStringLiteral("Anticipo")), QVariant(mostrato.toLongLong()));
    }
};

QTEST_MAIN(TestFrmMainInput)
#include "tst_frm_main_input.moc"
