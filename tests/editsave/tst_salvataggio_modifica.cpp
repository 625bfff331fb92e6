// The save of edit mode without the window: which check refuses first and with which message,
// and what a save writes to a real database file.

#include "common/avvisi_attesi.h"
#include "common/cartella_programma.h"

#include "editsave/salvataggio_modifica.h"
#include "store/database.h"
#include "store/recordset.h"
#include "store/schema.h"

#include <QTest>

// A QVariant must be able to carry these types before addColumn and QFETCH can use them in the
// tables below.
Q_DECLARE_METATYPE(std::optional<ErroreImmissione>)
Q_DECLARE_METATYPE(Immissione)

namespace {

// The day every row of this file is read on.
const QDate oggi(2027, 4, 15);

// The day that lies giorni days after oggi, in the full gg/mm/aaaa form: visibile(3) gives
// 18/04/2027.
QString visibile(int giorni)
{
    return oggi.addDays(giorni).toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// Each _data slot fills a table, and Qt Test runs the slot of the same name once for every row of
// it. The day is passed to the checks and to the save as oggi instead of being read from the
// clock, so short dates such as "10" give the same result whenever the tests run.
class TestSalvataggioModifica : public QObject {
    Q_OBJECT

private slots:

    // Qt Test calls this before every row, not just once for each slot.
    void init() { soloAvvisiAttesi(); }
    // The checks run in a fixed order: the date, the advance days, the start, the end.
    void firstFailingCheck_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("inizio");
        QTest::addColumn<QString>("fine");
        QTest::addColumn<QString>("anticipo");
        // Optional, so that a row can also expect that no check refuses.
        QTest::addColumn<std::optional<ErroreImmissione>>("errore");

        const QString ok = visibile(3);
        // Stands for a field left empty, in whichever column it appears.
        const QString no;
        const QString g = QStringLiteral("5");
        const std::optional<ErroreImmissione> nessuno;
        // Wrapped in an optional because the value streamed into a row must have exactly the type
        // of its column.
        const auto data = std::optional(ErroreImmissione::data);
        const auto anticipo = std::optional(ErroreImmissione::anticipo);
        const auto inizio = std::optional(ErroreImmissione::inizio);
        const auto fine = std::optional(ErroreImmissione::fine);
        // clang-format off
        QTest::newRow("all given")             << ok           << "08:30" << "09"    << g  << nessuno;
        // Only the date and the advance days are required; an empty time is accepted.
        QTest::newRow("times left empty")      << ok           << no      << no      << g  << nessuno;
        // The day alone is enough for a date, and the hour -1 is expected to pass, with or without
        // minutes.
        QTest::newRow("short forms")           << "20"         << "-1"    << "-1:30" << g  << nessuno;
        QTest::newRow("date empty")            << no           << no      << no      << g  << data;
        QTest::newRow("date of one digit")     << "5"          << no      << no      << g  << data;
        QTest::newRow("day 32")                << "32"         << no      << no      << g  << data;
        QTest::newRow("month 13")              << "12/13"      << no      << no      << g  << data;
        QTest::newRow("31 April")              << "31/04/1999" << no      << no      << g  << data;
        // 1900 divides by 100 but not by 400, so it was no leap year.
        QTest::newRow("29 February 1900")      << "29/02/1900" << no      << no      << g  << data;
        // The accepted forms are 2, 5 and 10 characters long, and this one has 6.
        QTest::newRow("length 6")              << "1/2/99"     << no      << no      << g  << data;
        // Two characters, as long as gg, but with no digits to read.
        QTest::newRow("no number in the date") << "//"         << no      << no      << g  << data;
        // This row and the three after it have a valid shape, so what refuses them is the zero day
        // or month.
        QTest::newRow("00/00: no real day")    << "00/00"      << no      << no      << g  << data;
        QTest::newRow("00: no real day")       << "00"         << no      << no      << g  << data;
        QTest::newRow("00/05/2030")            << "00/05/2030" << no      << no      << g  << data;
        QTest::newRow("15/00/2030")            << "15/00/2030" << no      << no      << g  << data;
        // April has 30 days; the date is refused, not carried over to 1 May.
        QTest::newRow("31/04")                 << "31/04"      << no      << no      << g  << data;
        // The same day in two years, one refused and one accepted, shows that the year given
        // decides whether 29 February exists.
        QTest::newRow("29/02 of a common year") << "29/02/2027" << no     << no      << g  << data;
        QTest::newRow("29/02 of a leap year")  << "29/02/2028" << no      << no      << g  << nessuno;
        // From here some rows break several rules at once, and the expected error is the one whose
        // check comes first.
        QTest::newRow("date before days")      << "32"         << no      << no      << no << data;
        QTest::newRow("date before times")     << "32"         << "24"    << "24"    << g  << data;
        QTest::newRow("no advance days")       << ok           << no      << no      << no << anticipo;
        QTest::newRow("days before times")     << ok           << "24"    << "24"    << no << anticipo;
        QTest::newRow("start 24")              << ok           << "24"    << no      << g  << inizio;
        QTest::newRow("start 23:60")           << ok           << "23:60" << no      << g  << inizio;
        // The hour needs both digits: "9:30" is refused where "08:30" passes in the first row.
        QTest::newRow("start 9:30")            << ok           << "9:30"  << no      << g  << inizio;
        QTest::newRow("start not a number")    << ok           << "ab"    << no      << g  << inizio;
        // Both times are wrong, "7" for its single digit and "25:00" for its hour, and the start
        // is the one reported.
        QTest::newRow("start before end")      << ok           << "7"     << "25:00" << g  << inizio;
        QTest::newRow("end 24")                << ok           << "08"    << "24"    << g  << fine;
        QTest::newRow("end 12.30")             << ok           << no      << "12.30" << g  << fine;
        // A space is not an empty field, so it is checked as a time and refused.
        QTest::newRow("end blank")             << ok           << no      << " "     << g  << fine;
        // clang-format on
    }

    void firstFailingCheck()
    {
        QFETCH(QString, data);
        QFETCH(QString, inizio);
        QFETCH(QString, fine);
        QFETCH(QString, anticipo);
        QFETCH(std::optional<ErroreImmissione>, errore);
        // The fields stand in the order of the struct, where the advance days come fourth although
        // they are checked second.
        const Immissione immissione { data, inizio, fine, anticipo, QStringLiteral("prova") };
        QCOMPARE(primoErrore(immissione, oggi), errore);
    }

    void messages_data()
    {
        QTest::addColumn<ErroreImmissione>("errore");
        QTest::addColumn<QString>("messaggio");
        // The comparison is exact, so the \r\n line breaks count as much as the words.
        QTest::newRow("data") << ErroreImmissione::data
                              << QStringLiteral("E' necessario immettere una data in uno dei "
                                                "seguenti formati:\r\ngg\r\ngg/mm\r\ngg/mm/aaaa");
        QTest::newRow("anticipo") << ErroreImmissione::anticipo
                                  << QStringLiteral(
                                         "E' necessario i giorni d'anticipo di notifica");
        QTest::newRow("inizio") << ErroreImmissione::inizio
                                << QStringLiteral("E' necessario immettere un'ora di inizio in uno "
                                                  "dei seguenti formati:\r\n"
                                                  "[nessuna immissione]\r\nhh\r\nhh:mm");
        QTest::newRow("fine") << ErroreImmissione::fine
                              << QStringLiteral("E' necessario immettere un'ora di fine in uno dei "
                                                "seguenti formati:\r\n"
                                                "[nessuna immissione]\r\nhh\r\nhh:mm");
    }

    void messages()
    {
        QFETCH(ErroreImmissione, errore);
        QFETCH(QString, messaggio);
        QCOMPARE(messaggioDi(errore), messaggio);
    }

    // What a new appointment or a change leaves in the file. The changed row starts as
    // 12/04/2027, 08:00-09:00, 5 days, "prima".
    void whatASaveWrites_data()
    {
        // True rewrites the row already there, false adds a second one.
        QTest::addColumn<bool>("cambio");
        QTest::addColumn<Immissione>("immissione");
        QTest::addColumn<QVariantList>("riga"); // Data, OraInizio, OraFine, Anticipo, Descrizione

        // An invalid QVariant is how a field with nothing stored reads back. It is not equal to
        // empty text, which the short date row expects as its description.
        const QVariant nulla;
        // clang-format off
        QTest::newRow("new, every field")
            << false << Immissione { "20/05/2027", "10", "11:15", "7", "nuovo" }
            << QVariantList { QDate(2027, 5, 20), "10", "11:15", qint64(7), "nuovo" };
        QTest::newRow("new, no times: none stored")
            << false << Immissione { "20/05/2027", "", "", "7", "nuovo" }
            << QVariantList { QDate(2027, 5, 20), nulla, nulla, qint64(7), "nuovo" };
        // On 15 April the 10th has already gone by, so "10" means 10 May. The advance days "05"
        // are stored as the number 5.
        QTest::newRow("new, short date: the coming day from today")
            << false << Immissione { "10", "", "", "05", "" }
            << QVariantList { QDate(2027, 5, 10), nulla, nulla, qint64(5), "" };
        QTest::newRow("change, every field")
            << true << Immissione { "01/06/2027", "14", "15", "30", "dopo" }
            << QVariantList { QDate(2027, 6, 1), "14", "15", qint64(30), "dopo" };
        // An empty time stores nothing in a new row, but in a change it leaves 08:00 and 09:00 in
        // place while the other fields are replaced.
        QTest::newRow("change, times left empty keep the stored ones")
            << true << Immissione { "01/06/2027", "", "", "2", "dopo" }
            << QVariantList { QDate(2027, 6, 1), "08:00", "09:00", qint64(2), "dopo" };
        // clang-format on
    }

    void whatASaveWrites()
    {
        QFETCH(bool, cambio);
        QFETCH(Immissione, immissione);
        QFETCH(QVariantList, riga);
        CartellaProgramma cartella;
        QVERIFY(cartella.valida());
        // Set before the row is added, so that its -3 counts from 15 April and gives 12/04/2027.
        cartella.impostaOggi(oggi);
        cartella.crea();
        cartella.aggiungi<Appuntamento>({ { QStringLiteral("prima"), -3, 5, QStringLiteral("08:00"),
            QStringLiteral("09:00") } });

        Store::Database db = cartella.apri();
        Store::Recordset rs = db.OpenRecordset(Store::Tabella::Impegni);
        // A change is written to the current row, so the recordset must stand on one.
        rs.MoveFirst();
        scriviAppuntamento(rs, immissione, cambio, oggi);

        // Read through a second recordset opened after the write, so the values come from the
        // table and not from the recordset that wrote them.
        Store::Recordset letto = db.OpenRecordset(Store::Tabella::Impegni);
        QCOMPARE(letto.RecordCount(), cambio ? 1 : 2);
        // The added row is expected last; after a change the only row is also the last.
        letto.MoveLast();
        QVariantList valori;
        // The same order as in riga, since the two lists are compared position by position.
        for (const QString& campo : { Store::Campo::Data, Store::Campo::OraInizio,
                 Store::Campo::OraFine, Store::Campo::Anticipo, Store::Campo::Descrizione })
            valori.append(letto.Fields(campo).Value());
        QCOMPARE(valori, riga);
    }

    // A date that did not pass the checks is a mistake of the caller, not a failed write.
    void uncheckedDateIsAMistake()
    {
        // Opened on no table: the call has to end in the exception, so no database is prepared.
        Store::Recordset nessuno;
        QVERIFY_THROWS_EXCEPTION(Store::ErroreDiProgrammazione,
            scriviAppuntamento(nessuno, Immissione { "31/04", "", "", "5", "" }, false, oggi));
    }
};

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestSalvataggioModifica)
#include "tst_salvataggio_modifica.moc"
