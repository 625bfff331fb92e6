// What a typed date means on a stated day: the short forms "gg" and "gg/mm" name the coming day
// with that number (never one that has passed), "gg/mm/aaaa" names exactly that day, and a text
// that names no real day gives none.

#include "common/avvisi_attesi.h"

#include "base/testo_data.h"

#include <QTest>

using Base::dataDaTesto;

// One table drives the whole test: each row gives a reference day, a typed text and the day
// expected. The reference day is handed to dataDaTesto as an argument, so the results do not
// depend on the date of the run.
class TestTestoData : public QObject {
    Q_OBJECT

private slots:

    void init() { soloAvvisiAttesi(); }
    void meaningOnAStatedDay_data()
    {
        QTest::addColumn<QDate>("oggi");
        QTest::addColumn<QString>("testo");
        // QFETCH looks these columns up by name.
        QTest::addColumn<QDate>("atteso"); // invalid: no day

        // The reference days sit where a short form has to cross something: late December for the
        // turn of the year, 31 January before a shorter month, and 1 February in a common and in a
        // leap year.
        const QDate natale(2026, 12, 22);
        const QDate fineGennaio(2026, 1, 31);
        const QDate febbraioComune(2026, 2, 1);
        const QDate febbraioBisestile(2028, 2, 1);
        const QDate capodanno(2026, 12, 31);
        // clang-format off
        QTest::newRow("22/12: 05/01 is next January")      << natale << "05/01" << QDate(2027, 1, 5);
        // Today counts as a coming day, so the search begins on the reference day itself and not
        // on the day after.
        QTest::newRow("22/12: 22/12 is today")              << natale << "22/12" << natale;
        QTest::newRow("22/12: 21/12 is next year's")        << natale << "21/12" << QDate(2027, 12, 21);
        QTest::newRow("22/12: 23/12 is tomorrow")           << natale << "23/12" << QDate(2026, 12, 23);
        // The 5th of December has passed, and the month after it belongs to 2027, so the year
        // moves on too.
        QTest::newRow("22/12: 05 is next month's")          << natale << "05"    << QDate(2027, 1, 5);
        QTest::newRow("22/12: 22 is today")                 << natale << "22"    << natale;
        QTest::newRow("22/12: 31 is this month's")          << natale << "31"    << QDate(2026, 12, 31);
        // 2027 is a common year, so the search goes on to 2028 instead of settling for 28 February
        // or 1 March.
        QTest::newRow("22/12: 29/02 is the next leap day")  << natale << "29/02" << QDate(2028, 2, 29);
        // The coming-day rule is for the short forms only; a date with its year is taken as
        // written, even when it has passed.
        QTest::newRow("22/12: a past full date stays")      << natale << "05/01/2026" << QDate(2026, 1, 5);
        QTest::newRow("31/01: 31 is today")                 << fineGennaio << "31" << fineGennaio;
        // The 30th of January is over and February has none, so two month ends are crossed.
        QTest::newRow("31/01: 30 skips February")           << fineGennaio << "30" << QDate(2026, 3, 30);
        QTest::newRow("01/02 common year: 29 is March's")   << febbraioComune << "29" << QDate(2026, 3, 29);
        QTest::newRow("01/02 common year: 31 is March's")   << febbraioComune << "31" << QDate(2026, 3, 31);
        QTest::newRow("01/02 leap year: 29 is February's")  << febbraioBisestile << "29" << QDate(2028, 2, 29);
        QTest::newRow("01/02 leap year: 29/02 this year")   << febbraioBisestile << "29/02" << QDate(2028, 2, 29);
        QTest::newRow("29/02 of a leap year is today")      << QDate(2024, 2, 29) << "29/02" << QDate(2024, 2, 29);
        QTest::newRow("01/03/2024: 29/02 is 2028's")        << QDate(2024, 3, 1) << "29/02" << QDate(2028, 2, 29);
        // 2100 divides by 100 but not by 400, so the search must reach eight years ahead.
        QTest::newRow("01/03/2096: 2100 has no leap day")   << QDate(2096, 3, 1) << "29/02" << QDate(2104, 2, 29);
        QTest::newRow("31/12: 01 is next year's")           << capodanno << "01"    << QDate(2027, 1, 1);
        QTest::newRow("31/12: 01/01 is next year's")        << capodanno << "01/01" << QDate(2027, 1, 1);
        QTest::newRow("31/12: 31/12 is today")              << capodanno << "31/12" << capodanno;
        QTest::newRow("day 0")                              << natale << "00"    << QDate();
        QTest::newRow("day 0 of a month")                   << natale << "00/05" << QDate();
        QTest::newRow("month 0")                            << natale << "15/00" << QDate();
        QTest::newRow("day and month 0")                    << natale << "00/00" << QDate();
        QTest::newRow("day 0, full date")                   << natale << "00/05/2030" << QDate();
        QTest::newRow("month 0, full date")                 << natale << "15/00/2030" << QDate();
        // No year has this day, so the search has to stop with nothing instead of trying year
        // after year.
        QTest::newRow("31/04 in no year")                   << natale << "31/04" << QDate();
        QTest::newRow("30/02 in no year")                   << natale << "30/02" << QDate();
        QTest::newRow("day 32 in no month")                 << natale << "32"    << QDate();
        QTest::newRow("29/02 of a common year")             << natale << "29/02/2027" << QDate();
        // QDate has no year 0, so the text has the right shape but names no day.
        QTest::newRow("year 0")                             << natale << "01/01/0000" << QDate();
        // Two characters long like "gg", but a sign is no digit.
        QTest::newRow("a sign")                             << natale << "-1"    << QDate();
        // Six characters fit none of the three forms, which have 2, 5 and 10.
        QTest::newRow("other length")                       << natale << "1/2/99" << QDate();
        QTest::newRow("empty")                              << natale << ""      << QDate();
        // clang-format on
    }

    void meaningOnAStatedDay()
    {
        QFETCH(QDate, oggi);
        QFETCH(QString, testo);
        QFETCH(QDate, atteso);
        const auto data = Base::dataDaTesto(testo, oggi);
        // An invalid expected day means that the text must give nothing. If it gives a day after
        // all, the message shows which; the conditional keeps an empty optional from being
        // dereferenced.
        if (!atteso.isValid()) {
            QVERIFY2(!data, qPrintable(data ? data->toString(Qt::ISODate) : QString()));
            return;
        }
        QVERIFY(data);
        QCOMPARE(*data, atteso);
    }
};

// Only dates and texts are handled, so a QCoreApplication without a window is enough.
QTEST_GUILESS_MAIN(TestTestoData)
#include "tst_testo_data.moc"
