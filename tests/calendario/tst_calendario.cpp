// The appointments as iCalendar over real database files: an export read back into an empty
// database gives the same events, hand-written files of other calendars become the appointments
// they describe, and a file that cannot be read whole adds nothing.

#include "common/avvisi_attesi.h"
#include "common/cartella_programma.h"
#include "common/shell_sqlcipher.h"

#include "calendario/calendario.h"
#include "editsave/salvataggio_modifica.h"
#include "generale/passata_di_aggiornamento.h"
#include "store/database.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "version.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>

#include <ctime>

using namespace Calendario;

namespace {

// The day every row of this file is read on.
const QDate oggi(2027, 4, 15);

// The fields by which these tests compare a stored appointment. The times are texts as stored, so
// "09" and "09:00" are different here although they name the same hour. The repetition is not
// among them; it is checked through campiComeNelFile.
struct Riga {
    QDate data;
    QString inizio, fine, descrizione;
    // Days of advance notice.
    qint64 anticipo = 0;
    bool operator==(const Riga&) const = default;
};

// Reads the table through the program's own store, in the order of the recordset; some tests pick
// a row by its position in this list.
QList<Riga> righe(const Store::Database& db)
{
    Store::Recordset rs = db.OpenRecordset(Store::Tabella::Impegni);
    QList<Riga> tutte;
    // An empty table has no first row to move to, so it gives an empty list before the cursor is
    // touched.
    if (rs.RecordCount() == 0)
        return tutte;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        tutte.append(
            { rs.Value(Store::Campo::Data).toDate(), rs.Value(Store::Campo::OraInizio).toString(),
                rs.Value(Store::Campo::OraFine).toString(),
                rs.Value(Store::Campo::Descrizione).toString(),
                rs.Value(Store::Campo::Anticipo).toLongLong() });
    return tutte;
}

// Every stored field of every row but the key and the count, as the shell reads them.
QString campiComeNelFile(const CartellaProgramma& c)
{
    // quote() keeps NULL apart from an empty text, which toString() in righe makes equal. The
    // shell separates the columns with "|", so the date is field 0 and the repetition field 5, and
    // the order by description does not depend on the keys.
    return sqlcipher(c.database(), CartellaProgramma::password(),
        "SELECT quote(Data), quote(OraInizio), quote(OraFine), quote(Descrizione), "
        "quote(Anticipo), quote(Ripetizione) FROM Impegni ORDER BY Descrizione;\n");
}

// The export without what differs between two databases or two runs: the UIDs and the stamps.
QString senzaIdentità(const QByteArray& ics)
{
    QString testo = QString::fromUtf8(ics);
    // The multiline option lets ^ match at the start of each line, and the line end goes away with
    // the line, so that no blank line is left behind.
    testo.remove(QRegularExpression(
        QStringLiteral("^(UID|DTSTAMP):[^\\r\\n]*\\r?\\n"), QRegularExpression::MultilineOption));
    return testo;
}

// A calendar around the given lines, with CRLF line ends as RFC 5545 writes them.
QByteArray calendario(const QByteArray& righe)
{
    QByteArray testo
        = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//prova a mano//IT\n" + righe + "END:VCALENDAR\n";
    // Runs over the whole text, so what callers pass in is written with a bare \n; a \r\n would
    // end up with two carriage returns.
    return testo.replace("\n", "\r\n");
}

// Wraps properties, each ended by its own \n, into an event. They begin on the event's fourth
// line, after BEGIN, UID and DTSTAMP. The UID is the same at each call, so a second event with a
// RECURRENCE-ID in the same calendar replaces an occurrence of the first.
QByteArray evento(const QByteArray& proprietà)
{
    return "BEGIN:VEVENT\nUID:a-mano@prova\nDTSTAMP:20270101T000000Z\n" + proprietà
        + "END:VEVENT\n";
}

// A time zone as other calendars write it into the file: New York's rules since 2007.
const QByteArray fusoNewYork = "BEGIN:VTIMEZONE\n"
                               "TZID:Orario della costa est\n"
                               "BEGIN:STANDARD\n"
                               "DTSTART:20071104T020000\n"
                               "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\n"
                               "TZOFFSETFROM:-0400\n"
                               "TZOFFSETTO:-0500\n"
                               "END:STANDARD\n"
                               "BEGIN:DAYLIGHT\n"
                               "DTSTART:20070311T020000\n"
                               "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\n"
                               "TZOFFSETFROM:-0500\n"
                               "TZOFFSETTO:-0400\n"
                               "END:DAYLIGHT\n"
                               "END:VTIMEZONE\n";

// Changes the zone of the whole process. Setting the variable is not enough, as the C library may
// go on with the zone it has already read until tzset() is called.
void impostaFuso(const char* fuso)
{
    qputenv("TZ", fuso);
    tzset();
}

} // namespace

// Stands outside the unnamed namespace, because the macro needs global scope; it lets Riga be a
// column of a test table.
Q_DECLARE_METATYPE(Riga)

