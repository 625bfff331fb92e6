// VildaroDb export and import as a user runs them on a program folder: the files that other
// programs (calcurse, python3-icalendar) read and write, and every kind of bad file refused with
// the database left byte for byte as it was.

#include "common/avvisi_attesi.h"
#include "common/cartella_programma.h"
#include "common/file_di_prova.h"
#include "common/shell_sqlcipher.h"

#include "store/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

namespace {

// What one run of a program leaves behind. The code starts at -1, a value no test expects, so a
// run that did not start, crashed or took too long fails the checks on 0, 1 or 2. Standard output
// stays as raw bytes because line ends and encoding are part of what is tested; standard error is
// decoded for messages.
struct Esito {
    int codice = -1;
    QByteArray uscita;
    QString errori;
};

// Runs a program to its end and collects both of its streams. A start that fails, a run longer
// than two minutes or a crash gives the default Esito, with code -1 and no text, so callers need
// no separate check for these. The environment is the test's own unless the caller passes another,
// as the calendar tests do to set a time zone.
Esito esegui(const QString& programma, const QStringList& argomenti,
    const QProcessEnvironment& ambiente = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(ambiente);
    // With the null device as standard input, a program that asks a question reads end of file at
    // once instead of holding the test until the time limit.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(programma, argomenti);
    // The exit code is meaningful only after a normal exit, so a crash is sorted out here and does
    // not reach p.exitCode(). On the early return the QProcess destructor kills a child that is
    // still running.
    if (!p.waitForStarted() || !p.waitForFinished(120'000)
        || p.exitStatus() != QProcess::NormalExit)
        return {};
    return { p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError()) };
}

// Runs the command line tool under test. VILDARO_DB has to be a string literal given by the build,
// since QStringLiteral takes nothing else.
Esito vildaroDb(const QStringList& argomenti)
{
    return esegui(QStringLiteral(VILDARO_DB), argomenti);
}

// One appointment as the tests compare it: day, times and text. The notice and the repetition are
// left out, so a comparison of these says nothing about them; the tests that care read those
// columns through the sqlcipher shell. A null QString equals an empty one, so a missing time
// matches {}.
struct Riga {
    QDate data;
    QString inizio, fine, descrizione;
    bool operator==(const Riga&) const = default;
};

// Reads the table Impegni through the store's own Recordset and returns it in a fixed order, so
// that two databases filled in a different order can be compared as lists.
QList<Riga> righe(const CartellaProgramma& c)
{
    Store::Recordset rs = c.apri().OpenRecordset(Store::Tabella::Impegni);
    QList<Riga> tutte;
    // An empty table returns here, before the cursor is moved at all.
    if (rs.RecordCount() == 0)
        return tutte;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        tutte.append(
            { rs.Value(Store::Campo::Data).toDate(), rs.Value(Store::Campo::OraInizio).toString(),
                rs.Value(Store::Campo::OraFine).toString(),
                rs.Value(Store::Campo::Descrizione).toString() });
    // Sorted by day, then start, then text, because the row order says how the appointments were
    // added and not what they are. The end time is not part of the key: rows that differ in
    // nothing else have no fixed order, so test data needs a distinct day, start or text.
    std::sort(tutte.begin(), tutte.end(), [](const Riga& a, const Riga& b) {
        return std::tie(a.data, a.inizio, a.descrizione)
            < std::tie(b.data, b.inizio, b.descrizione);
    });
    return tutte;
}

// Appointments far from any test day, in the forms the window stores.
const QList<Appuntamento> appuntamenti = {
    { QStringLiteral("Dentista: è già l'ora?"), 20000, 1, QStringLiteral("09:30"),
        QStringLiteral("10:15") },
    { QStringLiteral("Festa 🎉 e ☕\nseconda riga, con ; e ,"), 20010, 30, QStringLiteral("18"),
        QString() },
    { QStringLiteral("Tutto il giorno"), 20020, 7 },
    { QStringLiteral("Lunga ").repeated(60).trimmed(), 20030, 3, QStringLiteral("23:59") },
};

// Gives a day, or a day and time, in the form the Python reader's answers are compared with:
// 2090-06-12 alone for an all-day event, 2090-06-12T09:30:00 with a time. The time must be HH:MM,
// since the seconds are simply appended; a bare hour such as "18" has to be filled up to "18:00"
// by the caller.
QString iso(const QDate& d, const QString& ora = {})
{
    return ora.isEmpty() ? d.toString(Qt::ISODate)
                         : d.toString(Qt::ISODate) + u'T' + ora + QStringLiteral(":00");
}

// Calendars as four programs write their exports, around the events given: a web calendar
// (Google Calendar: UTC times, empty DESCRIPTION and LOCATION on every event), Outlook (its
// Windows zone names, with their definitions), Apple's Calendar (its own properties and an
// alarm that does nothing) and Thunderbird (its own properties, its tasks). The line ends are
// CRLF, as they write them.
QByteArray conFineRfc(QByteArray testo)
{
    // Existing CRLFs are first brought down to LF, otherwise the second step would turn "\r\n"
    // into "\r\r\n". So "a\r\nb\n" becomes "a\nb\n" and then "a\r\nb\r\n". The argument is taken
    // by value, so the caller's text is not changed.
    return testo.replace("\r\n", "\n").replace("\n", "\r\n");
}

// The two rules have no end, so the definition also covers the dates in 2090 that the tests use:
// +02:00 from the last Sunday of March, +01:00 from the last Sunday of October. Its 18 lines count
// in the line numbers that the tool reports; adding or removing one moves the number expected in
// the Thunderbird task case.
const QByteArray zonaRoma = "BEGIN:VTIMEZONE\n"
                            "TZID:Europe/Rome\n"
                            "X-LIC-LOCATION:Europe/Rome\n"
                            "BEGIN:DAYLIGHT\n"
                            "TZOFFSETFROM:+0100\n"
                            "TZOFFSETTO:+0200\n"
                            "TZNAME:CEST\n"
                            "DTSTART:19700329T020000\n"
                            "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\n"
                            "END:DAYLIGHT\n"
                            "BEGIN:STANDARD\n"
                            "TZOFFSETFROM:+0200\n"
                            "TZOFFSETTO:+0100\n"
                            "TZNAME:CET\n"
                            "DTSTART:19701025T030000\n"
                            "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\n"
                            "END:STANDARD\n"
                            "END:VTIMEZONE\n";

// Wraps the events in a calendar with the Rome zone defined before them. The events come with
// plain "\n", and conFineRfc turns the finished text into CRLF in one go, so the parts need not
// care about line ends.
QByteArray google(const QByteArray& eventi)
{
    return conFineRfc("BEGIN:VCALENDAR\nPRODID:-//Google Inc//Google Calendar 70.9054//EN\n"
                      "VERSION:2.0\nCALSCALE:GREGORIAN\nMETHOD:PUBLISH\n"
                      "X-WR-CALNAME:mario.rossi@gmail.com\nX-WR-TIMEZONE:Europe/Rome\n"
        + zonaRoma + eventi + "END:VCALENDAR\n");
}

// The properties given must end with a line break, because DTSTAMP follows them directly. Two
// calls with the same uid make two components of one series: the second, with a RECURRENCE-ID,
// stands for a single changed occurrence.
QByteArray eventoGoogle(const QByteArray& uid, const QByteArray& proprietà)
{
    return "BEGIN:VEVENT\n" + proprietà + "DTSTAMP:20270103T120000Z\nUID:" + uid
        + "@google.com\nCREATED:20270101T100000Z\nLAST-MODIFIED:20270101T100000Z\n"
          "SEQUENCE:0\nTRANSP:OPAQUE\nEND:VEVENT\n";
}

// The zone goes by a Windows name with spaces and a dot, which is not a name of the IANA database;
// its rules stand in the file itself. Events have to use exactly this name in their TZID, in
// quotes as the test data does.
QByteArray outlook(const QByteArray& eventi)
{
    return conFineRfc("BEGIN:VCALENDAR\nPRODID:-//Microsoft Corporation//Outlook 16.0 MIMEDIR//EN\n"
                      "VERSION:2.0\nMETHOD:PUBLISH\nX-MS-OLK-FORCEINSPECTOROPEN:TRUE\n"
                      "BEGIN:VTIMEZONE\nTZID:W. Europe Standard Time\n"
                      "BEGIN:STANDARD\nDTSTART:16011028T030000\n"
                      "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\n"
                      "TZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nEND:STANDARD\n"
                      "BEGIN:DAYLIGHT\nDTSTART:16010325T020000\n"
                      "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\n"
                      "TZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nEND:DAYLIGHT\nEND:VTIMEZONE\n"
        + eventi + "END:VCALENDAR\n");
}

// The uid given is only the tail of a long fixed prefix, so it has to differ between events that
// are not meant to be the same. The properties go before DTSTAMP and must end with a line break.
QByteArray eventoOutlook(const QByteArray& uid, const QByteArray& proprietà)
{
    return "BEGIN:VEVENT\nCLASS:PUBLIC\nCREATED:20270102T081500Z\n" + proprietà
        + "DTSTAMP:20270103T120000Z\nLAST-MODIFIED:20270102T081500Z\nPRIORITY:5\n"
          "SEQUENCE:0\nTRANSP:OPAQUE\nUID:040000008200E00074C5B7101A82E008"
        + uid + "\nX-MICROSOFT-CDO-BUSYSTATUS:BUSY\nX-MICROSOFT-CDO-IMPORTANCE:1\nEND:VEVENT\n";
}

QByteArray apple(const QByteArray& eventi)
{
    return conFineRfc("BEGIN:VCALENDAR\nMETHOD:PUBLISH\nVERSION:2.0\nX-WR-CALNAME:Casa\n"
                      "PRODID:-//Apple Inc.//macOS 14.2//EN\nX-APPLE-CALENDAR-COLOR:#34AADC\n"
                      "X-WR-TIMEZONE:Europe/Rome\nCALSCALE:GREGORIAN\n"
        + zonaRoma + eventi + "END:VCALENDAR\n");
}

// Every event built here ends with an alarm of ACTION:NONE set in 1976. If the import counted it,
// an event in 2090 would get a notice of over a century, so the expected notices of 1, 2 and 3
// days also show that it is passed over. An alarm that belongs to the case goes into the
// properties and so comes before this one.
QByteArray eventoApple(const QByteArray& uid, const QByteArray& proprietà)
{
    return "BEGIN:VEVENT\nTRANSP:OPAQUE\nUID:" + uid
        + "-8C3F-4E2B-9D1A-0F6B2E7C5A11\nDTSTAMP:20270103T120000Z\n"
          "X-APPLE-TRAVEL-ADVISORY-BEHAVIOR:AUTOMATIC\nSEQUENCE:1\nCREATED:20270102T090000Z\n"
        + proprietà
        + "BEGIN:VALARM\nX-WR-ALARMUID:A1\nUID:A1\nTRIGGER;VALUE=DATE-TIME:19760401T005545Z\n"
          "ACTION:NONE\nEND:VALARM\nEND:VEVENT\n";
}

QByteArray thunderbird(const QByteArray& componenti)
{
    return conFineRfc("BEGIN:VCALENDAR\nPRODID:-//Mozilla.org/NONSGML Mozilla Calendar V1.1//EN\n"
                      "VERSION:2.0\n"
        + zonaRoma + componenti + "END:VCALENDAR\n");
}

// The component type is a parameter because the same wrapping serves events (VEVENT) and tasks
// (VTODO). As with the other builders, calling it twice with one uid gives a series and an
// exception to it.
QByteArray componenteThunderbird(
    const QByteArray& tipo, const QByteArray& uid, const QByteArray& proprietà)
{
    return "BEGIN:" + tipo + "\nCREATED:20270102T090000Z\nLAST-MODIFIED:20270102T090000Z\n"
        + "DTSTAMP:20270102T090000Z\nUID:" + uid + "-thunderbird\n" + proprietà
        + "X-MOZ-GENERATION:1\nEND:" + tipo + "\n";
}

// The rows of Impegni as the sqlcipher shell prints them, a line break of a text as "\n".
QStringList righeDalloShell(const CartellaProgramma& c)
{
    // ifnull turns a missing time into an empty field, so the number of separators stays the same.
    // The replace keeps a text of several lines on one line of output, since the result is split
    // at line breaks: SQL has no backslash escapes, so '\n' there is two characters.
    const QString letto = sqlcipher(c.database(), CartellaProgramma::password(),
        ".separator |\n"
        "SELECT Data, ifnull(OraInizio, ''), ifnull(OraFine, ''), "
        "replace(Descrizione, char(10), '\\n'), Anticipo FROM Impegni ORDER BY \"ID Impegni\";\n");
    QStringList righe = letto.split(u'\n', Qt::SkipEmptyParts);
    // The key's own answer ("ok") comes first on newer shells.
    righe.removeAll(QStringLiteral("ok"));
    return righe;
}

} // namespace

