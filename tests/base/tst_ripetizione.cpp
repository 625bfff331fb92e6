// The field Ripetizione as a rule: which texts are rules of the shape the program keeps, how
// each is written back, its next occurrence from a day (the calendar's missing days skipped, as
// RFC 5545 has it), and how the window names it.

#include "common/avvisi_attesi.h"

#include "base/ripetizione.h"

#include <QTest>

using namespace Base;
using Frequenza = Ripetizione::Frequenza;

// addColumn and QFETCH carry each cell through Qt's meta-type system, so the optionals that serve
// as columns are declared to it. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(std::optional<Base::Ripetizione>)
Q_DECLARE_METATYPE(std::optional<QDate>)

class TestRipetizione : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, not once per function, so a row starts from the
    // same state whatever the row before it did.
    void init() { soloAvvisiAttesi(); }

    // Qt Test pairs this table with the function of the same name without "_data", and QFETCH
    // finds a cell by its column name, so the names here and there change together. A row with an
    // empty rule expects the text to be refused.
    void readsTheRulesOfItsShapeOnly_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QDate>("inizio");
        QTest::addColumn<std::optional<Ripetizione>>("regola");
        QTest::addColumn<QString>("riscritto");

        const QDate d(2027, 1, 31);
        // Builds the expected rule already wrapped in an optional, because a cell must have
        // exactly the type of its column. The defaults are an interval of 1 and an invalid date,
        // which stands for a rule without an end.
        const auto r = [](Frequenza f, int n = 1, QDate fine = {}) {
            return std::optional(Ripetizione { f, n, fine });
        };
        // A typed empty optional, since std::nullopt has a type of its own and would not match the
        // column.
        const std::optional<Ripetizione> nessuna;
        QTest::newRow("yearly") << "FREQ=YEARLY" << d << r(Frequenza::annuale) << "FREQ=YEARLY";
        QTest::newRow("every 2 weeks") << "FREQ=WEEKLY;INTERVAL=2" << d
                                       << r(Frequenza::settimanale, 2) << "FREQ=WEEKLY;INTERVAL=2";
        // The parts may come in another order than they are written: FREQ goes out first, and an
        // interval of 1, the default, is dropped.
        QTest::newRow("interval 1 is not written")
            << "INTERVAL=1;FREQ=DAILY" << d << r(Frequenza::giornaliera) << "FREQ=DAILY";
        QTest::newRow("until a day")
            << "FREQ=MONTHLY;UNTIL=20301231" << d << r(Frequenza::mensile, 1, QDate(2030, 12, 31))
            << "FREQ=MONTHLY;UNTIL=20301231";
        // The day is cut from the text without converting it to local time: east of Greenwich this
        // instant already falls on 1 January 2031, yet the rule ends on 31 December 2030.
        QTest::newRow("until a time in UTC: its day")
            << "FREQ=MONTHLY;UNTIL=20301231T235959Z" << d
            << r(Frequenza::mensile, 1, QDate(2030, 12, 31)) << "FREQ=MONTHLY;UNTIL=20301231";
        // The count is turned into an end day by walking real occurrences: 31 January, 31 March,
        // 31 May 2027. February and April have no 31st and use up none of the three.
        QTest::newRow("count: its last occurrence, the short months not counted")
            << "FREQ=MONTHLY;COUNT=3" << d << r(Frequenza::mensile, 1, QDate(2027, 5, 31))
            << "FREQ=MONTHLY;UNTIL=20270531";
        // The start is the first occurrence, so a count of 1 ends the rule on the start itself.
        QTest::newRow("count 1: the day itself")
            << "FREQ=YEARLY;COUNT=1" << d << r(Frequenza::annuale, 1, d)
            << "FREQ=YEARLY;UNTIL=20270131";
        // The three occurrences are 2024, 2028 and 2032; counting plain years would have ended the
        // rule in 2026.
        QTest::newRow("count of 29 February: leap years")
            << "FREQ=YEARLY;COUNT=3" << QDate(2024, 2, 29)
            << r(Frequenza::annuale, 1, QDate(2032, 2, 29)) << "FREQ=YEARLY;UNTIL=20320229";
        // A count becomes an end day only by counting from a start, so with an invalid start the
        // rule is refused rather than kept without its end.
        QTest::newRow("count without a day") << "FREQ=DAILY;COUNT=3" << QDate() << nessuna << "";
        QTest::newRow("empty") << "" << d << nessuna << "";
        QTest::newRow("no frequency") << "INTERVAL=2" << d << nessuna << "";
        QTest::newRow("hourly") << "FREQ=HOURLY" << d << nessuna << "";
        QTest::newRow("lower case") << "freq=yearly" << d << nessuna << "";
        QTest::newRow("by day") << "FREQ=WEEKLY;BYDAY=MO,WE" << d << nessuna << "";
        QTest::newRow("frequency twice") << "FREQ=DAILY;FREQ=WEEKLY" << d << nessuna << "";
        // RFC 5545 does not let the two ends stand in one rule, so neither is preferred to the
        // other.
        QTest::newRow("until and count")
            << "FREQ=DAILY;UNTIL=20300101;COUNT=2" << d << nessuna << "";
        QTest::newRow("interval 0") << "FREQ=DAILY;INTERVAL=0" << d << nessuna << "";
        QTest::newRow("interval 1000") << "FREQ=DAILY;INTERVAL=1000" << d << nessuna << "";
        QTest::newRow("interval not a number") << "FREQ=DAILY;INTERVAL=due" << d << nessuna << "";
        // Eight digits, but 30 February is no day; the next row has only seven digits.
        QTest::newRow("until no day") << "FREQ=DAILY;UNTIL=20270230" << d << nessuna << "";
        QTest::newRow("until short") << "FREQ=DAILY;UNTIL=2027011" << d << nessuna << "";
        QTest::newRow("trailing semicolon") << "FREQ=DAILY;" << d << nessuna << "";
    }

    void readsTheRulesOfItsShapeOnly()
    {
        QFETCH(QString, testo);
        QFETCH(QDate, inizio);
        QFETCH(std::optional<Ripetizione>, regola);
        QFETCH(QString, riscritto);
        const auto letta = leggiRipetizione(testo, inizio);
        // Presence is compared first: QCOMPARE leaves the function on a mismatch, so from here on
        // letta and regola are both filled or both empty.
        QCOMPARE(letta.has_value(), regola.has_value());
        if (!regola)
            return;
        // The fields are compared one by one so that a failure names the one that differs.
        QCOMPARE(letta->frequenza, regola->frequenza);
        QCOMPARE(letta->intervallo, regola->intervallo);
        QCOMPARE(letta->fine, regola->fine);
        QCOMPARE(testoRipetizione(*letta), riscritto);
        // The written text must read back as the same rule, even where its form has changed:
        // COUNT=3 from 31 January 2027 goes out as UNTIL=20270531 and still gives an equal rule.
        QCOMPARE(leggiRipetizione(riscritto, inizio), letta);
    }

    // Each row gives the rule, its first day, the day to search from and the day expected. The
    // search day itself counts, and an empty optional means that no occurrence is left.
    void nextOccurrence_data()
    {
        QTest::addColumn<QString>("regola");
        QTest::addColumn<QDate>("inizio");
        QTest::addColumn<QDate>("giorno");
        QTest::addColumn<std::optional<QDate>>("prossima");

        const auto g = [](int a, int m, int d) { return std::optional(QDate(a, m, d)); };
        const std::optional<QDate> nessuna;
        QTest::newRow("the day itself")
            << "FREQ=YEARLY" << QDate(2027, 5, 4) << QDate(2027, 5, 4) << g(2027, 5, 4);
        // Searching from before the start gives the start, not an earlier day of the same pattern.
        QTest::newRow("before the first")
            << "FREQ=YEARLY" << QDate(2027, 5, 4) << QDate(2020, 1, 1) << g(2027, 5, 4);
        QTest::newRow("a day after: next year")
            << "FREQ=YEARLY" << QDate(2027, 5, 4) << QDate(2027, 5, 5) << g(2028, 5, 4);
        QTest::newRow("29 February: the next leap year")
            << "FREQ=YEARLY" << QDate(2024, 2, 29) << QDate(2024, 3, 1) << g(2028, 2, 29);
        // 2100 divides by 100 but not by 400, so eight years pass between one occurrence and the
        // next.
        QTest::newRow("29 February: 2100 is no leap year")
            << "FREQ=YEARLY" << QDate(2096, 2, 29) << QDate(2097, 1, 1) << g(2104, 2, 29);
        // The steps fall on 2027, 2030, 2033 and 2036, and only the last is a leap year. The
        // interval stays anchored to 2024, so 2028 is no occurrence although it has the day.
        QTest::newRow("29 February every 3 years") << "FREQ=YEARLY;INTERVAL=3" << QDate(2024, 2, 29)
                                                   << QDate(2024, 3, 1) << g(2036, 2, 29);
        QTest::newRow("the 31st: the months that have one")
            << "FREQ=MONTHLY" << QDate(2027, 1, 31) << QDate(2027, 2, 1) << g(2027, 3, 31);
        QTest::newRow("the 30th in February: March")
            << "FREQ=MONTHLY" << QDate(2027, 1, 30) << QDate(2027, 2, 1) << g(2027, 3, 30);
        // The step carries over the end of the year: November 2026 and two months is January 2027.
        QTest::newRow("every 2 months across a year")
            << "FREQ=MONTHLY;INTERVAL=2" << QDate(2026, 11, 15) << QDate(2026, 11, 16)
            << g(2027, 1, 15);
        QTest::newRow("monthly, the day of the month still to come")
            << "FREQ=MONTHLY" << QDate(2020, 1, 20) << QDate(2027, 3, 10) << g(2027, 3, 20);
        QTest::newRow("weekly") << "FREQ=WEEKLY" << QDate(2027, 3, 1) << QDate(2027, 3, 2)
                                << g(2027, 3, 8);
        // 25 December is 299 days after the start. Twenty-one steps of 14 days reach 294, so the
        // answer is the 22nd, 308 days on.
        QTest::newRow("every 2 weeks, long after") << "FREQ=WEEKLY;INTERVAL=2" << QDate(2027, 3, 1)
                                                   << QDate(2027, 12, 25) << g(2028, 1, 3);
        // The occurrences are 1, 4 and 7 March, counted from the start and not from the day of the
        // search.
        QTest::newRow("every 3 days")
            << "FREQ=DAILY;INTERVAL=3" << QDate(2027, 3, 1) << QDate(2027, 3, 5) << g(2027, 3, 7);
        // The end day is inclusive, so an occurrence on it still counts; the next row ends one day
        // earlier and loses it.
        QTest::newRow("until: the last one") << "FREQ=WEEKLY;UNTIL=20270308" << QDate(2027, 3, 1)
                                             << QDate(2027, 3, 2) << g(2027, 3, 8);
        QTest::newRow("until passed")
            << "FREQ=WEEKLY;UNTIL=20270307" << QDate(2027, 3, 1) << QDate(2027, 3, 2) << nessuna;
        // Such a rule can be read, but it has no occurrence at all, not even its first day.
        QTest::newRow("until before the first")
            << "FREQ=WEEKLY;UNTIL=20270201" << QDate(2027, 3, 1) << QDate(2027, 1, 1) << nessuna;
        QTest::newRow("past the calendar's last year")
            << "FREQ=YEARLY" << QDate(9999, 6, 1) << QDate(9999, 6, 2) << nessuna;
        // 9700, 9800 and 9900 are common years and the next step is the year 10000, so the search
        // has to end with nothing instead of going on for a leap year.
        QTest::newRow("29 February, no leap year left")
            << "FREQ=YEARLY;INTERVAL=100" << QDate(9600, 2, 29) << QDate(9600, 3, 1) << nessuna;
    }

    // Besides the table's answer this checks that a rule can be restarted from any occurrence it
    // gives. With every 3 days from 1 March, the search from 5 March gives 7 March; from 8 March
    // both the old start and 7 March as the new one give 10 March.
    void nextOccurrence()
    {
        QFETCH(QString, regola);
        QFETCH(QDate, inizio);
        QFETCH(QDate, giorno);
        QFETCH(std::optional<QDate>, prossima);
        const auto r = leggiRipetizione(regola, inizio);
        // A row whose rule cannot be read fails here, before the optional is dereferenced.
        QVERIFY(r);
        QCOMPARE(prossimaOccorrenza(*r, inizio, giorno), prossima);
        // From that occurrence as the first, the same rule gives the same days.
        if (prossima)
            QCOMPARE(prossimaOccorrenza(*r, *prossima, prossima->addDays(1)),
                prossimaOccorrenza(*r, inizio, prossima->addDays(1)));
    }

    // There is no column for a first day, so the rules here must be readable without one, which
    // leaves out COUNT.
    void namesTheRuleInTheWindowsWords_data()
    {
        QTest::addColumn<QString>("regola");
        QTest::addColumn<QString>("nome");
        QTest::newRow("weekly") << "FREQ=WEEKLY"
                                << "Ogni settimana";
        QTest::newRow("monthly") << "FREQ=MONTHLY"
                                 << "Ogni mese";
        QTest::newRow("yearly") << "FREQ=YEARLY"
                                << "Ogni anno";
        QTest::newRow("daily") << "FREQ=DAILY"
                               << "Ogni giorno";
        // An interval above 1 brings in the number and the plural, and an end day is added in the
        // form day/month/year.
        QTest::newRow("every 2 weeks until") << "FREQ=WEEKLY;INTERVAL=2;UNTIL=20301231"
                                             << "Ogni 2 settimane fino al 31/12/2030";
        QTest::newRow("every 3 years") << "FREQ=YEARLY;INTERVAL=3"
                                       << "Ogni 3 anni";
    }

    void namesTheRuleInTheWindowsWords()
    {
        QFETCH(QString, regola);
        QFETCH(QString, nome);
        // The result is dereferenced without a check, so each row has to hold a rule that can be
        // read.
        QCOMPARE(descriviRipetizione(*leggiRipetizione(regola)), nome);
    }
};

// The rules need no window, so the test runs on a QCoreApplication. The moc file is included after
// it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestRipetizione)
#include "tst_ripetizione.moc"