class TestCalendario : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row. The expected hours of events in UTC or in another zone are
    // Rome's, so the zone is set here and not left to the machine.
    void init()
    {
        soloAvvisiAttesi();
        impostaFuso("Europe/Rome");
    }
    // The zone is process-wide, so it is put to UTC once, after the last test.
    void cleanupTestCase() { impostaFuso("UTC"); }

    // What the window stores goes out and comes back as the same events.
    void exportImportExportGivesTheSameEvents_data()
    {
        // The appointment as it is typed, all in texts: date, start, end, days of notice,
        // description and, where there is one, the rule. Rows without the sixth text have an empty
        // repetition.
        QTest::addColumn<Immissione>("immissione");
        // What the export says of each time of the row that could not go out.
        QTest::addColumn<QStringList>("note");
        // libical drops the blanks at the end of a value it reads, so the text ends in a letter.
        const QString lunga = QStringLiteral("Lunghissima: àèéìòù ").repeated(150).trimmed();
        // clang-format off
        QTest::newRow("accents, hh:mm")      << Immissione { "20/05/2027", "09:30", "10:45", "1", "Visita: è già là, perché così" } << QStringList();
        // The characters take several bytes each, and the family is several code points held
        // together by joiners, which tries the folding of long lines. The hours are typed without
        // minutes and must come back that way.
        QTest::newRow("emoji, advance 30")   << Immissione { "01/01/2028", "18", "23", "30", "Festa 🎉🎂 con 👨‍👩‍👧 e ☕" } << QStringList();
        // Line breaks, semicolons, commas and backslashes all need escaping in an iCalendar text,
        // and the blank line in the middle must survive too.
        QTest::newRow("line breaks")         << Immissione { "16/04/2027", "", "", "7", "Prima riga\nseconda; con , e \\\n\nquarta" } << QStringList();
        QTest::newRow("empty description")   << Immissione { "17/04/2027", "", "", "1", "" } << QStringList();
        QTest::newRow("long description")    << Immissione { "18/04/2027", "00", "23:59", "12", lunga } << QStringList();
        // The typed "20" is read on 15 April 2027 and so means 20 April 2027; in the next row
        // "29/02" means 29 February 2028.
        QTest::newRow("short date gg")       << Immissione { "20", "07:05", "", "3", "Giorno soltanto" } << QStringList();
        QTest::newRow("short date gg/mm")    << Immissione { "29/02", "12", "", "2", "Il prossimo 29 febbraio" } << QStringList();
        // An end earlier than the start means the next day, so this lasts from 22:00 to 01:00 and
        // calls for no note.
        QTest::newRow("end past midnight")   << Immissione { "30/04/2027", "22:00", "01", "1", "Notte" } << QStringList();
        // A plus sign before an hour still names an hour of the day, so no note is expected, yet
        // the text with its sign has to come back unchanged.
        QTest::newRow("signed hour")         << Immissione { "01/05/2027", "+9", "+9:30", "1", "Ora con il segno" } << QStringList();
        // "-0" still counts as an hour of the day, unlike the "-1" of the next row.
        QTest::newRow("signed zero, minutes") << Immissione { "04/05/2027", "-0", "10:+5", "1", "Zero col segno" } << QStringList();
        // Both times fail, and each has a note of its own, in the order start, end.
        QTest::newRow("hour that is none")   << Immissione { "02/05/2027", "-1", "-1:30", "1", "Ora negativa" } << QStringList { "ora di inizio «-1» che non è un'ora del giorno", "ora di fine «-1:30» che non è un'ora del giorno" };
        QTest::newRow("minutes that are none") << Immissione { "05/05/2027", "09:-5", "", "1", "Minuti negativi" } << QStringList { "ora di inizio «09:-5» che non è un'ora del giorno" };
        QTest::newRow("end that is none")    << Immissione { "06/05/2027", "09:00", "10:-1", "1", "Fine negativa" } << QStringList { "ora di fine «10:-1» che non è un'ora del giorno" };
        // "11" is an hour, but an event cannot have an end time without a start, so it is the
        // missing start that the note speaks of.
        QTest::newRow("end without start")   << Immissione { "03/05/2027", "", "11", "1", "Solo la fine" } << QStringList { "ora di fine «11» senza un'ora di inizio valida" };
        QTest::newRow("yearly")              << Immissione { "10/06/2027", "", "", "5", "Compleanno", "FREQ=YEARLY" } << QStringList();
        QTest::newRow("monthly, with times") << Immissione { "15/05/2027", "09:30", "10", "3", "Bolletta", "FREQ=MONTHLY" } << QStringList();
        QTest::newRow("weekly")              << Immissione { "19/04/2027", "18:00", "", "1", "Palestra", "FREQ=WEEKLY" } << QStringList();
        QTest::newRow("every 2 weeks until") << Immissione { "20/04/2027", "", "", "2", "Corso", "FREQ=WEEKLY;INTERVAL=2;UNTIL=20271231" } << QStringList();
        QTest::newRow("timed, daily until")  << Immissione { "16/04/2027", "08", "", "1", "Pillola", "FREQ=DAILY;UNTIL=20270430" } << QStringList();
        QTest::newRow("29 February yearly")  << Immissione { "29/02/2028", "", "", "7", "Bisestile", "FREQ=YEARLY" } << QStringList();
        QTest::newRow("the 31st monthly")    << Immissione { "31/05/2027", "", "", "7", "Fine mese", "FREQ=MONTHLY" } << QStringList();
        // clang-format on
    }
    // Takes an entry through the whole round: typed into one database, exported, imported into an
    // empty one and exported again. Both the two exports and the two tables are compared, so a
    // loss shows even if the second export would hide it.
    void exportImportExportGivesTheSameEvents()
    {
        QFETCH(Immissione, immissione);
        QFETCH(QStringList, note);
        CartellaProgramma origine;
        origine.crea();
        Store::Database db = origine.apri();
        {
            Store::Recordset rs = db.OpenRecordset(Store::Tabella::Impegni);
            // The entry must first pass the check for typed errors, so that the row is one the
            // entry rules accept. The inner block ends the recordset before the export reads the
            // table.
            QVERIFY(!primoErrore(immissione, oggi));
            scriviAppuntamento(rs, immissione, false, oggi);
        }
        const Esportazione prima = esporta(db, QStringLiteral("origine"));
        QCOMPARE(prima.eventi, 1);
        // RFC 5545 lines: CRLF ends, at most 75 octets, folded between whole UTF-8 characters.
        QVERIFY(prima.ics.endsWith("\r\n"));
        // The last LF is cut off so that split() gives no empty piece at the end. Each piece still
        // carries its CR, which is taken off the length because the limit of 75 octets does not
        // count the line break.
        for (const QByteArray& riga : prima.ics.chopped(1).split('\n')) {
            QVERIFY2(riga.endsWith('\r') && riga.size() - 1 <= 75, riga.constData());
            // Stateless makes a character cut off at the end of the line an error; otherwise the
            // decoder would hold the partial bytes and wait for more.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // The call only returns a proxy, and the decoding happens when it is turned into a
            // QString. Without this variable hasError() would be asked before anything was
            // decoded.
            [[maybe_unused]] const QString decodificata = utf8(riga);
            QVERIFY2(!utf8.hasError(), riga.constData());
        }

        CartellaProgramma copia;
        copia.crea();
        Store::Database dbCopia = copia.apri();
        // The last argument says whether this is a dry run; false writes the rows.
        const Importazione importazione = importa(dbCopia, prima.ics, oggi, false);
        QCOMPARE(importazione.aggiunti.size(), 1);
        QVERIFY(importazione.rifiutati.isEmpty());
        const Esportazione seconda = esporta(dbCopia, QStringLiteral("copia"));
        // The UID depends on the name given to the export, "origine" or "copia", and the stamp on
        // the run, so both are taken out before comparing.
        QCOMPARE(senzaIdentità(seconda.ics), senzaIdentità(prima.ics));
        // A rule goes out exactly when one was typed: an appointment without a repetition must not
        // gain one.
        QCOMPARE(prima.ics.contains("RRULE:"), !immissione.ripetizione.isEmpty());

        // The row itself comes back as it was, its times as typed.
        QCOMPARE(righe(dbCopia), righe(db));
        // Compared again through the shell, which also sees the repetition and tells NULL from an
        // empty text.
        QCOMPARE(campiComeNelFile(copia), campiComeNelFile(origine));
        // Imported again, the same file adds nothing.
        const Importazione ancora = importa(dbCopia, prima.ics, oggi, false);
        // The second import has to recognise the row it wrote before, also where the time is
        // stored in a short form such as "18".
        QVERIFY(ancora.aggiunti.isEmpty());
        QCOMPARE(ancora.giàPresenti.size(), 1);
        QCOMPARE(righe(dbCopia).size(), 1);
        // A time that names no time of day leaves with a note that names it, never in silence.
        QCOMPARE(prima.note.size(), note.size());
        for (qsizetype i = 0; i < note.size(); ++i)
            QVERIFY2(prima.note[i].contains(note[i]), qPrintable(prima.note[i]));
    }

    // The same appointment keeps its UID from one export to the next; another database's
    // appointment with the same key does not share it.
    void uidIsStablePerAppointmentAndDatabase()
    {
        // Two appointments are exported twice under one name and once under another. The UIDs must
        // differ within an export, repeat under the same name and change with the other name.
        CartellaProgramma cartella;
        cartella.crea();
        cartella.impostaOggi(oggi);
        cartella.aggiungi<Appuntamento>(
            { { QStringLiteral("Uno"), 3 }, { QStringLiteral("Due"), 4 } });
        const Store::Database db = cartella.apri();
        // The carriage return is matched outside the brackets, so the captured UID is free of it.
        const QRegularExpression uid(
            QStringLiteral("^UID:(.*)\\r$"), QRegularExpression::MultilineOption);
        const auto uids = [&](const QByteArray& ics) {
            QStringList trovati;
            for (auto m = uid.globalMatch(QString::fromUtf8(ics)); m.hasNext();)
                trovati.append(m.next().captured(1));
            return trovati;
        };
        const QStringList prima = uids(esporta(db, QStringLiteral("a1")).ics);
        QCOMPARE(prima.size(), 2);
        QVERIFY(prima[0] != prima[1]);
        QCOMPARE(uids(esporta(db, QStringLiteral("a1")).ics), prima);
        QVERIFY(uids(esporta(db, QStringLiteral("b2")).ics)[0] != prima[0]);
    }

    // A row whose date cannot be read is not dropped: it leaves as a VTODO, which needs no start,
    // and a note tells the user.
    void exportNamesVildaroAndKeepsRowsWithoutADate()
    {
        CartellaProgramma cartella;
        cartella.crea();
        // Written straight in SQL, since the row must hold a date text that names no day.
        cartella.eseguiSql("INSERT INTO Impegni (Data, Descrizione, Anticipo) VALUES "
                           "('non è una data', 'Senza giorno', 4);");
        const Esportazione e = esporta(cartella.apri(), QStringLiteral("x"));
        // The count is of events only, so the row that left as a task is not in it.
        QCOMPARE(e.eventi, 0);
        // Takes the number from version.h, so the check goes along with a new version.
        QVERIFY(e.ics.contains("PRODID:-//Vildaro//Vildaro " + QByteArray(Versione::testo)));
        QVERIFY(e.ics.contains("BEGIN:VTODO"));
        QVERIFY(e.ics.contains("SUMMARY:Senza giorno"));
        QCOMPARE(e.note.size(), 1);
        QVERIFY2(
            e.note[0].contains(QStringLiteral("non ha una data valida")), qPrintable(e.note[0]));
    }

    // Rows that iCalendar has no words for (written by the shell here: no time of day, a time
    // that names none, no date) leave in the tool's own properties and come back as they were.
    void rowsWithoutAnEventsWordsComeBackUnchanged_data()
    {
        // Five SQL values in the order Data, OraInizio, OraFine, Descrizione, Anticipo. They carry
        // their own quotes, so that a row can hold a real NULL.
        QTest::addColumn<QByteArray>("valori");
        // True when the row has no date and so must leave as a VTODO; a row with a date stays an
        // event even if its times name no hour.
        QTest::addColumn<bool>("attività");
        QTest::newRow("no date") << QByteArray("NULL, NULL, NULL, 'Senza data', 4") << true;
        QTest::newRow("no date, with times")
            << QByteArray("NULL, '09:00', '10', 'Senza data, con ore', 2") << true;
        QTest::newRow("no date, no notice")
            << QByteArray("NULL, NULL, NULL, 'Senza data né anticipo', NULL") << true;
        QTest::newRow("start 25:00")
            << QByteArray("'2027-05-01', '25:00', NULL, 'Venticinque', 3") << false;
        QTest::newRow("start 25:00, end 26")
            << QByteArray("'2027-05-02', '25:00', '26', 'Oltre', 3") << false;
        QTest::newRow("start, end that is none")
            << QByteArray("'2027-05-03', '09:00', '10:-1', 'Fine strana', 3") << false;
    }

    // The same round as for typed entries, but from rows written in SQL. NULLs and odd times have
    // to come back exactly, so the comparison is on the quoted fields.
    void rowsWithoutAnEventsWordsComeBackUnchanged()
    {
        QFETCH(QByteArray, valori);
        QFETCH(bool, attività);
        CartellaProgramma origine;
        origine.crea();
        origine.eseguiSql(("INSERT INTO Impegni (Data, OraInizio, OraFine, Descrizione, Anticipo) "
                           "VALUES ("
            + valori + ");")
                              .constData());
        const Esportazione prima = esporta(origine.apri(), QStringLiteral("origine"));
        QCOMPARE(prima.ics.contains("BEGIN:VTODO"), attività);
        CartellaProgramma copia;
        copia.crea();
        const Importazione i = importa(copia.apri(), prima.ics, oggi, false);
        QVERIFY2(i.rifiutati.isEmpty(), qPrintable(i.rifiutati.join(u'\n')));
        QCOMPARE(i.aggiunti.size(), 1);
        // Only the undated rows are held to this opening; for the others the prefix is an empty
        // string, which matches any text.
        QVERIFY2(i.aggiunti[0].startsWith(attività ? QStringLiteral("senza data") : QString()),
            qPrintable(i.aggiunti[0]));
        QCOMPARE(campiComeNelFile(copia), campiComeNelFile(origine));
        QCOMPARE(senzaIdentità(esporta(copia.apri(), QStringLiteral("copia")).ics),
            senzaIdentità(prima.ics));
        // An undated row must be recognised as well when it comes in again, although it has no day
        // to compare.
        QVERIFY(importa(copia.apri(), prima.ics, oggi, false).aggiunti.isEmpty());
    }

    // Another program's task and a kept time that no longer agrees with the event are not
    // taken: the tool's own properties only ever say what the event cannot.
    void theToolsOwnPropertiesYieldToTheEvent()
    {
        CartellaProgramma cartella;
        cartella.crea();
        const Store::Database db = cartella.apri();
        // Three cases in one file. The task has none of the tool's properties and is refused. The
        // first event starts at 10:00 while its kept text says 09, so the text is ignored, and so
        // is the kept end, since there is no DTEND. In the second, 09 and 10 agree with the event
        // and are stored in that short form.
        const Importazione i = importa(db,
            calendario("BEGIN:VTODO\nUID:t@prova\nDTSTAMP:20270101T000000Z\nSUMMARY:Compito\n"
                       "END:VTODO\n"
                + evento("DTSTART:20270501T100000\nX-VILDARO-ORA-INIZIO:09\n"
                         "X-VILDARO-ORA-FINE:11\nSUMMARY:Spostato\n")
                + evento("DTSTART:20270502T090000\nDTEND:20270502T100000\n"
                         "X-VILDARO-ORA-INIZIO:09\nX-VILDARO-ORA-FINE:10\nSUMMARY:Come fu\n")),
            oggi, false);
        QCOMPARE(i.rifiutati.size(), 1);
        QVERIFY2(i.rifiutati[0].contains(QStringLiteral("Compito")), qPrintable(i.rifiutati[0]));
        // The outer brackets keep the commas between the braces from being taken for separate
        // arguments of the macro.
        QCOMPARE(righe(db),
            (QList<Riga> { { QDate(2027, 5, 1), "10:00", "", "Spostato", 1 },
                { QDate(2027, 5, 2), "09", "10", "Come fu", 1 } }));
    }

    // Files of other calendars: what each event becomes, read on `oggi` in Rome's time.
    void handWrittenEventsBecomeAppointments_data()
    {
        // The file as bytes, since some rows depend on the raw line ends, a byte order mark or a
        // character split in two.
        QTest::addColumn<QByteArray>("ics");
        QTest::addColumn<Riga>("attesa");
        // The day most rows fall on. It is in summer time on both sides, so Rome is at UTC+2 and
        // New York at UTC-4.
        const QDate d(2027, 6, 10);
        // clang-format off
        QTest::newRow("floating time")
            << calendario(evento("DTSTART:20270610T083000\nDTEND:20270610T093000\nSUMMARY:Libero\n"))
            << Riga { d, "08:30", "09:30", "Libero", 1 };
        // 22:00 UTC is midnight in Rome, so the date moves on to the 11th. The end comes from the
        // duration: 90 minutes later, 01:30.
        QTest::newRow("UTC to Rome's summer time")
            << calendario(evento("DTSTART:20270610T220000Z\nDURATION:PT90M\nSUMMARY:Tardi\n"))
            << Riga { d.addDays(1), "00:00", "01:30", "Tardi", 1 };
        // 09:00 at UTC-4 is 13:00 UTC and 15:00 in Rome. The zone's name is not one a system
        // knows, so the offset has to come from the VTIMEZONE in the file.
        QTest::newRow("zone of the file")
            << calendario(fusoNewYork + evento("DTSTART;TZID=Orario della costa est:20270610T090000\n"
                                                "DTEND;TZID=Orario della costa est:20270610T100000\nSUMMARY:New York\n"))
            << Riga { d, "15:00", "16:00", "New York", 1 };
        // America moves to summer time two weeks before Europe: the file's own rules, not a
        // fixed offset, put 09:00 there at 14:00 here.
        QTest::newRow("zone of the file, between the two summer times")
            << calendario(fusoNewYork + evento("DTSTART;TZID=Orario della costa est:20280320T090000\nSUMMARY:Marzo\n"))
            << Riga { QDate(2028, 3, 20), "14:00", "", "Marzo", 1 };
        // The file brings no VTIMEZONE, so the name is looked up in the system. 09:00 in Tokyo, at
        // UTC+9, is 00:00 UTC and 02:00 in Rome.
        QTest::newRow("zone the system knows")
            << calendario(evento("DTSTART;TZID=Asia/Tokyo:20270610T090000\nSUMMARY:Tokyo\n"))
            << Riga { d, "02:00", "", "Tokyo", 1 };
        // The end of an all-day event is exclusive: a DTEND on the 11th means the 10th alone, and
        // no span is added to the text.
        QTest::newRow("all-day")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nDTEND;VALUE=DATE:20270611\nSUMMARY:Tutto il giorno\n"))
            << Riga { d, "", "", "Tutto il giorno", 1 };
        // The description goes on the line below the summary, with its escaped comma restored.
        QTest::newRow("description that adds")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Titolo\nDESCRIPTION:Altro testo\\, con virgola\n"))
            << Riga { d, "", "", "Titolo\nAltro testo, con virgola", 1 };
        // The description already begins with the summary, so it is taken alone and the title does
        // not appear twice.
        QTest::newRow("description that repeats the summary")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Titolo\nDESCRIPTION:Titolo\\nseconda riga\n"))
            << Riga { d, "", "", "Titolo\nseconda riga", 1 };
        // A fold is a line break and one blank or tab, and only that one character goes: the space
        // after the tab belongs to the text. The "à" is cut between its two bytes, so the lines
        // must be joined as bytes before they are decoded as UTF-8.
        QTest::newRow("folded lines, a character split")
            << calendario(evento("DTSTART;VALUE=DATE:2027\n 0610\nSUMMARY:Piegata a met\xC3\n \xA0 riga\n\t e con un tab\n"))
            << Riga { d, "", "", QString::fromUtf8("Piegata a metà riga e con un tab"), 1 };
        // The three bytes stand right before BEGIN:VCALENDAR and must not keep that line from
        // being recognised.
        QTest::newRow("byte order mark")
            << "\xEF\xBB\xBF" + calendario(evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Con BOM\n"))
            << Riga { d, "", "", "Con BOM", 1 };
        // Turns the CRLF of the helper back into bare line feeds.
        QTest::newRow("bare LF line ends")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Solo LF\n")).replace("\r\n", "\n")
            << Riga { d, "", "", "Solo LF", 1 };
        // The first alarm rings at a set time 8 days and 14 hours before Rome's midnight.
        QTest::newRow("several alarms, the first one at a set time")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Allarmi\n"
                                 "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\nTRIGGER;VALUE=DATE-TIME:20270601T080000Z\nEND:VALARM\n"
                                 "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:b\nTRIGGER:-P5D\nEND:VALARM\n"
                                 "BEGIN:VALARM\nACTION:AUDIO\nTRIGGER:-P9D\nEND:VALARM\n"))
            << Riga { d, "", "", "Allarmi", 9 };
        // 36 hours are a day and a half, which is rounded up to 2: rounded down, the notice would
        // come later than the alarm asked for.
        QTest::newRow("alarm in hours, a part of a day counts")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Ore\n"
                                 "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\nTRIGGER:-PT36H\nEND:VALARM\n"))
            << Riga { d, "", "", "Ore", 2 };
        // An alarm after the event gives no days of notice, so the result is 1, as for an event
        // without any alarm.
        QTest::newRow("alarm after the start")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Dopo\n"
                                 "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\nTRIGGER;RELATED=END:PT15M\nEND:VALARM\n"))
            << Riga { d, "", "", "Dopo", 1 };
        // The alarm counts from the end, which is midnight at the start of the 13th. Five days
        // before that is the 8th, two days ahead of the start. The span names the 12th, the last
        // day the event covers.
        QTest::newRow("alarm before the end of a three-day event")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nDTEND;VALUE=DATE:20270613\nSUMMARY:Fiera\n"
                                 "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\nTRIGGER;RELATED=END:-P5D\nEND:VALARM\n"))
            << Riga { d, "", "", "Fiera (fino al 12/06)", 2 };
        // Eight weeks are 56 days, and the notice is held at 30.
        QTest::newRow("alarm beyond 30 days")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Presto\n"
                                 "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\nTRIGGER:-P8W\nEND:VALARM\n"))
            << Riga { d, "", "", "Presto", 30 };
        // The series began in 2020, and 15 April 2027 is itself a Thursday, so today's occurrence
        // is the one taken.
        QTest::newRow("weekly, next on or after today")
            << calendario(evento("DTSTART:20200102T100000\nDTEND:20200102T110000\nRRULE:FREQ=WEEKLY;BYDAY=TH\nSUMMARY:Corso\n"))
            << Riga { oggi, "10:00", "11:00", "Corso", 1 };
        // Taken in a March between the two summer times, the hour's difference is five; at
        // the next occurrence it is six again, for the end as for the start.
        QTest::newRow("weekly in the file's zone, the end moves with the start")
            << calendario(fusoNewYork + evento("DTSTART;TZID=Orario della costa est:20260319T090000\n"
                                                "DTEND;TZID=Orario della costa est:20260319T100000\n"
                                                "RRULE:FREQ=WEEKLY\nSUMMARY:Settimanale\n"))
            << Riga { oggi, "15:00", "16:00", "Settimanale", 1 };
        // Today's occurrence is the one excluded, so the event moves a whole year on.
        QTest::newRow("yearly, today excluded")
            << calendario(evento("DTSTART;VALUE=DATE:20200415\nRRULE:FREQ=YEARLY\nEXDATE;VALUE=DATE:20270415\nSUMMARY:Anniversario\n"))
            << Riga { QDate(2028, 4, 15), "", "", "Anniversario", 1 };
        // The clocks go forward at 02:00 on 26 March 2028 in Rome, at 02:00 on 12 March in New
        // York; they go back at 02:00 on 7 November 2027 there.
        QTest::newRow("spring-forward gap, the offset before it")
            << calendario(evento("DTSTART;TZID=Europe/Rome:20280326T023000\nDTEND;TZID=Europe/Rome:20280326T043000\nSUMMARY:Notte corta\n"))
            << Riga { QDate(2028, 3, 26), "03:30", "04:30", "Notte corta", 1 };
        // 02:30 does not exist that night. With the offset before the change, UTC-5, it is 07:30
        // UTC, and Rome is still on winter time, so 08:30.
        QTest::newRow("spring-forward gap elsewhere")
            << calendario(evento("DTSTART;TZID=America/New_York:20280312T023000\nSUMMARY:Salto\n"))
            << Riga { QDate(2028, 3, 12), "08:30", "", "Salto", 1 };
        // The same instant, worked out from the rules in the file instead of the system's, must
        // come to the same hour.
        QTest::newRow("spring-forward gap in the file's zone")
            << calendario(fusoNewYork + evento("DTSTART;TZID=Orario della costa est:20280312T023000\nSUMMARY:Salto\n"))
            << Riga { QDate(2028, 3, 12), "08:30", "", "Salto", 1 };
        // 01:30 comes twice that night. The first is still summer time, UTC-4, so 05:30 UTC and
        // 06:30 in Rome; the second would give 07:30.
        QTest::newRow("autumn overlap, the first of the two")
            << calendario(evento("DTSTART;TZID=America/New_York:20271107T013000\nSUMMARY:Due volte\n"))
            << Riga { QDate(2027, 11, 7), "06:30", "", "Due volte", 1 };
        QTest::newRow("autumn overlap in the file's zone")
            << calendario(fusoNewYork + evento("DTSTART;TZID=Orario della costa est:20271107T013000\nSUMMARY:Due volte\n"))
            << Riga { QDate(2027, 11, 7), "06:30", "", "Due volte", 1 };
        // A time without a zone has nothing to be converted from, so it is kept although Rome's
        // clocks skip that hour.
        QTest::newRow("floating time in the gap stays as written")
            << calendario(evento("DTSTART:20280326T023000\nSUMMARY:Come scritto\n"))
            << Riga { QDate(2028, 3, 26), "02:30", "", "Come scritto", 1 };
        // The start is 07:00 UTC on the 10th, and the alarm rings 2 days and 21 hours earlier,
        // which rounds up to 3.
        QTest::newRow("alarm at a set time, a part of a day counts")
            << calendario(evento("DTSTART:20270610T090000\nSUMMARY:Assoluto\n"
                                 "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\nTRIGGER;VALUE=DATE-TIME:20270607T100000Z\nEND:VALARM\n"))
            << Riga { d, "09:00", "", "Assoluto", 3 };
        QTest::newRow("alarm at a set time after the start")
            << calendario(evento("DTSTART:20270610T090000\nSUMMARY:Tardi\n"
                                 "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\nTRIGGER;VALUE=DATE-TIME:20270611T100000Z\nEND:VALARM\n"))
            << Riga { d, "09:00", "", "Tardi", 1 };
        // RFC 5545 puts a T before hours, minutes and seconds; it is missing here, and the value
        // is still read. 259200 seconds are exactly 3 days.
        QTest::newRow("trigger in seconds without T")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Secondi\n"
                                 "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\nTRIGGER:-P259200S\nEND:VALARM\n"))
            << Riga { d, "", "", "Secondi", 3 };
        // Half an hour over two days is enough to make it 3.
        QTest::newRow("trigger in hours and minutes without T")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Ore\n"
                                 "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\nTRIGGER:-P48H30M\nEND:VALARM\n"))
            << Riga { d, "", "", "Ore", 3 };
        // Were the first alarm counted, its time in 1976 would outweigh the two days of the
        // second.
        QTest::newRow("an alarm that does nothing is passed over")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Nessuno\n"
                                 "BEGIN:VALARM\nACTION:NONE\nTRIGGER;VALUE=DATE-TIME:19760401T005545Z\nEND:VALARM\n"
                                 "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\nTRIGGER:-P2D\nEND:VALARM\n"))
            << Riga { d, "", "", "Nessuno", 2 };
        // An end time alone cannot say that the event ends two days later, so the end goes into
        // the text. It is put on the first line, after the title and before the rest of the
        // description.
        QTest::newRow("days, with times")
            << calendario(evento("DTSTART:20270610T090000\nDTEND:20270612T173000\nSUMMARY:Convegno\nDESCRIPTION:Convegno\\nprogramma\n"))
            << Riga { d, "09:00", "", "Convegno (fino al 12/06 alle 17:30)\nprogramma", 1 };
        // A start and an end at the same hour would not show that a day lies between them, so the
        // end field stays empty and the text says it.
        QTest::newRow("a whole day round, never 09:00-09:00")
            << calendario(evento("DTSTART:20270610T090000\nDURATION:P1D\nSUMMARY:Turno\n"))
            << Riga { d, "09:00", "", "Turno (fino al 11/06 alle 09:00)", 1 };
        // Less than a day long, so the end time is enough: being earlier than the start, 01:30 can
        // only be the next morning.
        QTest::newRow("through the night, an end time")
            << calendario(evento("DTSTART:20270610T220000\nDTEND:20270611T013000\nSUMMARY:Notte\n"))
            << Riga { d, "22:00", "01:30", "Notte", 1 };
        // An end at midnight belongs to the day before, so the span names the 12th and gives no
        // time.
        QTest::newRow("days, to midnight")
            << calendario(evento("DTSTART:20270610T090000\nDTEND:20270613T000000\nSUMMARY:Mostra\n"))
            << Riga { d, "09:00", "", "Mostra (fino al 12/06)", 1 };
        // The year is written only when the end falls in another year than the start. The
        // exclusive end on 3 January gives the 2nd.
        QTest::newRow("all-day into the next year")
            << calendario(evento("DTSTART;VALUE=DATE:20271230\nDTEND;VALUE=DATE:20280103\nSUMMARY:Ferie\n"))
            << Riga { QDate(2027, 12, 30), "", "", "Ferie (fino al 02/01/2028)", 1 };
        // Two days from the 10th end on the 11th; without a title the span stands alone, with no
        // blank before it.
        QTest::newRow("days without a summary")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nDURATION:P2D\n"))
            << Riga { d, "", "", "(fino al 11/06)", 1 };
        // An end equal to the start is no duration, so only the start is kept.
        QTest::newRow("no time at all")
            << calendario(evento("DTSTART:20270610T090000\nDTEND:20270610T090000\nSUMMARY:Promemoria\n"))
            << Riga { d, "09:00", "", "Promemoria", 1 };
        // Blanks and empty lines at the end of each part are dropped before the parts are joined;
        // otherwise they would leave gaps between title, description and place.
        QTest::newRow("place, and the blanks at the end")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Visita  \nDESCRIPTION:Portare i documenti\\n\\n \\n\nLOCATION:Via Roma 1\\, Milano \n"))
            << Riga { d, "", "", "Visita\nPortare i documenti\nLuogo: Via Roma 1, Milano", 1 };
        QTest::newRow("place alone")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nLOCATION:Sala 3\n"))
            << Riga { d, "", "", "Luogo: Sala 3", 1 };
        // A property without a value adds neither a line nor the label "Luogo:", even when it is
        // there twice.
        QTest::newRow("empty values")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Vuoti\nDESCRIPTION:\nLOCATION:\nCATEGORIES:\nDESCRIPTION;LANGUAGE=it:\n"))
            << Riga { d, "", "", "Vuoti", 1 };
        // A series on Thursdays at 10:00 whose occurrence of today, 15 April, another component
        // of its UID replaces.
        const auto serie = [](const QByteArray& sostituta) {
            // RECURRENCE-ID names the place in the series that is replaced, 15 April at 10:00; the
            // text passed in says what happens to it. The series has its own hour and title, so
            // the expected row shows which of the two was taken.
            return calendario(evento("DTSTART;TZID=Europe/Rome:20270107T100000\nDTEND;TZID=Europe/Rome:20270107T110000\n"
                                     "RRULE:FREQ=WEEKLY;BYDAY=TH\nSUMMARY:Corso\n")
                + "BEGIN:VEVENT\nUID:a-mano@prova\nDTSTAMP:20270101T000000Z\n"
                  "RECURRENCE-ID;TZID=Europe/Rome:20270415T100000\n" + sostituta + "END:VEVENT\n");
        };
        // The 16th comes before the next regular Thursday, the 22nd, so the moved occurrence is
        // the next one and brings its own times, title and place.
        QTest::newRow("moved occurrence, at its new time")
            << serie("DTSTART;TZID=Europe/Rome:20270416T150000\nDTEND;TZID=Europe/Rome:20270416T170000\nSUMMARY:Corso spostato\nLOCATION:Aula 2\n")
            << Riga { oggi.addDays(1), "15:00", "17:00", "Corso spostato\nLuogo: Aula 2", 1 };
        // Moved to yesterday, the occurrence is over, and its old place on the 15th must not come
        // back; the series goes on to the 22nd.
        QTest::newRow("moved occurrence, to before today")
            << serie("DTSTART;TZID=Europe/Rome:20270414T100000\nSUMMARY:Corso anticipato\n")
            << Riga { oggi.addDays(7), "10:00", "11:00", "Corso", 1 };
        // Candidates are ordered by the day they really fall on: the regular 22 April comes before
        // the one moved to the 30th.
        QTest::newRow("moved occurrence, after the next one")
            << serie("DTSTART;TZID=Europe/Rome:20270430T100000\nSUMMARY:Corso rinviato\n")
            << Riga { oggi.addDays(7), "10:00", "11:00", "Corso", 1 };
        QTest::newRow("cancelled occurrence, the next one")
            << serie("DTSTART;TZID=Europe/Rome:20270415T100000\nSTATUS:CANCELLED\nSUMMARY:Corso\n")
            << Riga { oggi.addDays(7), "10:00", "11:00", "Corso", 1 };
        // The exclusion has no hour, so it takes out the occurrence of that day whatever its time.
        QTest::newRow("excluded by a day in a timed series")
            << calendario(evento("DTSTART:20270107T100000\nRRULE:FREQ=WEEKLY\nEXDATE;VALUE=DATE:20270415\nSUMMARY:Corso\n"))
            << Riga { oggi.addDays(7), "10:00", "", "Corso", 1 };
        // The exclusions are compared as instants: 08:00 UTC is 10:00 in Rome in April. Both the
        // 15th and the 22nd go, which leaves the 29th.
        QTest::newRow("excluded in UTC, a series in a zone")
            << calendario(evento("DTSTART;TZID=Europe/Rome:20270107T100000\nRRULE:FREQ=WEEKLY\nEXDATE:20270415T080000Z,20270422T080000Z\nSUMMARY:Corso\n"))
            << Riga { oggi.addDays(14), "10:00", "", "Corso", 1 };
        // Ten days from 10 April run to the 19th, so today is the sixth of them.
        QTest::newRow("counted, still running")
            << calendario(evento("DTSTART;VALUE=DATE:20270410\nRRULE:FREQ=DAILY;COUNT=10\nSUMMARY:Cura\n"))
            << Riga { oggi, "", "", "Cura", 1 };
        // clang-format on
    }
    // Imports each file into an empty database and reads the single row back from there, so that
    // what was stored is checked and not only what the import reports.
    void handWrittenEventsBecomeAppointments()
    {
        QFETCH(QByteArray, ics);
        QFETCH(Riga, attesa);
        CartellaProgramma cartella;
        cartella.crea();
        const Store::Database db = cartella.apri();
        const Importazione i = importa(db, ics, oggi, false);
        QVERIFY2(i.rifiutati.isEmpty(), qPrintable(i.rifiutati.join(u'\n')));
        QCOMPARE(i.aggiunti.size(), 1);
        const QList<Riga> scritte = righe(db);
        QCOMPARE(scritte.size(), 1);
        // Field by field rather than as a whole Riga, so a failure names the field and both its
        // values.
        QCOMPARE(scritte[0].data, attesa.data);
        QCOMPARE(scritte[0].inizio, attesa.inizio);
        QCOMPARE(scritte[0].fine, attesa.fine);
        QCOMPARE(scritte[0].descrizione, attesa.descrizione);
        QCOMPARE(scritte[0].anticipo, attesa.anticipo);
        // The rules of a VTIMEZONE contain RRULE too, so the search begins at the first event;
        // otherwise a single event in the file's zone would be expected among the recurring ones.
        QCOMPARE(
            i.ricorrenti.size(), ics.mid(ics.indexOf("BEGIN:VEVENT")).contains("RRULE") ? 1 : 0);
    }

    // Events that cannot become an appointment are told apart and leave the others in.
    void unusableEventsAreRefusedWithTheirReason_data()
    {
        QTest::addColumn<QByteArray>("proprietà");
        // A piece of the reason the user is given, not the whole sentence.
        QTest::addColumn<QString>("motivo");
        // clang-format off
        QTest::newRow("recurrence over")  << QByteArray("DTSTART;VALUE=DATE:20200101\nRRULE:FREQ=DAILY;COUNT=3\n") << "ultima occorrenza viene prima di oggi (15/04/2027)";
        // The rule ended in 2021, and an end day is reported the same way as a count that has run
        // out.
        QTest::newRow("until the past")   << QByteArray("DTSTART;VALUE=DATE:20200101\nRRULE:FREQ=WEEKLY;UNTIL=20210101\n") << "ultima occorrenza";
        // A count keeps the walk from jumping to today: every second since 2000 is a step.
        QTest::newRow("too long a walk")  << QByteArray("DTSTART:20000101T000000\nRRULE:FREQ=SECONDLY;COUNT=5000000\n") << "più di 2000000 occorrenze prima di oggi (15/04/2027)";
        // The second occurrence would be in the year 12020, which a four-digit year cannot hold,
        // so the reason differs from that of a rule that has ended.
        QTest::newRow("beyond 9999 only") << QByteArray("DTSTART;VALUE=DATE:20200229\nRRULE:FREQ=YEARLY;INTERVAL=10000\n") << "non dà un'occorrenza da oggi (15/04/2027) in poi";
        // The name is neither described in the file nor known to the system. The event is refused
        // with the name in the message, because guessing an offset would put it at a wrong hour.
        QTest::newRow("unknown zone")     << QByteArray("DTSTART;TZID=Marte/Olympus:20270610T090000\n") << "«Marte/Olympus»";
        // Without its rule the event would come in on a day it does not keep.
        QTest::newRow("unreadable rule")  << QByteArray("DTSTART:20270610T090000\nRRULE:FREQ=WEEKLY;BYDAY=XX\n") << "non si sa in quali giorni ricorre: Can't parse as RECUR value in RRULE property";
        // With an exclusion that cannot be read, any day taken might be the excluded one.
        QTest::newRow("unreadable exception") << QByteArray("DTSTART:20270610T090000\nRRULE:FREQ=WEEKLY\nEXDATE:mai\n") << "non si sa in quali giorni ricorre";
        // clang-format on
    }
    void unusableEventsAreRefusedWithTheirReason()
    {
        QFETCH(QByteArray, proprietà);
        QFETCH(QString, motivo);
        CartellaProgramma cartella;
        cartella.crea();
        const Store::Database db = cartella.apri();
        const QByteArray ics = calendario(evento(proprietà + "SUMMARY:Da rifiutare\n")
            + evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Buono\n")
            + "BEGIN:VTODO\nUID:t\nDTSTAMP:20270101T000000Z\nSUMMARY:Compito\nEND:VTODO\n");
        const Importazione i = importa(db, ics, oggi, false);
        QCOMPARE(i.aggiunti.size(), 1);
        QCOMPARE(i.rifiutati.size(), 2);
        QVERIFY2(i.rifiutati[0].startsWith(QStringLiteral("L'evento alla riga 4 («Da rifiutare»)")),
            qPrintable(i.rifiutati[0]));
        // The reason is looked for inside the message, after the part that names the event by line
        // and title.
        QVERIFY2(i.rifiutati[0].contains(motivo), qPrintable(i.rifiutati[0]));
        // A task is named as the user knows it, not as an event.
        QVERIFY2(i.rifiutati[1].startsWith(QStringLiteral("L'attività (VTODO) alla riga ")),
            qPrintable(i.rifiutati[1]));
        QVERIFY2(i.rifiutati[1].endsWith(QStringLiteral(": non è un evento.")),
            qPrintable(i.rifiutati[1]));
        QCOMPARE(righe(db).size(), 1);
    }

    // A component nested where no calendar writes one, or left without its END inside the
    // calendar, is left out with its reason, never read by libical; the rest comes in. Deep
    // nesting once made the reader recurse until the stack ran out.
    void nestedOrUnterminatedComponentsAreLeftOut_data()
    {
        QTest::addColumn<QByteArray>("ics");
        QTest::addColumn<QString>("motivo");
        const QByteArray buono = evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Buono\n");
        // Builds the deep nesting out of one repeated line.
        const auto ripeti = [](const QByteArray& riga, int volte) {
            QByteArray r;
            for (int i = 0; i < volte; ++i)
                r += riga;
            return r;
        };
        // clang-format off
        QTest::newRow("50,000 nested events")
            << calendario(ripeti("BEGIN:VEVENT\n", 50'000) + "DTSTART;VALUE=DATE:20270610\n" + ripeti("END:VEVENT\n", 50'000) + buono)
            << "Il componente VEVENT alla riga 4: contiene un VEVENT (riga 5) dentro un VEVENT.";
        // The good event comes first and must be kept although the file never closes what follows
        // it.
        QTest::newRow("50,000 nested events never ended")
            << calendario(buono + ripeti("BEGIN:VEVENT\n", 50'000))
            << "Il componente VEVENT alla riga 10: contiene un VEVENT (riga 11) dentro un VEVENT.";
        QTest::newRow("an event's own components too deep")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Fondo\n" + ripeti("BEGIN:X-A\n", 3) + ripeti("END:X-A\n", 3)) + buono)
            << "Il componente VEVENT alla riga 4: ha componenti annidati più a fondo di quanto un calendario li scriva (riga 11).";
        QTest::newRow("a zone inside an event")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nBEGIN:VTIMEZONE\nTZID:x\nEND:VTIMEZONE\n") + buono)
            << "contiene un VTIMEZONE (riga 8) dentro un VEVENT";
        // The inner calendar is left out whole, together with the event in it, so only the good
        // event after it is added.
        QTest::newRow("a calendar inside the calendar")
            << calendario("BEGIN:VCALENDAR\nVERSION:2.0\n" + evento("DTSTART;VALUE=DATE:20270610\n") + "END:VCALENDAR\n" + buono)
            << "Il componente VCALENDAR alla riga 4: è un calendario dentro il calendario.";
        QTest::newRow("an alarm without its END")
            << calendario(evento("DTSTART;VALUE=DATE:20270610\nBEGIN:VALARM\nTRIGGER:-P1D\n") + buono)
            << "Il componente VEVENT alla riga 4: il componente VALARM aperto alla riga 8 non ha il suo END (riga 10: END:VEVENT).";
        QTest::newRow("an event without its END")
            << calendario(buono + "BEGIN:VEVENT\nUID:b\nDTSTART;VALUE=DATE:20270611\n")
            << "Il componente VEVENT alla riga 10: il componente VEVENT aperto alla riga 10 non ha il suo END (riga 13: END:VCALENDAR).";
        // clang-format on
    }
    void nestedOrUnterminatedComponentsAreLeftOut()
    {
        QFETCH(QByteArray, ics);
        QFETCH(QString, motivo);
        CartellaProgramma cartella;
        cartella.crea();
        const Store::Database db = cartella.apri();
        const Importazione i = importa(db, ics, oggi, false);
        QCOMPARE(i.aggiunti.size(), 1);
        QCOMPARE(i.rifiutati.size(), 1);
        QVERIFY2(i.rifiutati[0].contains(motivo), qPrintable(i.rifiutati[0]));
        QCOMPARE(righe(db).size(), 1);
        // One row could also be the wrong one, so its title is checked as well.
        QCOMPARE(righe(db)[0].descrizione, QStringLiteral("Buono"));
    }

    // An end that goes back in time is said, and the event comes in with its start alone; so
    // does an event with a part that libical cannot read.
    void whatIsLeftOutOfAnEventIsSaid_data()
    {
        QTest::addColumn<QByteArray>("proprietà");
        QTest::addColumn<QString>("avviso");
        // clang-format off
        QTest::newRow("end before the start")  << QByteArray("DTSTART:20270610T100000\nDTEND:20270610T090000\n") << "DTEND (20270610T090000) viene prima di DTSTART (20270610T100000): preso senza la fine.";
        // The value is well formed, as iCalendar durations may be negative, but an event cannot
        // last less than nothing.
        QTest::newRow("negative duration")     << QByteArray("DTSTART:20270610T100000\nDURATION:-PT1H\n") << "DURATION (-PT1H) è negativa: preso senza la fine.";
        // The second half of the message is libical's own wording.
        QTest::newRow("end that is not a time") << QByteArray("DTSTART:20270610T100000\nDTEND:domani\n") << "una parte non si legge ed è lasciata fuori: Can't parse as DATE-TIME value in DTEND property";
        // clang-format on
    }
    // These events do come in, so what was dropped is reported among avvisi. All rows expect the
    // same appointment, with its start and no end.
    void whatIsLeftOutOfAnEventIsSaid()
    {
        QFETCH(QByteArray, proprietà);
        QFETCH(QString, avviso);
        CartellaProgramma cartella;
        cartella.crea();
        const Store::Database db = cartella.apri();
        const Importazione i
            = importa(db, calendario(evento(proprietà + "SUMMARY:Storto\n")), oggi, false);
        QCOMPARE(i.aggiunti.size(), 1);
        QCOMPARE(i.avvisi.size(), 1);
        QVERIFY2(i.avvisi[0].startsWith(QStringLiteral("L'evento alla riga 4 («Storto»): ")),
            qPrintable(i.avvisi[0]));
        QVERIFY2(i.avvisi[0].contains(avviso), qPrintable(i.avvisi[0]));
        QCOMPARE(righe(db), (QList<Riga> { { QDate(2027, 6, 10), "10:00", "", "Storto", 1 } }));
    }

    // An event over before today is not added, and counted, unless asked for; one that is still
    // running keeps its first day, and a series its next occurrence.
    void pastEventsAreSkippedUnlessAsked_data()
    {
        QTest::addColumn<bool>("anchePassati");
        QTest::addColumn<QStringList>("aggiunti");
        QTest::addColumn<int>("passati");
        // These come in with either setting. The texts are pieces: "In corso" and "Finito ieri"
        // have no closing quote mark, because the span follows the title inside the quotes.
        const QStringList ancora = { QStringLiteral("«Oggi»"), QStringLiteral("«In corso"),
            QStringLiteral("«Ogni settimana»") };
        QTest::newRow("without past events") << false << ancora << 3;
        // The order is that of the file, where the three past events come first.
        QTest::newRow("with past events") << true
                                          << QStringList { QStringLiteral("«Ieri»"),
                                                 QStringLiteral("«Finito ieri"),
                                                 QStringLiteral("«Stanotte»") }
                + ancora << 0;
    }
    void pastEventsAreSkippedUnlessAsked()
    {
        QFETCH(bool, anchePassati);
        QFETCH(QStringList, aggiunti);
        QFETCH(int, passati);
        CartellaProgramma cartella;
        cartella.crea();
        const Store::Database db = cartella.apri();
        // The edges lie at midnight between the 14th and the 15th. An all-day event with its
        // exclusive end on the 15th ended yesterday, and so did one that ends at 00:00 today,
        // while one that starts at 00:00 today is not past.
        const QByteArray ics = calendario(evento("DTSTART;VALUE=DATE:20270414\nSUMMARY:Ieri\n")
            + evento(
                "DTSTART;VALUE=DATE:20270412\nDTEND;VALUE=DATE:20270415\nSUMMARY:Finito ieri\n")
            + evento("DTSTART:20270414T230000\nDTEND:20270415T000000\nSUMMARY:Stanotte\n")
            + evento("DTSTART:20270415T000000\nSUMMARY:Oggi\n")
            + evento("DTSTART;VALUE=DATE:20270413\nDTEND;VALUE=DATE:20270416\nSUMMARY:In corso\n")
            + evento("DTSTART;VALUE=DATE:20200101\nRRULE:FREQ=WEEKLY\nSUMMARY:Ogni settimana\n"));
        // The dry run goes first: it writes nothing, so the real import finds the same empty table
        // and must report the same. The other way round, the second pass would find every event
        // already there.
        for (const bool prova : { true, false }) {
            const Importazione i = importa(db, ics, oggi, prova, anchePassati);
            QCOMPARE(i.aggiunti.size(), aggiunti.size());
            for (qsizetype k = 0; k < aggiunti.size(); ++k)
                QVERIFY2(i.aggiunti[k].contains(aggiunti[k]), qPrintable(i.aggiunti[k]));
            QCOMPARE(i.passati.size(), passati);
            const QString detto = riepilogo(i, prova).join(u'\n');
            // The sentence with its number has to appear exactly when something was skipped; with
            // the past events asked for, it must be missing.
            QCOMPARE(detto.contains(QStringLiteral("Saltati perché già passati prima di oggi "
                                                   "(15/04/2027): 3 (con --passati")),
                passati > 0);
        }
        QCOMPARE(righe(db).size(), aggiunti.size());
        // The one still running is there from its first day, with its span.
        QCOMPARE(righe(db)[anchePassati ? 4 : 1],
            (Riga { QDate(2027, 4, 13), "", "", "In corso (fino al 15/04)", 1 }));
    }

    // A cancelled event adds nothing, and a cancelled occurrence passes the series on to the
    // next; the summary lists both.
    void cancelledEventsAndOccurrencesAreCounted()
    {
        CartellaProgramma cartella;
        cartella.crea();
        const Store::Database db = cartella.apri();
        const QByteArray ics = calendario(
            "BEGIN:VEVENT\nUID:s\nDTSTAMP:20270101T000000Z\nDTSTART:20270107T100000\n"
            "RRULE:FREQ=WEEKLY\nSUMMARY:Corso\nEND:VEVENT\n"
            "BEGIN:VEVENT\nUID:s\nDTSTAMP:20270101T000000Z\nRECURRENCE-ID:20270415T100000\n"
            "DTSTART:20270415T100000\nSTATUS:CANCELLED\nSUMMARY:Corso\nEND:VEVENT\n"
            "BEGIN:VEVENT\nUID:s\nDTSTAMP:20270101T000000Z\nRECURRENCE-ID:20270422T100000\n"
            "DTSTART:20270422T100000\nSTATUS:CANCELLED\nSUMMARY:Corso\nEND:VEVENT\n"
            "BEGIN:VEVENT\nUID:s\nDTSTAMP:20270101T000000Z\nRECURRENCE-ID:20270506T100000\n"
            "DTSTART:20270506T100000\nSTATUS:CANCELLED\nSUMMARY:Corso\nEND:VEVENT\n"
            + evento("DTSTART;VALUE=DATE:20270610\nSTATUS:CANCELLED\nSUMMARY:Festa\n"));
        const Importazione i = importa(db, ics, oggi, false);
        // The 15th and the 22nd are cancelled one after the other, so the search has to go on past
        // both and stops at the 29th.
        QCOMPARE(i.aggiunti,
            QStringList { QStringLiteral("29/04/2027 10:00 «Corso» (anticipo 1 giorno)") });
        // The occurrence cancelled after the one taken is no news yet.
        QCOMPARE(i.annullati,
            (QStringList {
                QStringLiteral("L'evento alla riga 4 («Corso»): l'occorrenza del 15/04/2027 è "
                               "annullata (STATUS:CANCELLED)."),
                QStringLiteral("L'evento alla riga 4 («Corso»): l'occorrenza del 22/04/2027 è "
                               "annullata (STATUS:CANCELLED)."),
                QStringLiteral("L'evento alla riga 35 («Festa»): è annullato (STATUS:CANCELLED)."),
            }));
        QVERIFY(i.rifiutati.isEmpty());
        // Two occurrences and one whole event share this count.
        QVERIFY2(riepilogo(i, false).contains(QStringLiteral("Annullati, non aggiunti: 3")),
            qPrintable(riepilogo(i, false).join(u'\n')));
    }

    // What a recurring event gives besides its next occurrence: its rule as written, and the day
    // the rule puts that occurrence on, which a moved one has left.
    void recurringEventGivesItsRuleAndItsDay()
    {
        const QByteArray ics = calendario(
            evento("DTSTART:20270107T100000\nRRULE:FREQ=WEEKLY;BYDAY=TH;UNTIL=20271231\n"
                   "SUMMARY:Corso\n")
            + "BEGIN:VEVENT\nUID:a-mano@prova\nDTSTAMP:20270101T000000Z\n"
              "RECURRENCE-ID:20270415T100000\nDTSTART:20270416T090000\nSUMMARY:Spostato\n"
              "END:VEVENT\n"
            + evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Una volta\n"));
        // Only the reading is tested here, so no database is needed.
        const Lettura l = leggiCalendario(ics, oggi);
        // The replacement with a RECURRENCE-ID is no event of its own; it is merged into its
        // series.
        QCOMPARE(l.eventi.size(), 2);
        QVERIFY(l.eventi[0].ricorrente);
        // Same parts as in the file but in another order, UNTIL before BYDAY, so this text cannot
        // be compared letter by letter with the one that was read.
        QCOMPARE(l.eventi[0].regola, QStringLiteral("FREQ=WEEKLY;UNTIL=20271231;BYDAY=TH"));
        // The day the appointment really takes place, from the replacement; the next check has the
        // day of the rule, from which the series would go on counting.
        QCOMPARE(l.eventi[0].data, QDate(2027, 4, 16));
        QCOMPARE(l.eventi[0].dataDellaRegola, QDate(2027, 4, 15));
        QCOMPARE(l.eventi[0].descrizione, QStringLiteral("Spostato"));
        QVERIFY(!l.eventi[1].ricorrente);
        // An event that happens once leaves both the rule and its day empty, so neither can be
        // mistaken for a repetition.
        QVERIFY(l.eventi[1].regola.isEmpty());
        QVERIFY(!l.eventi[1].dataDellaRegola.isValid());
    }

    // The next day of a rule from a day, as RFC 5545 counts: a day that a month or year lacks
    // is no occurrence.
    void nextDayOfARule_data()
    {
        QTest::addColumn<QString>("regola");
        // The first day of the rule, from which intervals and counts run; the next column is the
        // day to search from, which itself counts.
        QTest::addColumn<QDate>("primo");
        QTest::addColumn<QDate>("da");
        // Invalid when the rule gives no day any more.
        QTest::addColumn<QDate>("attesa");
        // clang-format off
        QTest::newRow("yearly, from the first day")   << "FREQ=YEARLY" << QDate(2020, 6, 1) << QDate(2020, 6, 1) << QDate(2020, 6, 1);
        QTest::newRow("yearly, a day on")             << "FREQ=YEARLY" << QDate(2020, 6, 1) << QDate(2027, 6, 2) << QDate(2028, 6, 1);
        QTest::newRow("yearly on 29 February")        << "FREQ=YEARLY" << QDate(2024, 2, 29) << QDate(2024, 3, 1) << QDate(2028, 2, 29);
        QTest::newRow("monthly on the 31st")          << "FREQ=MONTHLY" << QDate(2027, 1, 31) << QDate(2027, 2, 1) << QDate(2027, 3, 31);
        // 15 April is 98 days after the start, exactly seven steps of 14, so it is an occurrence;
        // a search from the 16th, in the next row, has to wait until the 29th.
        QTest::newRow("every two weeks")              << "FREQ=WEEKLY;INTERVAL=2" << QDate(2027, 1, 7) << QDate(2027, 4, 15) << QDate(2027, 4, 15);
        QTest::newRow("every two weeks, off week")    << "FREQ=WEEKLY;INTERVAL=2" << QDate(2027, 1, 7) << QDate(2027, 4, 16) << QDate(2027, 4, 29);
        // The end day is inclusive; a search from the day after it finds nothing.
        QTest::newRow("daily, until")                 << "FREQ=DAILY;UNTIL=20270420" << QDate(2027, 4, 1) << QDate(2027, 4, 20) << QDate(2027, 4, 20);
        QTest::newRow("daily, until past")            << "FREQ=DAILY;UNTIL=20270420" << QDate(2027, 4, 1) << QDate(2027, 4, 21) << QDate();
        // The three occurrences are the 15th of January, February and March. The count runs from
        // the first day, not from the day of the search.
        QTest::newRow("counted")                      << "FREQ=MONTHLY;COUNT=3" << QDate(2027, 1, 15) << QDate(2027, 3, 1) << QDate(2027, 3, 15);
        QTest::newRow("counted out")                  << "FREQ=MONTHLY;COUNT=3" << QDate(2027, 1, 15) << QDate(2027, 3, 16) << QDate();
        // A text that is no rule gives no day, just like a rule that has ended.
        QTest::newRow("not a rule")                   << "ogni tanto" << QDate(2027, 1, 15) << QDate(2027, 3, 16) << QDate();
        // clang-format on
    }
    void nextDayOfARule()
    {
        QFETCH(QString, regola);
        QFETCH(QDate, primo);
        QFETCH(QDate, da);
        QFETCH(QDate, attesa);
        // An empty result is turned into an invalid date, so that both kinds of row can be
        // compared with the same column.
        QCOMPARE(prossimaDataDellaRegola(regola, primo, da).value_or(QDate()), attesa);
    }

    // Same date, times and description: already there, whether in the database (where "09" is
    // the time "09:00") or earlier in the same file.
    // Which rules come in with the appointment, so that it goes on repeating: those of the shape
    // the field keeps, as calendars write them; any other gives the next occurrence alone.
    void rulesOfTheFieldsShapeAreKept_data()
    {
        // Each file holds one event or series, titled with a single letter, since the test cuts
        // the stored row at "|".
        QTest::addColumn<QByteArray>("ics");
        QTest::addColumn<QDate>("data");
        QTest::addColumn<QString>("ripetizione"); // empty: none kept
        // clang-format off
        QTest::newRow("yearly")
            << calendario(evento("DTSTART;VALUE=DATE:20200610\nRRULE:FREQ=YEARLY\nSUMMARY:C\n"))
            << QDate(2027, 6, 10) << "FREQ=YEARLY";
        // The month and the day only repeat what the start already says, 10 June, so they can go
        // without changing any occurrence.
        QTest::newRow("yearly with its month and day, as Outlook writes it")
            << calendario(evento("DTSTART;VALUE=DATE:20200610\nRRULE:FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=10\nSUMMARY:C\n"))
            << QDate(2027, 6, 10) << "FREQ=YEARLY";
        // 19 April 2027 is a Monday, so BYDAY=MO adds nothing to the start, and the first day of
        // the week makes no difference to a rule that runs every week.
        QTest::newRow("weekly on its own weekday, with WKST")
            << calendario(evento("DTSTART:20270419T180000\nRRULE:FREQ=WEEKLY;BYDAY=MO;WKST=MO\nSUMMARY:C\n"))
            << QDate(2027, 4, 19) << "FREQ=WEEKLY";
        // Only the day is kept of the end, whose hour in UTC the field cannot hold.
        QTest::newRow("monthly every 2, until a UTC time")
            << calendario(evento("DTSTART:20270420T090000\nRRULE:FREQ=MONTHLY;INTERVAL=2;UNTIL=20271231T235959Z\nSUMMARY:C\n"))
            << QDate(2027, 4, 20) << "FREQ=MONTHLY;INTERVAL=2;UNTIL=20271231";
        // The stored row begins on the 15th and not on the 10th, so a count of 10 carried over
        // would run until the 24th. The end day, the 19th, stays right from whichever occurrence
        // it is read.
        QTest::newRow("counted: its last day")
            << calendario(evento("DTSTART;VALUE=DATE:20270410\nRRULE:FREQ=DAILY;COUNT=10\nSUMMARY:C\n"))
            << QDate(2027, 4, 15) << "FREQ=DAILY;UNTIL=20270419";
        QTest::newRow("29 February")
            << calendario(evento("DTSTART;VALUE=DATE:20240229\nRRULE:FREQ=YEARLY\nSUMMARY:C\n"))
            << QDate(2028, 2, 29) << "FREQ=YEARLY";
        // The excluded day lies before the occurrence taken, so the plain rule is true from there
        // on.
        QTest::newRow("an EXDATE behind it")
            << calendario(evento("DTSTART;VALUE=DATE:20200610\nRRULE:FREQ=YEARLY\nEXDATE;VALUE=DATE:20250610\nSUMMARY:C\n"))
            << QDate(2027, 6, 10) << "FREQ=YEARLY";
        // The field has no place for an exclusion: with the rule kept, the appointment would come
        // back on 10 June 2029. So the next occurrence is taken alone.
        QTest::newRow("an EXDATE still to come")
            << calendario(evento("DTSTART;VALUE=DATE:20200610\nRRULE:FREQ=YEARLY\nEXDATE;VALUE=DATE:20290610\nSUMMARY:C\n"))
            << QDate(2027, 6, 10) << "";
        QTest::newRow("two weekdays")
            << calendario(evento("DTSTART:20270419T180000\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE\nSUMMARY:C\n"))
            << QDate(2027, 4, 19) << "";
        // The second Sunday is 9 May but 13 June, so a plain monthly rule from the 9th would give
        // wrong days.
        QTest::newRow("the second Sunday")
            << calendario(evento("DTSTART;VALUE=DATE:20270509\nRRULE:FREQ=MONTHLY;BYDAY=2SU\nSUMMARY:C\n"))
            << QDate(2027, 5, 9) << "";
        // The extra day, 1 May, is one the yearly rule does not give, so the rule alone would lose
        // it.
        QTest::newRow("an RDATE")
            << calendario(evento("DTSTART;VALUE=DATE:20270420\nRRULE:FREQ=YEARLY\nRDATE;VALUE=DATE:20270501\nSUMMARY:C\n"))
            << QDate(2027, 4, 20) << "";
        // Both events have the helper's UID, so the second replaces the occurrence of 3 May. That
        // lies after the one taken, and a plain weekly rule would put it back on its old day.
        QTest::newRow("an occurrence moved, still to come")
            << calendario(evento("DTSTART:20270419T180000\nRRULE:FREQ=WEEKLY\nSUMMARY:C\n")
                   + evento("RECURRENCE-ID:20270503T180000\nDTSTART:20270504T180000\nSUMMARY:C\n"))
            << QDate(2027, 4, 19) << "";
        // clang-format on
    }

    // Whether the rule was kept is checked twice: in what the user is told and in the stored
    // field.
    void rulesOfTheFieldsShapeAreKept()
    {
        QFETCH(QByteArray, ics);
        QFETCH(QDate, data);
        QFETCH(QString, ripetizione);
        CartellaProgramma cartella;
        cartella.crea();
        const Importazione i = importa(cartella.apri(), ics, oggi, false);
        QVERIFY2(i.rifiutati.isEmpty(), qPrintable(i.rifiutati.join(u'\n')));
        QCOMPARE(i.aggiunti.size(), 1);
        QCOMPARE(i.ricorrenti.size(), 1);
        QVERIFY2(i.ricorrenti[0].contains(ripetizione.isEmpty()
                         ? QStringLiteral("senza la sua regola")
                         : QStringLiteral("tenuto con la sua ripetizione")),
            qPrintable(i.ricorrenti[0]));
        // Field 0 is the date with the quotes that quote() puts around a text.
        QCOMPARE(campiComeNelFile(cartella).section(u'|', 0, 0),
            QStringLiteral("'%1'").arg(data.toString(Qt::ISODate)));
        // Field 5 is the last, so the line end of the shell is trimmed off. A rule that is not
        // kept must leave NULL and not an empty text.
        QCOMPARE(campiComeNelFile(cartella).section(u'|', 5).trimmed(),
            ripetizione.isEmpty() ? QStringLiteral("NULL") : u'\'' + ripetizione + u'\'');
    }

    void identicalEventsAreSkipped()
    {
        CartellaProgramma cartella;
        cartella.crea();
        // The day has to be set before the appointment is added, because the appointment is given
        // as so many days from it: one day after the 9th is 10 June, the day of the events below.
        cartella.impostaOggi(QDate(2027, 6, 9));
        cartella.aggiungi<Appuntamento>(
            { { QStringLiteral("Riunione"), 1, 5, QStringLiteral("09") } });
        const Store::Database db = cartella.apri();
        // The stored row has its hour as "09" and this event starts at 09:00, so the two have to
        // be compared as times and not as texts.
        const QByteArray uno = evento("DTSTART:20270610T090000\nSUMMARY:Riunione\n");
        const QByteArray altro = evento("DTSTART:20270610T100000\nSUMMARY:Riunione\n");
        // The second event is there twice: its first copy is added, the other then counts as
        // already present together with the stored one, so one is new and two are not.
        const Importazione i = importa(db, calendario(uno + altro + altro), oggi, false);
        QCOMPARE(i.aggiunti.size(), 1);
        QCOMPARE(i.giàPresenti.size(), 2);
        QCOMPARE(righe(db).size(), 2);
        QCOMPARE(importa(db, calendario(uno + altro), oggi, false).aggiunti.size(), 0);
        QCOMPARE(righe(db).size(), 2);
    }

    // A dry run reports what would be added while the table stays empty, so the report cannot be
    // built from what was written.
    void dryRunWritesNothing()
    {
        CartellaProgramma cartella;
        cartella.crea();
        const Store::Database db = cartella.apri();
        const QByteArray ics = calendario(evento("DTSTART;VALUE=DATE:20270610\nSUMMARY:Prova\n"));
        const Importazione i = importa(db, ics, oggi, true);
        QCOMPARE(i.aggiunti.size(), 1);
        QVERIFY(righe(db).isEmpty());
        const QStringList testo = riepilogo(i, true);
        // The user must be told in the very first line that nothing has changed.
        QVERIFY2(testo.first().contains(QStringLiteral("non è stato cambiato")),
            qPrintable(testo.join(u'\n')));
    }

    // Rows that import writes are rows like any other: they carry their day count, and a later
    // start's pass brings forward exactly those whose advance notice has come.
    void importedRowsAreTakenByTheNextPass()
    {
        CartellaProgramma cartella;
        cartella.crea();
        {
            // The block closes this database before the program's start opens the same file
            // further down.
            const Store::Database db = cartella.apri();
            // Builds an alarm from its trigger alone; the days of notice stored in the row come
            // from it.
            const auto allarme = [](const QByteArray& innesco) {
                return "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\nTRIGGER:" + innesco
                    + "\nEND:VALARM\n";
            };
            importa(db,
                calendario(evento("DTSTART;VALUE=DATE:20270425\nSUMMARY:Fra dieci giorni\n"
                               + allarme("-P3D"))
                    + evento("DTSTART;VALUE=DATE:20270420\nSUMMARY:Fra cinque giorni\n"
                        + allarme("-P3D"))
                    + evento(
                        "DTSTART;VALUE=DATE:20270418\nSUMMARY:Fra tre giorni\n" + allarme("-P1D"))),
                oggi, false);
            Store::Recordset vista = db.OpenRecordset(QString::fromLatin1(Store::queryTutti));
            QCOMPARE(vista.RecordCount(), 3);
            vista.MoveFirst();
            // The view runs from the nearest day to the farthest, and the count is the number of
            // days from the day of the import: 18 April is 3 days off, 25 April 10.
            QCOMPARE(vista.Value(Store::Campo::Differenza).toLongLong(), 3);
            vista.MoveLast();
            QCOMPARE(vista.Value(Store::Campo::Differenza).toLongLong(), 10);
        }

        // Two days on, the one due in three days and the one with a three-day notice are due.
        Generale::apriDatabase(cartella.database(), CartellaProgramma::password());
        // On 17 April the counts become 1, 3 and 8 against notices of 1, 3 and 3. The first two
        // have reached theirs, and the one on the 25th has not.
        Generale::aggiornaConteggi(oggi.addDays(2));
        QCOMPARE(Generale::scegliVista(false), std::optional<bool>(true));
        QStringList dovuti;
        // rsVista is shared state of Generale, so the titles are copied out before the handles are
        // released, and the comparison afterwards needs the list alone.
        for (Generale::rsVista.MoveFirst(); !Generale::rsVista.Eof(); Generale::rsVista.MoveNext())
            dovuti.append(Generale::rsVista.Value(Store::Campo::Descrizione).toString());
        Generale::rilasciaManiglie();
        QCOMPARE(dovuti,
            (QStringList {
                QStringLiteral("Fra tre giorni"), QStringLiteral("Fra cinque giorni") }));
    }
};

// The import, the export and the pass at start are called directly, without a window, so a
// QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestCalendario)
#include "tst_calendario.moc"