// Qt Test runs the private slots in the order they are declared; a slot whose name ends in _data
// fills a table, and the slot of the same name then runs once per row of it. The tests build their
// own folders and share no database, so they can be run singly or moved about.
class TestComandiCalendario : public QObject {
    Q_OBJECT

private slots:

    // Qt Test calls this before each test function and again before each row of a data table, so
    // what it sets up is in place anew for all of them.
    void init() { soloAvvisiAttesi(); }
    void exportGoesToTheFileOrToStandardOutput()
    {
        CartellaProgramma cartella;
        cartella.crea();
        cartella.aggiungi(appuntamenti);
        const QString file = cartella.percorso() + QStringLiteral("/calendario.ics");
        const Esito suFile = vildaroDb({ QStringLiteral("export"), cartella.percorso(), file });
        QCOMPARE(suFile.codice, 0);
        QVERIFY2(suFile.uscita.contains("4 eventi esportati"), suFile.uscita.constData());
        // In QFile::Permissions the last two hexadecimal digits are the rights of the group and of
        // others. Masking with 0x0077 and expecting nothing means that only the owner may read the
        // exported file, whose texts come from an encrypted database.
        QCOMPARE(QFileInfo(file).permissions() & 0x0077, QFile::Permissions());
        const Esito suUscita = vildaroDb({ QStringLiteral("export"), cartella.percorso() });
        QCOMPARE(suUscita.codice, 0);
        // The two exports are separate runs, so their DTSTAMP may differ by a second or more. It
        // is cut from both before they are compared; \S+ stops at the line end, so the rest of the
        // structure still counts.
        const auto senzaStampi = [](QByteArray t) {
            return QString::fromUtf8(t).remove(QRegularExpression(QStringLiteral("DTSTAMP:\\S+")));
        };
        QCOMPARE(senzaStampi(suUscita.uscita), senzaStampi(contenuto(file)));
        // The calendar has to begin with the very first byte: the summary that the export to a
        // file prints would spoil the output for a program reading it from a pipe.
        QVERIFY(suUscita.uscita.startsWith("BEGIN:VCALENDAR\r\n"));
    }

    // A row that cannot go out whole is said on standard error, so that standard output stays
    // a calendar that another program reads as it is.
    void exportNotesGoToStandardErrorOnly()
    {
        CartellaProgramma cartella;
        cartella.crea();
        cartella.aggiungi(appuntamenti.mid(0, 1));
        // The row is inserted with SQL because the text in Data is not a date at all, which the
        // helper for ordinary appointments, counting in days, cannot express.
        cartella.eseguiSql("INSERT INTO Impegni (Data, Descrizione, Anticipo) VALUES "
                           "('non è una data', 'Senza giorno', 4);");
        const Esito e = vildaroDb({ QStringLiteral("export"), cartella.percorso() });
        QCOMPARE(e.codice, 0);
        QVERIFY2(e.errori.contains(QStringLiteral("(«Senza giorno») non ha una data valida")),
            qPrintable(e.errori));
        QVERIFY(e.uscita.startsWith("BEGIN:VCALENDAR\r\n"));
        QVERIFY(e.uscita.endsWith("END:VCALENDAR\r\n"));
        QVERIFY(!e.uscita.contains("non ha una data"));
        QVERIFY(e.uscita.contains("SUMMARY:Senza giorno\r\n"));
        // Together with the line before: the undated row is still in the calendar with its text,
        // but not as a VEVENT. The one event counted is the dentist's appointment, whose date is
        // valid.
        QCOMPARE(e.uscita.count("BEGIN:VEVENT"), 1);
    }

