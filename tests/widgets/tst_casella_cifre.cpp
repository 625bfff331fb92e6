// The digit box, typed into with real keys and pasted into, with the two maximums the program
// uses: 30 for the advance days, 10 for the purge delay.

#include "widgets/casella_cifre.h"

#include "common/avvisi_attesi.h"
#include "common/tasti_x.h"
#include "inputchecks/verifiche_immissione.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

class TestCasellaCifre : public QObject {
    Q_OBJECT

private slots:

    void init() { soloAvvisiAttesi(); }
    void typing_data()
    {
        QTest::addColumn<int>("massimo");
        QTest::addColumn<QString>("tasti");
        QTest::addColumn<QString>("testo");
        QTest::newRow("anticipo: 45 becomes 30") << anticipoMassimo << "45"
                                                 << "30";
        QTest::newRow("anticipo: 0 becomes 1") << anticipoMassimo << "0"
                                               << "1";
        QTest::newRow("anticipo: the first 0 is already 1") << anticipoMassimo << "00"
                                                            << "10";
        QTest::newRow("anticipo: letters dropped") << anticipoMassimo << "1a2"
                                                   << "12";
        QTest::newRow("giorni: 15 becomes 10") << giorniMassimi << "15"
                                               << "10";
        QTest::newRow("giorni: 9 is kept") << giorniMassimi << "9"
                                           << "9";
        QTest::newRow("giorni: slash dropped") << giorniMassimi << "1/"
                                               << "1";
    }

    void typing()
    {
        QFETCH(int, massimo);
        QFETCH(QString, tasti);
        QFETCH(QString, testo);
        CasellaCifre c(massimo);
        QCOMPARE(c.massimo(), massimo);
        c.show();
        QTest::keyClicks(&c, tasti);
        QCOMPARE(c.text(), testo);
    }

    // Keys as the X server sends them: Delete (its text is DEL) and the keys that move the caret
    // or select edit the box; Backspace is a character like any other and is dropped. With both
    // maximums, the settings dialog's box as much as the advance days.
    void editingKeys_data()
    {
        using namespace TastiX;
        QTest::addColumn<int>("massimo");
        QTest::addColumn<QString>("iniziale");
        QTest::addColumn<QList<Tasto>>("tasti");
        QTest::addColumn<QString>("testo");
        const Tasto home = sposta(Qt::Key_Home);
        const Tasto end = sposta(Qt::Key_End);
        const int a = anticipoMassimo;
        const int g = giorniMassimi;
        // clang-format off
        QTest::newRow("Delete before a digit")      << a << "12" << QList<Tasto> { home, canc() } << "2";
        QTest::newRow("keypad Delete")              << a << "12" << QList<Tasto> { home, cancTastierino() } << "2";
        QTest::newRow("Delete at the end")          << a << "12" << QList<Tasto> { end, canc() } << "12";
        QTest::newRow("Shift+Home, Delete")         << a << "12" << QList<Tasto> { end, sposta(Qt::Key_Left),
                                                                       sposta(Qt::Key_Home, Qt::ShiftModifier), canc() } << "2";
        QTest::newRow("Shift+End, typing replaces") << a << "12" << QList<Tasto> { home,
                                                                       sposta(Qt::Key_End, Qt::ShiftModifier), carattere('7') } << "7";
        QTest::newRow("Select All, Delete empties") << a << "12" << QList<Tasto> { selezionaTutto(), canc() } << "";
        QTest::newRow("Backspace dropped")          << a << "12" << QList<Tasto> { end, indietro() } << "12";
        QTest::newRow("arrows place the caret")     << a << "2"  << QList<Tasto> { end, sposta(Qt::Key_Left), carattere('1') } << "12";
        QTest::newRow("purge delay: Delete")        << g << "10" << QList<Tasto> { end, sposta(Qt::Key_Left), canc() } << "1";
        QTest::newRow("purge delay: empties")       << g << "10" << QList<Tasto> { selezionaTutto(), canc() } << "";
        QTest::newRow("purge delay: Backspace")     << g << "10" << QList<Tasto> { end, indietro() } << "10";
        // clang-format on
    }

    void editingKeys()
    {
        QFETCH(int, massimo);
        QFETCH(QString, iniziale);
        QFETCH(QList<Tasto>, tasti);
        QFETCH(QString, testo);
        CasellaCifre c(massimo);
        c.show();
        c.setText(iniziale);
        QCOMPARE(c.text(), iniziale);
        TastiX::premi(&c, tasti);
        QCOMPARE(c.text(), testo);
    }

    // Text that never went through the key filter is clamped all the same.
    void pastedAndSetText()
    {
        CasellaCifre c(giorniMassimi);
        c.setText(QStringLiteral("x4 5"));
        QCOMPARE(c.text(), QStringLiteral("10"));
        c.setText(QStringLiteral("0"));
        QCOMPARE(c.text(), QStringLiteral("1"));
        c.clear();
        c.insert(QStringLiteral("7z"));
        QCOMPARE(c.text(), QStringLiteral("7"));
    }
};

QTEST_MAIN(TestCasellaCifre)
#include "tst_casella_cifre.moc"
