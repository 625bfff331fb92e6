// The digit box, typed into with real keys and pasted into, with the two maximums the program
// uses: 30 for the advance days, 10 for the purge delay.

#include "widgets/casella_cifre.h"

#include "inputchecks/input_checks.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

class TestCasellaCifre : public QObject {
    Q_OBJECT

private slots:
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

    // Backspace is a character like any other and is dropped; Delete still removes.
    void backspaceDroppedDeleteRemoves()
    {
        CasellaCifre c(anticipoMassimo);
        c.show();
        QTest::keyClicks(&c, QStringLiteral("12"));
        QTest::keyClick(&c, Qt::Key_Backspace);
        QCOMPARE(c.text(), QStringLiteral("12"));
        QTest::keyClick(&c, Qt::Key_Home);
        QTest::keyClick(&c, Qt::Key_Delete);
        QCOMPARE(c.text(), QStringLiteral("2"));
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