    // A calendar that took an export recognises its events in the next one: an appointment
    // keeps its UID while others come and go and the program writes the file again; another
    // database's appointments, the same in every field, have UIDs of their own.
    void uidOfAnAppointmentOutlivesChangesToTheDatabase()
    {
        // Exports a database and maps each SUMMARY to the UID read last before it, which relies on
        // UID coming before SUMMARY in an event. The texts must be distinct, since a second insert
        // under the same key would replace the first. A summary that the export folds over several
        // lines would be keyed by its first piece, so the lookups below use short ones.
        const auto uids = [](const CartellaProgramma& c) {
            const Esito e = vildaroDb({ QStringLiteral("export"), c.percorso() });
            QMap<QString, QString> perTesto;
            QString uid;
            for (const QByteArray& riga : e.uscita.split('\n')) {
                const QString r = QString::fromUtf8(riga).trimmed();
                if (r.startsWith(QStringLiteral("UID:")))
                    uid = r.mid(4);
                else if (r.startsWith(QStringLiteral("SUMMARY:")))
                    perTesto.insert(r.mid(8), uid);
            }
            return perTesto;
        };
        CartellaProgramma cartella;
        cartella.crea();
        cartella.aggiungi(appuntamenti.mid(0, 3));
        const QMap<QString, QString> prima = uids(cartella);
        QCOMPARE(prima.size(), 3);

        // The first row goes, so that a UID counted by the rows' order would move.
        cartella.eseguiSql("DELETE FROM Impegni WHERE \"ID Impegni\" = 1;");
        // Three rows less the deleted one, plus this one and the dentist's added again below, make
        // the four that are expected afterwards.
        cartella.aggiungi(appuntamenti.mid(3, 1));
        // Changes a column in every row and has SQLite rebuild the whole file. A UID derived from
        // that column or from where a row lies in the file would come out different in the second
        // export.
        cartella.eseguiSql("UPDATE Impegni SET Differenza = Differenza + 1; VACUUM;");
        cartella.aggiungi(appuntamenti.mid(0, 1));
        const QMap<QString, QString> dopo = uids(cartella);
        QCOMPARE(dopo.size(), 4);
        for (const QString& testo :
            { QStringLiteral("Festa 🎉 e ☕"), QStringLiteral("Tutto il giorno") })
            QCOMPARE(dopo[testo], prima[testo]);
        // The same text added again is another appointment.
        const QString dentista = QStringLiteral("Dentista: è già l'ora?");
        // The day, times and text are the same as in the deleted row, so a UID made from the
        // fields alone would come back and a calendar would take the new appointment for the old
        // one.
        QVERIFY(dopo[dentista] != prima[dentista]);

        // A database that VildaroDb makes is another one, even with the same texts under keys
        // of the first. (A copy of the file is the same database: it keeps the UIDs.)
        QTemporaryDir altra;
        QCOMPARE(vildaroDb({ QStringLiteral("create"), altra.path() }).codice, 0);
        const QString file = cartella.percorso() + QStringLiteral("/calendario.ics");
        QCOMPARE(vildaroDb({ QStringLiteral("export"), cartella.percorso(), file }).codice, 0);
        // The import reads a file that carries the first database's UIDs, which makes this the
        // hard case: the checks below hold only if the second database's export does not hand
        // those on as its own.
        QCOMPARE(vildaroDb({ QStringLiteral("import"), altra.path(), file }).codice, 0);
        const Esito suoi = vildaroDb({ QStringLiteral("export"), altra.path() });
        // Searching for the line break as well counts only lines that begin with UID, not other
        // properties whose names end in those letters.
        QCOMPARE(suoi.uscita.count("\r\nUID:"), 4);
        for (const QString& uid : dopo)
            QVERIFY2(!suoi.uscita.contains("UID:" + uid.toUtf8()), qPrintable(uid));
    }

    void exportNeverWritesOverTheDatabase()
    {
        CartellaProgramma cartella;
        cartella.crea();
        cartella.aggiungi(appuntamenti);
        // Database and key are read before the first attempt and compared after the last, so a
        // write by either of the two refused exports would show. The key file matters as much as
        // the database, which cannot be opened without its key.
        const QByteArray prima = contenutoConRegistro(cartella.database());
        const QByteArray chiave = contenuto(cartella.fileChiave());
        for (const QString& bersaglio : { cartella.database(), cartella.fileChiave() }) {
            const Esito e = vildaroDb({ QStringLiteral("export"), cartella.percorso(), bersaglio });
            QCOMPARE(e.codice, 1);
            QVERIFY2(
                e.errori.contains(QStringLiteral("è un file del database")), qPrintable(e.errori));
        }
        QCOMPARE(contenutoConRegistro(cartella.database()), prima);
        QCOMPARE(contenuto(cartella.fileChiave()), chiave);
    }

    // The export goes only where nothing is: an existing file is replaced only when asked
    // (--sovrascrivi), a link never written through; what was there stays byte for byte.
    void exportReplacesNothingUnasked_data()
    {
        // An empty "causa" means that the export has to succeed; otherwise it is a phrase that the
        // error message must contain. The option --sovrascrivi changes the outcome for a plain
        // file only, as the two pairs of rows show.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("sovrascrivi");
        QTest::addColumn<QString>("causa");
        QTest::newRow("an existing file")
            << QStringLiteral("file") << false << QStringLiteral("--sovrascrivi");
        QTest::newRow("an existing file, --sovrascrivi")
            << QStringLiteral("file") << true << QString();
        QTest::newRow("a link to a file")
            << QStringLiteral("link") << false << QStringLiteral("collegamento simbolico");
        QTest::newRow("a link to a file, --sovrascrivi")
            << QStringLiteral("link") << true << QStringLiteral("collegamento simbolico");
        // The case that a simple test for existence misses: QFileInfo::exists follows links and
        // answers false for one that leads nowhere, so writing would create a file at the other
        // end.
        QTest::newRow("a link to nothing")
            << QStringLiteral("link-a-niente") << true << QStringLiteral("collegamento simbolico");
    }
    void exportReplacesNothingUnasked()
    {
        QFETCH(QString, caso);
        QFETCH(bool, sovrascrivi);
        QFETCH(QString, causa);
        CartellaProgramma cartella;
        cartella.crea();
        cartella.aggiungi(appuntamenti);
        // The target lies in a directory of its own, apart from the program folder, so that the
        // refusal comes from what is at that path and not from its being one of the database's
        // files.
        QTemporaryDir fuori;
        const QString file = fuori.filePath(QStringLiteral("calendario.ics"));
        const QString bersaglio = fuori.filePath(QStringLiteral("bersaglio.ics"));
        const QByteArray vecchio("non un calendario\n");
        // The file is closed, and so written out, when the lambda ends, before the tool looks at
        // it. A QVERIFY inside a lambda leaves the lambda only: a failed open marks the test as
        // failed, but the lines after the call still run.
        const auto scrivi = [](const QString& percorso, const QByteArray& dati) {
            QFile f(percorso);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(dati);
        };
        if (caso == u"file")
            scrivi(file, vecchio);
        else if (caso == u"link") {
            // QFile::link takes the existing file first and the name of the link second, so
            // "file", the path given to the export, is the link and "bersaglio" is what it points
            // to.
            scrivi(bersaglio, vecchio);
            QVERIFY(QFile::link(bersaglio, file));
        } else
            QVERIFY(QFile::link(bersaglio, file));
        QStringList parole { QStringLiteral("export"), cartella.percorso(), file };
        if (sovrascrivi)
            parole.append(QStringLiteral("--sovrascrivi"));

        const Esito e = vildaroDb(parole);
        if (causa.isEmpty()) {
            QCOMPARE(e.codice, 0);
            QVERIFY(contenuto(file).startsWith("BEGIN:VCALENDAR"));
            return;
        }
        QCOMPARE(e.codice, 1);
        QVERIFY2(e.errori.contains(causa), qPrintable(e.errori));
        QVERIFY2(e.errori.contains(file), qPrintable(e.errori));
        if (caso == u"file")
            QCOMPARE(contenuto(file), vecchio);
        else
            QVERIFY(QFileInfo(file).isSymLink());
        // In the link case the target must still hold its old bytes. In the other refused cases it
        // was never made, so its content reads as empty; the next check tells a missing file from
        // one that was created empty.
        QCOMPARE(contenuto(bersaglio), caso == u"link" ? vecchio : QByteArray());
        QCOMPARE(QFileInfo::exists(bersaglio), caso == u"link");
    }

    // Another iCalendar library reads every event with its date, times, texts, alarm and rule.
    void pythonIcalendarReadsTheExport()
    {
        CartellaProgramma cartella;
        cartella.crea();
        cartella.aggiungi(appuntamenti);
        // Only the first appointment gets a rule. It has a time of day while UNTIL is stored as a
        // plain date, which is the combination where the export has to convert: iCalendar wants
        // UNTIL to be of the same kind as DTSTART.
        cartella.eseguiSql(
            "UPDATE Impegni SET Ripetizione = 'FREQ=MONTHLY;INTERVAL=2;UNTIL=20991231' "
            "WHERE \"ID Impegni\" = 1;");
        const QString file = cartella.percorso() + QStringLiteral("/calendario.ics");
        QCOMPARE(vildaroDb({ QStringLiteral("export"), cartella.percorso(), file }).codice, 0);
        const Esito letto = esegui(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral(VILDARO_TEST_SOURCE_DIR "/tests/calendario/leggi_con_icalendar.py"),
                file });
        QVERIFY2(letto.codice == 0, qPrintable(letto.errori));
        // The script prints one JSON object per line. The loop pairs line i with appointment i, so
        // the order of the events is checked along with their content.
        const QList<QByteArray> eventi = letto.uscita.trimmed().split('\n');
        QCOMPARE(eventi.size(), appuntamenti.size());
        QStringList uid;
        for (qsizetype i = 0; i < eventi.size(); ++i) {
            const QJsonObject e = QJsonDocument::fromJson(eventi[i]).object();
            const Appuntamento& a = appuntamenti[i];
            // The appointments are kept as a number of days from the folder's own "today";
            // counting from the same day here avoids a mismatch if midnight passes during the
            // test.
            const QDate data = cartella.oggi().addDays(a.giorni);
            QCOMPARE(e[QStringLiteral("start")].toString(),
                iso(data, a.inizio.size() == 2 ? a.inizio + QStringLiteral(":00") : a.inizio));
            QCOMPARE(e[QStringLiteral("end")].toString(),
                a.fine.isEmpty() ? QString() : iso(data, a.fine));
            // iCalendar programs show SUMMARY as a one-line title, so it carries the first line of
            // the text and DESCRIPTION the whole of it. The second appointment, with two lines, is
            // the one that tells them apart.
            QCOMPARE(e[QStringLiteral("summary")].toString(), a.descrizione.section(u'\n', 0, 0));
            QCOMPARE(e[QStringLiteral("description")].toString(), a.descrizione);
            // The notice is stored in days and the trigger is read in seconds, negative because it
            // lies before the start: 30 days give -2592000.
            QCOMPARE(e[QStringLiteral("trigger")].toDouble(), -86400.0 * a.anticipo);
            // The stored UNTIL=20991231 comes out as the last second of that day, so that an
            // occurrence at 09:30 on 31 December 2099 still belongs to the series. The other
            // appointments must have no rule at all.
            QCOMPARE(e[QStringLiteral("rrule")].toString(),
                i == 0 ? QStringLiteral("FREQ=MONTHLY;UNTIL=20991231T235959;INTERVAL=2")
                       : QString());
            uid.append(e[QStringLiteral("uid")].toString());
        }
        // With duplicates removed the list must keep its length, that is, no two events share a
        // UID; a calendar would otherwise take the second for a new version of the first.
        uid.removeDuplicates();
        QCOMPARE(uid.size(), appuntamenti.size());
    }

    // calcurse imports the export, and its own export comes back as the same appointments.
    void calcurseTakesTheExportAndGivesItBack()
    {
        CartellaProgramma cartella;
        cartella.crea();
        cartella.aggiungi(appuntamenti);
        const QString file = cartella.percorso() + QStringLiteral("/calendario.ics");
        QCOMPARE(vildaroDb({ QStringLiteral("export"), cartella.percorso(), file }).codice, 0);

        // calcurse keeps its data in the directory given with -D. A temporary one keeps the test
        // away from the calendar of whoever runs it and makes sure that the export holds nothing
        // but what was just imported.
        QTemporaryDir calcurse;
        const Esito importato = esegui(QStringLiteral("calcurse"),
            { QStringLiteral("-D"), calcurse.path(), QStringLiteral("-i"), file });
        QVERIFY2(importato.codice == 0, qPrintable(importato.errori));
        QVERIFY2(importato.uscita.contains("0 skipped"), importato.uscita.constData());
        const Esito esportato = esegui(QStringLiteral("calcurse"),
            { QStringLiteral("-D"), calcurse.path(), QStringLiteral("-xical") });
        QCOMPARE(esportato.codice, 0);
        // Shows that the text was written by calcurse itself, so the second half of the round trip
        // really starts from another program's file.
        QVERIFY(esportato.uscita.contains("PRODID:-//calcurse"));
        const QString suo = cartella.percorso() + QStringLiteral("/da-calcurse.ics");
        QFile f(suo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(esportato.uscita);
        f.close();

        CartellaProgramma ritorno;
        ritorno.crea();
        const Esito indietro = vildaroDb({ QStringLiteral("import"), ritorno.percorso(), suo });
        QVERIFY2(indietro.codice == 0, qPrintable(indietro.errori));
        QVERIFY2(indietro.uscita.contains("Aggiunti: 4"), indietro.uscita.constData());
        // The original rows are the expectation, apart from the one with the bare hour: a time in
        // iCalendar has minutes, so "18" cannot come back as it was typed.
        QList<Riga> attese = righe(cartella);
        for (Riga& r : attese) {
            // The window's "18" is the time 18:00 wherever it goes.
            if (r.inizio.size() == 2)
                r.inizio += QStringLiteral(":00");
        }
        QCOMPARE(righe(ritorno), attese);
    }

    // Repeating appointments go through calcurse and through khal and come back with their
    // rules; each of the two reads the rule, as its own listing of a later occurrence shows
    // (khal lists the occurrences of the next few years only: the days are near).
    void repeatingAppointmentsComeBackFromCalcurseAndKhal_data()
    {
        QTest::addColumn<QString>("programma");
        QTest::newRow("calcurse") << "calcurse";
        QTest::newRow("khal") << "khal";
    }

    void repeatingAppointmentsComeBackFromCalcurseAndKhal()
    {
        QFETCH(QString, programma);
        CartellaProgramma cartella;
        cartella.crea();
        // One row for each shape: a yearly all-day one, a timed one every two months with an end
        // date, a weekly one without an end, and one that does not repeat and must come back with
        // no rule. The four dates differ, which gives the final comparison by date a definite
        // order.
        cartella.eseguiSql(
            "INSERT INTO Impegni (Data, OraInizio, OraFine, Descrizione, Anticipo, Ripetizione) "
            "VALUES ('2030-06-10', NULL, NULL, 'Compleanno', 5, 'FREQ=YEARLY'), "
            "('2030-05-15', '09:30', '10:00', 'Bolletta', 3, "
            "'FREQ=MONTHLY;INTERVAL=2;UNTIL=20311231'), "
            "('2030-04-20', '18:00', '19:00', 'Palestra', 1, 'FREQ=WEEKLY'), "
            "('2030-04-21', NULL, NULL, 'Una volta', 1, NULL);");
        const QString file = cartella.percorso() + QStringLiteral("/calendario.ics");
        QCOMPARE(vildaroDb({ QStringLiteral("export"), cartella.percorso(), file }).codice, 0);

        QTemporaryDir altro;
        QByteArray suo;
        QByteArray elenco;
        if (programma == u"calcurse") {
            const Esito importato = esegui(
                programma, { QStringLiteral("-D"), altro.path(), QStringLiteral("-i"), file });
            QVERIFY2(importato.codice == 0, qPrintable(importato.errori));
            // calcurse reads this date as month/day/year, so it is 10 June 2031, the same day that
            // khal is asked for below. It is the birthday's second occurrence, and the other three
            // rows do not fall on it: the name can be listed only if the yearly rule was
            // understood.
            elenco = esegui(programma,
                { QStringLiteral("-D"), altro.path(), QStringLiteral("-Q"),
                    QStringLiteral("--from"), QStringLiteral("06/10/2031"),
                    QStringLiteral("--days"), QStringLiteral("1") })
                         .uscita;
            const Esito esportato = esegui(
                programma, { QStringLiteral("-D"), altro.path(), QStringLiteral("-xical") });
            QCOMPARE(esportato.codice, 0);
            suo = esportato.uscita;
        } else {
            const QString config = altro.filePath(QStringLiteral("config"));
            // The calendar directory has to be there before khal runs, since the configuration
            // names it as the path of the calendar "prova".
            QVERIFY(QDir(altro.path()).mkdir(QStringLiteral("cal")));
            QFile c(config);
            QVERIFY(c.open(QIODevice::WriteOnly));
            // The calendar and khal's cache both lie in the temporary directory, so the user's own
            // stay out of it. QString::arg replaces only a percent sign followed by a digit, so %1
            // becomes the path while %H, %M, %Y and %d reach khal unchanged. The date formats are
            // fixed here so that the day given to "list" is read the same under any locale.
            c.write(QStringLiteral("[calendars]\n[[prova]]\npath = %1/cal\ntype = calendar\n"
                                   "[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
                                   "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                                   "longdatetimeformat = %Y-%m-%d %H:%M\n"
                                   "default_timezone = Europe/Rome\nlocal_timezone = Europe/Rome\n"
                                   "[sqlite]\npath = %1/khal.db\n")
                        .arg(altro.path())
                        .toUtf8());
            c.close();
            // --batch keeps khal from asking about each event, which it could not do here, with
            // the null device as its input.
            const Esito importato = esegui(programma,
                { QStringLiteral("-c"), config, QStringLiteral("import"), QStringLiteral("--batch"),
                    QStringLiteral("-a"), QStringLiteral("prova"), file });
            QVERIFY2(importato.codice == 0, qPrintable(importato.errori));
            const Esito elencato = esegui(programma,
                { QStringLiteral("-c"), config, QStringLiteral("list"),
                    QStringLiteral("2031-06-10"), QStringLiteral("1d") });
            QVERIFY2(elencato.codice == 0, qPrintable(elencato.errori));
            elenco = elencato.uscita;
            // khal keeps each event in a file of its own.
            const QStringList voci = QDir(altro.filePath(QStringLiteral("cal")))
                                         .entryList({ QStringLiteral("*.ics") }, QDir::Files);
            QCOMPARE(voci.size(), 4);
            // The files are complete calendars, so the text joined here holds four VCALENDAR
            // objects one after another. The import has to read past the end of the first to reach
            // the count of 4 checked below.
            for (const QString& voce : voci)
                suo += contenuto(altro.filePath(QStringLiteral("cal/") + voce));
        }
        QVERIFY2(elenco.contains("Compleanno"), elenco.constData());
        const QString ritornato = cartella.percorso() + QStringLiteral("/ritorno.ics");
        QFile f(ritornato);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(suo);
        f.close();

        CartellaProgramma ritorno;
        ritorno.crea();
        const Esito indietro
            = vildaroDb({ QStringLiteral("import"), ritorno.percorso(), ritornato });
        QVERIFY2(indietro.codice == 0, qPrintable(indietro.errori));
        QVERIFY2(indietro.uscita.contains("Aggiunti: 4"), indietro.uscita.constData());
        // quote() prints NULL and an empty text differently, so an all-day appointment that came
        // back with an empty time would be noticed. The notice is not selected and so is not
        // compared here.
        const QByteArray regole = "SELECT Data, quote(OraInizio), quote(OraFine), Descrizione, "
                                  "quote(Ripetizione) FROM Impegni ORDER BY Data;\n";
        QCOMPARE(sqlcipher(ritorno.database(), CartellaProgramma::password(), regole),
            sqlcipher(cartella.database(), CartellaProgramma::password(), regole));
    }

    void dryRunSaysWhatItWouldAddAndWritesNothing()
    {
        CartellaProgramma origine;
        origine.crea();
        origine.aggiungi(appuntamenti);
        const QString file = origine.percorso() + QStringLiteral("/calendario.ics");
        QCOMPARE(vildaroDb({ QStringLiteral("export"), origine.percorso(), file }).codice, 0);
        CartellaProgramma cartella;
        cartella.crea();
        // Taken after the folder is set up and before the dry run, so that the later comparison
        // sees nothing but what the dry run did.
        const QByteArray prima = contenutoConRegistro(cartella.database());
        const Esito prova = vildaroDb(
            { QStringLiteral("import"), cartella.percorso(), file, QStringLiteral("--dry-run") });
        QCOMPARE(prova.codice, 0);
        QVERIFY2(prova.uscita.contains("Da aggiungere: 4"), prova.uscita.constData());
        QVERIFY(prova.uscita.contains("Dentista"));
        QCOMPARE(contenutoConRegistro(cartella.database()), prima);
        const Esito vero = vildaroDb({ QStringLiteral("import"), cartella.percorso(), file });
        QVERIFY2(vero.uscita.contains("Aggiunti: 4"), vero.uscita.constData());
        const Esito ancora = vildaroDb({ QStringLiteral("import"), cartella.percorso(), file });
        // The second real import of the same file finds its four events in the table, so repeating
        // an import does no harm. The two lines are checked as one text because they have to
        // follow each other in the summary.
        QVERIFY2(ancora.uscita.contains("Aggiunti: 0\nSaltati perché già presenti: 4"),
            ancora.uscita.constData());
        QCOMPARE(righe(cartella).size(), 4);
    }

    // Each kind of event in one file, as the tool says it: what is added, what is there already,
    // a recurring one with the day it was taken at, what is refused and why, what was left out
    // of an event that came in. The recurring event starts after any test day, so its next
    // occurrence is its start whatever today is.
    void summarySaysWhatBecameOfEachEvent()
    {
        CartellaProgramma cartella;
        cartella.crea();
        cartella.eseguiSql("INSERT INTO Impegni (Data, OraInizio, Descrizione, Anticipo) "
                           "VALUES ('2090-03-01', '09:00', 'Già qui', 2);");
        // The numbers beside the BEGIN lines are line numbers in the calendar, which the messages
        // below repeat; a line added to one event moves those after it. The first event has two
        // alarms: "domani" cannot be read and gives the warning, while 259200 seconds are 3 times
        // 86400 and give the notice of 3 days.
        const QByteArray ics = "BEGIN:VCALENDAR\r\n" // 1
                               "VERSION:2.0\r\n"
                               "PRODID:-//prova//IT\r\n"
                               "BEGIN:VEVENT\r\n" // 4
                               "UID:1\r\nDTSTAMP:20270101T000000Z\r\n"
                               "DTSTART;VALUE=DATE:20900101\r\nSUMMARY:Nuovo\r\n"
                               "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:a\r\n"
                               "TRIGGER:domani\r\nEND:VALARM\r\n"
                               "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:a\r\n"
                               "TRIGGER:-P259200S\r\nEND:VALARM\r\n"
                               "END:VEVENT\r\n"
                               "BEGIN:VEVENT\r\n" // 20
                               "UID:2\r\nDTSTAMP:20270101T000000Z\r\n"
                               "DTSTART:20900301T090000\r\nSUMMARY:Già qui\r\n"
                               "END:VEVENT\r\n"
                               "BEGIN:VEVENT\r\n" // 26
                               "UID:3\r\nDTSTAMP:20270101T000000Z\r\n"
                               "DTSTART;VALUE=DATE:20900601\r\nRRULE:FREQ=YEARLY\r\n"
                               "SUMMARY:Compleanno\r\n"
                               "END:VEVENT\r\n"
                               "BEGIN:VTODO\r\n" // 33
                               "UID:4\r\nDTSTAMP:20270101T000000Z\r\nSUMMARY:Compito\r\n"
                               "END:VTODO\r\n"
                               "BEGIN:VEVENT\r\n" // 38
                               "UID:5\r\nDTSTAMP:20270101T000000Z\r\n"
                               "DTSTART;TZID=Marte/Olympus:20900101T090000\r\nSUMMARY:Su Marte\r\n"
                               "END:VEVENT\r\n"
                               "BEGIN:VEVENT\r\n" // 44
                               "UID:6\r\nDTSTAMP:20270101T000000Z\r\nSTATUS:CANCELLED\r\n"
                               "DTSTART;VALUE=DATE:20900102\r\nSUMMARY:Non più\r\n"
                               "END:VEVENT\r\n"
                               "END:VCALENDAR\r\n";
        const QString file = cartella.percorso() + QStringLiteral("/misto.ics");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ics);
        f.close();

        // The expected text breaks off after "per l'anticipo: ", before the reason that the tool
        // adds, so it is compared as a beginning or a part and not as the whole output.
        const QString riepilogo = QStringLiteral(
            "Aggiunti: 2\n"
            "  01/01/2090 «Nuovo» (anticipo 3 giorni)\n"
            "  01/06/2090 «Compleanno» (anticipo 1 giorno)\n"
            "Saltati perché già presenti: 1\n"
            "  01/03/2090 09:00 «Già qui» (anticipo 1 giorno)\n"
            "Ricorrenti, presi alla prossima occorrenza: 1\n"
            "  L'evento alla riga 26 («Compleanno»): ricorrente (Ogni anno), tenuto con la sua "
            "ripetizione dalla prossima occorrenza da oggi, 01/06/2090\n"
            "Annullati, non aggiunti: 1\n"
            "  L'evento alla riga 44 («Non più»): è annullato (STATUS:CANCELLED).\n"
            "Rifiutati: 2\n"
            "  L'attività (VTODO) alla riga 33 («Compito»): non è un evento.\n"
            "  L'evento alla riga 38 («Su Marte»): il fuso orario «Marte/Olympus» non è nel file "
            "né nel sistema.\n"
            "Avvisi: 1\n"
            "  L'evento alla riga 4 («Nuovo»): un promemoria (VALARM) non si legge e non conta "
            "per l'anticipo: ");
        const Esito prova = vildaroDb(
            { QStringLiteral("import"), cartella.percorso(), file, QStringLiteral("--dry-run") });
        QCOMPARE(prova.codice, 0);
        const QString detto = QString::fromUtf8(prova.uscita);
        QVERIFY2(detto.startsWith(QStringLiteral("Prova (--dry-run): il database non è stato "
                                                 "cambiato.\nDa aggiungere: 2\n")),
            qPrintable(detto));
        // The dry run says "Da aggiungere" where the import says "Aggiunti", so the first line of
        // the expected text is cut off here. From the second line on the two summaries have to
        // agree word for word.
        QVERIFY2(detto.contains(riepilogo.mid(riepilogo.indexOf(u'\n') + 1)), qPrintable(detto));

        const Esito vero = vildaroDb({ QStringLiteral("import"), cartella.percorso(), file });
        QCOMPARE(vero.codice, 0);
        QVERIFY2(QString::fromUtf8(vero.uscita).startsWith(riepilogo), vero.uscita.constData());
        // Two of the six components became rows; the third row is the one inserted at the start,
        // and it is there once. The refused, cancelled and already present ones left nothing
        // behind.
        QCOMPARE(righe(cartella),
            (QList<Riga> { { QDate(2090, 1, 1), {}, {}, QStringLiteral("Nuovo") },
                { QDate(2090, 3, 1), QStringLiteral("09:00"), {}, QStringLiteral("Già qui") },
                { QDate(2090, 6, 1), {}, {}, QStringLiteral("Compleanno") } }));
        const QString ripetizioni = sqlcipher(cartella.database(), CartellaProgramma::password(),
            "SELECT Descrizione, quote(Ripetizione) FROM Impegni ORDER BY Descrizione;\n");
        QCOMPARE(
            ripetizioni, QStringLiteral("Compleanno|'FREQ=YEARLY'\nGià qui|NULL\nNuovo|NULL\n"));
    }

    // A file that cannot be read whole: a message that names its line or event, status 1, and
    // the database and its folder as they were.
    void badInputLeavesTheDatabaseUntouched_data()
    {
        QTest::addColumn<QByteArray>("dati");
        QTest::addColumn<QString>("messaggio");
        // A sound event that stands before the bad part in the cases built with cal and ev. If the
        // import wrote events as it read them, this one would be in the database by the time the
        // error is met, and the comparison would show it.
        const QByteArray buono = "BEGIN:VEVENT\r\nUID:1\r\nDTSTAMP:20270101T000000Z\r\n"
                                 "DTSTART;VALUE=DATE:20900101\r\nSUMMARY:Buono\r\nEND:VEVENT\r\n";
        const auto cal = [&](const QByteArray& resto) {
            return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//p//IT\r\n" + buono + resto
                + "END:VCALENDAR\r\n";
        };
        const auto ev = [&](const QByteArray& righe) {
            return cal("BEGIN:VEVENT\r\nUID:2\r\nDTSTAMP:20270101T000000Z\r\n" + righe
                + "SUMMARY:Cattivo\r\nEND:VEVENT\r\n");
        };
        // clang-format off
        QTest::newRow("not iCalendar")       << QByteArray("Lista della spesa\npane\n") << "Non è un file iCalendar: la riga 1";
        QTest::newRow("empty")               << QByteArray() << "vuoto";
        QTest::newRow("truncated")           << cal("").left(cal("").size() - 30) << "troncato: finisce dentro il componente VEVENT aperto alla riga 4";
        QTest::newRow("cut inside a line")   << cal("").left(cal("").size() - 24) << "troncato: finisce a metà della riga 9 («END»)";
        QTest::newRow("line without colon")  << ev("questa riga non vale\r\n") << "Riga 13: non è una riga iCalendar";
        QTest::newRow("END of another")      << cal("BEGIN:VEVENT\r\nEND:VTODO\r\n") << "Riga 11: END:VTODO chiude il componente VEVENT aperto alla riga 10";
        QTest::newRow("text after the end")  << cal("") + "altro\r\n" << "Riga 11: testo dopo la fine del calendario";
        QTest::newRow("Latin-1")             << ev("DTSTART;VALUE=DATE:20900102\r\nDESCRIPTION:perch\xE8\r\n") << "Riga 14: non è testo UTF-8";
        // The length is given because the text contains NUL bytes, at which the constructor for
        // plain C strings would stop: 2 bytes of mark and 10 of text. The literal is in two parts
        // because the "B" would otherwise be taken as a further digit of the hexadecimal escape.
        QTest::newRow("UTF-16")              << QByteArray("\xFF\xFE" "B\0E\0G\0I\0N\0", 12) << "UTF-16";
        QTest::newRow("UTF-16 without BOM")  << QByteArray("B\0E\0G\0I\0N\0:\0", 12) << "UTF-16";
        QTest::newRow("UTF-16 big-endian")   << QByteArray("\0B\0E\0G\0I\0N\0:", 12) << "UTF-16";
        QTest::newRow("NUL byte")            << ev(QByteArray("DESCRIPTION:a\0b\r\n", 17)) << "Riga 13: contiene un byte NUL";
        QTest::newRow("no DTSTART")          << ev("") << "L'evento alla riga 10 («Cattivo») non ha DTSTART";
        QTest::newRow("year 0")              << ev("DTSTART;VALUE=DATE:00000101\r\n") << "L'evento alla riga 10 («Cattivo»): DTSTART 0000-01-01 è fuori dagli anni";
        // The test command runs in UTC: Los Angeles' last hour of 9999 is here in the year 10000.
        QTest::newRow("past 9999 here")      << ev("DTSTART;TZID=America/Los_Angeles:99991231T230000\r\n") << "L'evento alla riga 10 («Cattivo»): DTSTART 9999-12-31 è fuori dagli anni";
        QTest::newRow("30 February")         << ev("DTSTART;VALUE=DATE:20900230\r\n") << "non è un giorno del calendario";
        QTest::newRow("garbled date")        << ev("DTSTART:domani alle nove\r\n") << "L'evento alla riga 10 («Cattivo») non si legge";
        // "grande" is not the content of a file but a sign to the test, which then makes a file of
        // that size itself; the data table need not hold 100 MB.
        QTest::newRow("100 MB")              << QByteArray("grande") << "il file è di 100.0 MB, più dei 20.0 MB";
        // clang-format on
    }
    void badInputLeavesTheDatabaseUntouched()
    {
        QFETCH(QByteArray, dati);
        QFETCH(QString, messaggio);
        CartellaProgramma cartella;
        cartella.crea();
        cartella.aggiungi(appuntamenti);
        const QString file = cartella.percorso() + QStringLiteral("/cattivo.ics");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // resize sets the length without writing any content, which is quick and on many file
        // systems takes up hardly any disk space. 100 * 1024 * 1024 bytes are what the tool's
        // message calls 100.0 MB.
        if (dati == "grande")
            QVERIFY(f.resize(100 * 1024 * 1024));
        else
            f.write(dati);
        f.close();
        const QByteArray prima = contenutoConRegistro(cartella.database());
        // Listed after the bad file is in place, so that it stands in both lists. The second
        // listing then shows whether a refused import left a temporary or backup file in the
        // folder.
        const QStringList voci = elenco(cartella.percorso());
        // The real import and the dry run have to refuse the file in the same way, so that a dry
        // run can be relied on to tell beforehand whether a file is readable.
        for (const QStringList& opzione :
            { QStringList(), QStringList { QStringLiteral("--dry-run") } }) {
            const Esito e = vildaroDb(
                QStringList { QStringLiteral("import"), cartella.percorso(), file } + opzione);
            QCOMPARE(e.codice, 1);
            QVERIFY2(e.errori.contains(messaggio), qPrintable(e.errori));
            QVERIFY2(e.errori.contains(QStringLiteral("il database non è stato cambiato")),
                qPrintable(e.errori));
            QVERIFY(e.uscita.isEmpty());
        }
        QCOMPARE(contenutoConRegistro(cartella.database()), prima);
        QCOMPARE(elenco(cartella.percorso()), voci);
    }

    // Calendars written as the big web, desktop and phone calendars write them, each tried with
    // --dry-run and then imported, and read back with the sqlcipher shell: the rows each gives
    // (day, times, text with "\n" for a line break, notice), and what the summary says of what
    // was not added. Every day lies far from any day the test runs on; Rome's zone, as the user's.
    void calendarsOfOtherProgramsComeInAsTheirUsersExpect_data()
    {
        // "attese" holds the rows in the form of righeDalloShell, and its length is also the
        // number that the summary has to name as added. "detti" holds phrases that must appear in
        // the summary of both the dry run and the import. An event without an alarm, or with one
        // less than a day ahead, is expected with a notice of 1.
        QTest::addColumn<QByteArray>("ics");
        QTest::addColumn<QStringList>("attese");
        QTest::addColumn<QStringList>("detti");
        // clang-format off
        QTest::newRow("Google, empty description and place")
            << google(eventoGoogle("a", "DTSTART:20900612T070000Z\nDTEND:20900612T080000Z\nDESCRIPTION:\nLOCATION:\n"
                                        "STATUS:CONFIRMED\nSUMMARY:Riunione di reparto\n"
                                        "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:This is an event reminder\nTRIGGER:-P0DT0H30M0S\nEND:VALARM\n"))
            << QStringList { "2090-06-12|09:00|10:00|Riunione di reparto|1" }
            << QStringList { "Rifiutati: 0" };
        // The series starts on Thursday 5 January 2090. That day is taken out by EXDATE, and the
        // next, the 12th, is moved by the second component to the 13th at 15:00, so the first
        // occurrence left is the moved one, with its own title and place.
        QTest::newRow("Google, a series with a day left out and one moved")
            << google(eventoGoogle("s", "DTSTART;TZID=Europe/Rome:20900105T100000\nDTEND;TZID=Europe/Rome:20900105T110000\n"
                                        "RRULE:FREQ=WEEKLY;BYDAY=TH\nEXDATE;TZID=Europe/Rome:20900105T100000\n"
                                        "DESCRIPTION:\nLOCATION:Sala 3\nSTATUS:CONFIRMED\nSUMMARY:Corso\n")
                      + eventoGoogle("s", "DTSTART;TZID=Europe/Rome:20900113T150000\nDTEND;TZID=Europe/Rome:20900113T160000\n"
                                          "RECURRENCE-ID;TZID=Europe/Rome:20900112T100000\n"
                                          "DESCRIPTION:\nLOCATION:Sala 5\nSTATUS:CONFIRMED\nSUMMARY:Corso (spostato)\n"))
            << QStringList { "2090-01-13|15:00|16:00|Corso (spostato)\\nLuogo: Sala 5|1" }
            << QStringList { "ricorrente, preso alla prossima occorrenza da oggi, 13/01/2090 (spostata dal 12/01/2090)" };
        // The DTEND of an all-day event is the first day after it, so an end on the 13th reads
        // "fino al 12/02". The blank lines at the end of the description are dropped before the
        // place is added on a line of its own.
        QTest::newRow("Google, days with a place and blank lines")
            << google(eventoGoogle("f", "DTSTART;VALUE=DATE:20900210\nDTEND;VALUE=DATE:20900213\n"
                                        "DESCRIPTION:Padiglione 4\\n\\n\nLOCATION:Fiera di Milano\nSTATUS:CONFIRMED\nSUMMARY:Fiera\n"))
            << QStringList { "2090-02-10|||Fiera (fino al 12/02)\\nPadiglione 4\\nLuogo: Fiera di Milano|1" }
            << QStringList { "10/02/2090 «Fiera (fino al 12/02)» (anticipo 1 giorno)" };
        // DTEND is the day after DTSTART, which makes a single day, so the text gets no "fino al".
        QTest::newRow("Google, a birthday every year")
            << google(eventoGoogle("b", "DTSTART;VALUE=DATE:20900815\nDTEND;VALUE=DATE:20900816\nRRULE:FREQ=YEARLY\n"
                                        "DESCRIPTION:\nLOCATION:\nSTATUS:CONFIRMED\nSUMMARY:Compleanno di Anna\n"))
            << QStringList { "2090-08-15|||Compleanno di Anna|1" }
            << QStringList { "Ricorrenti, presi alla prossima occorrenza: 1" };
        // Neither event may become a row, and each for its own reason: one lies in 2001 and is
        // counted with the hint at --passati, the other lies ahead but is cancelled and is named.
        QTest::newRow("Google, a past event and a cancelled one")
            << google(eventoGoogle("p", "DTSTART:20010301T090000Z\nDTEND:20010301T100000Z\nDESCRIPTION:\nLOCATION:\nSTATUS:CONFIRMED\nSUMMARY:Vecchio\n")
                      + eventoGoogle("c", "DTSTART:20900301T090000Z\nDTEND:20900301T100000Z\nDESCRIPTION:\nLOCATION:\nSTATUS:CANCELLED\nSUMMARY:Saltato\n"))
            << QStringList()
            << QStringList { ": 1 (con --passati si aggiungono anche questi)", "(«Saltato»): è annullato (STATUS:CANCELLED)." };
        // The times must come through as 09:00 and 10:30 under a zone name that only the file
        // explains. The description is a single line break and so adds no line to the text; the
        // reminder of 15 minutes becomes the smallest notice, 1.
        QTest::newRow("Outlook, its zone, a place and a reminder")
            << outlook(eventoOutlook("1", "DESCRIPTION:\\n\nDTEND;TZID=\"W. Europe Standard Time\":20900612T103000\n"
                                          "DTSTART;TZID=\"W. Europe Standard Time\":20900612T090000\n"
                                          "LOCATION:Sala Riunioni 2\nSUMMARY;LANGUAGE=it-IT:Revisione\n"
                                          "BEGIN:VALARM\nTRIGGER:-PT15M\nACTION:DISPLAY\nDESCRIPTION:Reminder\nEND:VALARM\n"))
            << QStringList { "2090-06-12|09:00|10:30|Revisione\\nLuogo: Sala Riunioni 2|1" }
            << QStringList { "Rifiutati: 0" };
        // An all-day event counts from midnight, so 18 hours before 1 July fall on 30 June: a
        // notice of one day.
        QTest::newRow("Outlook, all day, reminded the evening before")
            << outlook(eventoOutlook("2", "DESCRIPTION:Portare la torta\\n\nDTEND;VALUE=DATE:20900702\nDTSTART;VALUE=DATE:20900701\n"
                                          "LOCATION:\nSUMMARY;LANGUAGE=it-IT:Festa in ufficio\nX-MICROSOFT-CDO-ALLDAYEVENT:TRUE\n"
                                          "BEGIN:VALARM\nTRIGGER:-PT18H\nACTION:DISPLAY\nDESCRIPTION:Reminder\nEND:VALARM\n"))
            << QStringList { "2090-07-01|||Festa in ufficio\\nPortare la torta|1" }
            << QStringList();
        // On 26 March 2090 the clocks in this zone go from 02:00 to 03:00, so 02:30 does not
        // exist. Read with the offset before the change, +01:00, it is 01:30 UTC, which is 03:30
        // in summer time. The end at 04:00 is past the gap and stays.
        QTest::newRow("Outlook, the night the clocks go forward")
            << outlook(eventoOutlook("3", "DTEND;TZID=\"W. Europe Standard Time\":20900326T040000\n"
                                          "DTSTART;TZID=\"W. Europe Standard Time\":20900326T023000\nSUMMARY:Backup\n"))
            << QStringList { "2090-03-26|03:30|04:00|Backup|1" }
            << QStringList();
        QTest::newRow("Apple, an alarm that does nothing and one two days before")
            << apple(eventoApple("1", "DTSTART;TZID=Europe/Rome:20900920T180000\nDTEND;TZID=Europe/Rome:20900920T190000\n"
                                      "SUMMARY:Palestra\nLAST-MODIFIED:20270102T090000Z\n"
                                      "BEGIN:VALARM\nX-WR-ALARMUID:A2\nUID:A2\nTRIGGER:-P2D\nACTION:DISPLAY\nDESCRIPTION:Promemoria\nEND:VALARM\n"))
            << QStringList { "2090-09-20|18:00|19:00|Palestra|2" }
            << QStringList();
        // The alarm is an instant, 9 June at 18:00 UTC, and not a distance from the start. The
        // event is on 12 June, so the notice becomes 3 days. The place also carries an escaped
        // line break and an escaped comma, which have to come out as plain characters.
        QTest::newRow("Apple, an alarm at a set time")
            << apple(eventoApple("2", "DTSTART;TZID=Europe/Rome:20900612T090000\nDTEND;TZID=Europe/Rome:20900612T093000\n"
                                      "SUMMARY:Dentista\nLOCATION:Studio Bianchi\\nVia Verdi 3\\, Torino\n"
                                      "BEGIN:VALARM\nTRIGGER;VALUE=DATE-TIME:20900609T180000Z\nACTION:DISPLAY\nDESCRIPTION:Promemoria\nEND:VALARM\n"))
            << QStringList { "2090-06-12|09:00|09:30|Dentista\\nLuogo: Studio Bianchi\\nVia Verdi 3, Torino|3" }
            << QStringList();
        // The end time of a row belongs to the day it starts on, so an end two days later does not
        // fit there: the column stays empty, and the text says the day and hour instead.
        QTest::newRow("Apple, days with times")
            << apple(eventoApple("3", "DTSTART;TZID=Europe/Rome:20900910T090000\nDTEND;TZID=Europe/Rome:20900912T180000\n"
                                      "SUMMARY:Congresso\nDESCRIPTION:Iscrizione pagata\n"))
            << QStringList { "2090-09-10|09:00||Congresso (fino al 12/09 alle 18:00)\\nIscrizione pagata|1" }
            << QStringList();
        QTest::newRow("Thunderbird, a task and an event")
            << thunderbird(componenteThunderbird("VTODO", "t", "SUMMARY:Rivedere il bilancio\nDUE;VALUE=DATE:20900301\nSTATUS:NEEDS-ACTION\n")
                           + componenteThunderbird("VEVENT", "e", "SUMMARY:Cena\nDTSTART;TZID=Europe/Rome:20900301T200000\n"
                                                                  "DTEND;TZID=Europe/Rome:20900301T230000\nTRANSP:OPAQUE\n"
                                                                  "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER;VALUE=DURATION:-P3D\n"
                                                                  "DESCRIPTION:Default Mozilla Description\nEND:VALARM\n"))
            << QStringList { "2090-03-01|20:00|23:00|Cena|3" }
            << QStringList { "L'attività (VTODO) alla riga 22 («Rivedere il bilancio»): non è un evento." };
        // The second component has the same UID, and its RECURRENCE-ID names 5 January, so it
        // cancels that occurrence only. The series goes on, and the next one, 5 February, is
        // taken.
        QTest::newRow("Thunderbird, a monthly series with a cancelled occurrence")
            << thunderbird(componenteThunderbird("VEVENT", "m", "SUMMARY:Condominio\nRRULE:FREQ=MONTHLY;BYMONTHDAY=5\n"
                                                                "DTSTART;TZID=Europe/Rome:20900105T200000\nDTEND;TZID=Europe/Rome:20900105T213000\n")
                           + componenteThunderbird("VEVENT", "m", "SUMMARY:Condominio\nSTATUS:CANCELLED\n"
                                                                  "RECURRENCE-ID;TZID=Europe/Rome:20900105T200000\n"
                                                                  "DTSTART;TZID=Europe/Rome:20900105T200000\nDTEND;TZID=Europe/Rome:20900105T213000\n"))
            << QStringList { "2090-02-05|20:00|21:30|Condominio|1" }
            << QStringList { "(«Condominio»): l'occorrenza del 05/01/2090 è annullata (STATUS:CANCELLED)." };
        // An hour back from 10:00 would put the end before the start. The appointment is kept with
        // its start and an empty end, and the summary says so.
        QTest::newRow("Thunderbird, a duration that goes back")
            << thunderbird(componenteThunderbird("VEVENT", "d", "SUMMARY:Storto\nDTSTART;TZID=Europe/Rome:20900402T100000\nDURATION:-PT1H\n"))
            << QStringList { "2090-04-02|10:00||Storto|1" }
            << QStringList { "(«Storto»): DURATION (-PT1H) è negativa: preso senza la fine." };
        // clang-format on
    }
    void calendarsOfOtherProgramsComeInAsTheirUsersExpect()
    {
        QFETCH(QByteArray, ics);
        QFETCH(QStringList, attese);
        QFETCH(QStringList, detti);
        CartellaProgramma cartella;
        cartella.crea();
        const QString file = cartella.percorso() + QStringLiteral("/esportato.ics");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ics);
        f.close();
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        // Times in UTC are turned into the local time of the process, so the zone has to be fixed:
        // 07:00Z in June is expected as 09:00. It is set for the child process only; the test
        // itself and the other tests keep theirs.
        ambiente.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Rome"));
        const auto importa = [&](const QStringList& opzioni) {
            return esegui(QStringLiteral(VILDARO_DB),
                QStringList { QStringLiteral("import"), cartella.percorso(), file } + opzioni,
                ambiente);
        };

        const QByteArray prima = contenutoConRegistro(cartella.database());
        const Esito prova = importa({ QStringLiteral("--dry-run") });
        QCOMPARE(prova.codice, 0);
        const QString dettoProva = QString::fromUtf8(prova.uscita);
        // The count comes from the expected rows, so a case that should add nothing requires a
        // count of 0 and needs no code of its own.
        QVERIFY2(dettoProva.contains(QStringLiteral("Da aggiungere: %1\n").arg(attese.size())),
            qPrintable(dettoProva));
        for (const QString& d : detti)
            QVERIFY2(dettoProva.contains(d), qPrintable(dettoProva));
        QCOMPARE(contenutoConRegistro(cartella.database()), prima);

        const Esito vero = importa({});
        QCOMPARE(vero.codice, 0);
        const QString detto = QString::fromUtf8(vero.uscita);
        QVERIFY2(
            detto.contains(QStringLiteral("Aggiunti: %1\n").arg(attese.size())), qPrintable(detto));
        for (const QString& d : detti)
            QVERIFY2(detto.contains(d), qPrintable(detto));
        // The rows are compared as a whole list: one row too many fails the test as much as a
        // wrong one.
        QCOMPARE(righeDalloShell(cartella), attese);

        // The same file again adds nothing.
        const Esito ancora = importa({});
        // Recognising what is there has to work on the text as it was stored, with its additions
        // such as "Luogo:" or "fino al", and for a series on the occurrence that was taken.
        QVERIFY2(ancora.uscita.contains("Aggiunti: 0\n"), ancora.uscita.constData());
        QCOMPARE(righeDalloShell(cartella), attese);
    }

    // Past events come in when asked for, in either order of the options.
    void pastEventsComeInWithPassati()
    {
        CartellaProgramma cartella;
        cartella.crea();
        const QString file = cartella.percorso() + QStringLiteral("/storia.ics");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Two events lie in the past and one ahead of any test day, which gives the counts below:
        // 1 to add and 2 left out without the option, 3 to add with it.
        f.write(google(eventoGoogle("p1", "DTSTART;VALUE=DATE:20010301\nSUMMARY:Primo\n")
            + eventoGoogle("p2", "DTSTART;VALUE=DATE:20020301\nSUMMARY:Secondo\n")
            + eventoGoogle("f", "DTSTART;VALUE=DATE:20900301\nSUMMARY:Futuro\n")));
        f.close();
        const Esito senza = vildaroDb(
            { QStringLiteral("import"), cartella.percorso(), file, QStringLiteral("--dry-run") });
        QVERIFY2(senza.uscita.contains("Da aggiungere: 1\n"), senza.uscita.constData());
        QVERIFY2(senza.uscita.contains(": 2 (con --passati"), senza.uscita.constData());
        const Esito prova = vildaroDb({ QStringLiteral("import"), cartella.percorso(), file,
            QStringLiteral("--passati"), QStringLiteral("--dry-run") });
        QVERIFY2(prova.uscita.contains("Da aggiungere: 3\n"), prova.uscita.constData());
        // The dry run with both options must not have written: the folder started empty and has to
        // be so still.
        QCOMPARE(cartella.righe(), 0);
        const Esito vero = vildaroDb(
            { QStringLiteral("import"), cartella.percorso(), file, QStringLiteral("--passati") });
        QCOMPARE(vero.codice, 0);
        QVERIFY2(vero.uscita.contains("Aggiunti: 3\n"), vero.uscita.constData());
        // With the option there are no events left out as past, so the summary must not mention
        // them at all.
        QVERIFY(!vero.uscita.contains("già passati"));
        QCOMPARE(cartella.righe(), 3);
    }

    void wrongWordsShowTheUsage_data()
    {
        // Each row is a complete command line, without the program's name. The words are wrong by
        // their number, by an unknown or repeated option, by an option standing before the file or
        // by an empty folder name.
        QTest::addColumn<QStringList>("parole");
        QTest::newRow("import without a file")
            << QStringList { QStringLiteral("import"), QStringLiteral(".") };
        QTest::newRow("unknown option") << QStringList { QStringLiteral("import"),
            QStringLiteral("."), QStringLiteral("a.ics"), QStringLiteral("--subito") };
        QTest::newRow("an option twice")
            << QStringList { QStringLiteral("import"), QStringLiteral("."), QStringLiteral("a.ics"),
                   QStringLiteral("--passati"), QStringLiteral("--passati") };
        QTest::newRow("an option before the file") << QStringList { QStringLiteral("import"),
            QStringLiteral("."), QStringLiteral("--passati"), QStringLiteral("a.ics") };
        QTest::newRow("export with too many") << QStringList { QStringLiteral("export"),
            QStringLiteral("."), QStringLiteral("a"), QStringLiteral("b") };
        QTest::newRow("empty folder") << QStringList { QStringLiteral("export"), QString() };
    }
    void wrongWordsShowTheUsage()
    {
        QFETCH(QStringList, parole);
        const Esito e = vildaroDb(parole);
        // Status 2 sets a wrongly written command apart from one that was understood and refused,
        // which ends with 1 in the other tests, so a script can tell the two.
        QCOMPARE(e.codice, 2);
        QVERIFY2(
            e.errori.contains(QStringLiteral("VildaroDb import CARTELLA FILE.ics [--dry-run]")),
            qPrintable(e.errori));
    }
};

// The guiless main makes a QCoreApplication, so the test runs without a display. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestComandiCalendario)
#include "tst_comandi_calendario.moc"
