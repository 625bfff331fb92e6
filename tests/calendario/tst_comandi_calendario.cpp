// VildaroDb export and import as a user runs them on a program folder: the files that other
// programs (calcurse, python3-icalendar) read and write, and every kind of bad file refused with
// the database left byte for byte as it was.

#include "common/avvisi_attesi.h"
#include "common/cartella_programma.h"
#include "common/file_di_prova.h"

#include "store/schema.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

struct Esito {
    int codice = -1;
    QByteArray uscita;
    QString errori;
};

Esito esegui(const QString& programma, const QStringList& argomenti)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(programma, argomenti);
    if (!p.waitForStarted() || !p.waitForFinished(120'000)
        || p.exitStatus() != QProcess::NormalExit)
        return {};
    return { p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError()) };
}

Esito vildaroDb(const QStringList& argomenti)
{
    return esegui(QStringLiteral(VILDARO_DB), argomenti);
}

struct Riga {
    QDate data;
    QString inizio, fine, descrizione;
    bool operator==(const Riga&) const = default;
};

QList<Riga> righe(const CartellaProgramma& c)
{
    Store::Recordset rs = c.apri().OpenRecordset(Store::Tabella::Impegni);
    QList<Riga> tutte;
    if (rs.RecordCount() == 0)
        return tutte;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        tutte.append(
            { rs.Value(Store::Campo::Data).toDate(), rs.Value(Store::Campo::OraInizio).toString(),
                rs.Value(Store::Campo::OraFine).toString(),
                rs.Value(Store::Campo::Descrizione).toString() });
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

QString iso(const QDate& d, const QString& ora = {})
{
    return ora.isEmpty() ? d.toString(Qt::ISODate)
                         : d.toString(Qt::ISODate) + u'T' + ora + QStringLiteral(":00");
}

} // namespace

class TestComandiCalendario : public QObject {
    Q_OBJECT

private slots:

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
        QCOMPARE(QFileInfo(file).permissions() & 0x0077, QFile::Permissions());
        const Esito suUscita = vildaroDb({ QStringLiteral("export"), cartella.percorso() });
        QCOMPARE(suUscita.codice, 0);
        const auto senzaStampi = [](QByteArray t) {
            return QString::fromUtf8(t).remove(QRegularExpression(QStringLiteral("DTSTAMP:\\S+")));
        };
        QCOMPARE(senzaStampi(suUscita.uscita), senzaStampi(contenuto(file)));
        QVERIFY(suUscita.uscita.startsWith("BEGIN:VCALENDAR\r\n"));
    }

    // A row that cannot go out whole is said on standard error, so that standard output stays
    // a calendar that another program reads as it is.
    void exportNotesGoToStandardErrorOnly()
    {
        CartellaProgramma cartella;
        cartella.crea();
        cartella.aggiungi(appuntamenti.mid(0, 1));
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
        QCOMPARE(e.uscita.count("BEGIN:VEVENT"), 1);
    }

    // A calendar that took an export recognises its events in the next one: an appointment
    // keeps its UID while others come and go and the program writes the file again; another
    // database's appointments, the same in every field, have UIDs of their own.
    void uidOfAnAppointmentOutlivesChangesToTheDatabase()
    {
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
        cartella.aggiungi(appuntamenti.mid(3, 1));
        cartella.eseguiSql("UPDATE Impegni SET Differenza = Differenza + 1; VACUUM;");
        cartella.aggiungi(appuntamenti.mid(0, 1));
        const QMap<QString, QString> dopo = uids(cartella);
        QCOMPARE(dopo.size(), 4);
        for (const QString& testo :
            { QStringLiteral("Festa 🎉 e ☕"), QStringLiteral("Tutto il giorno") })
            QCOMPARE(dopo[testo], prima[testo]);
        // The same text added again is another appointment.
        const QString dentista = QStringLiteral("Dentista: è già l'ora?");
        QVERIFY(dopo[dentista] != prima[dentista]);

        // A database that VildaroDb makes is another one, even with the same texts under keys
        // of the first. (A copy of the file is the same database: it keeps the UIDs.)
        QTemporaryDir altra;
        QCOMPARE(vildaroDb({ QStringLiteral("create"), altra.path() }).codice, 0);
        const QString file = cartella.percorso() + QStringLiteral("/calendario.ics");
        QCOMPARE(vildaroDb({ QStringLiteral("export"), cartella.percorso(), file }).codice, 0);
        QCOMPARE(vildaroDb({ QStringLiteral("import"), altra.path(), file }).codice, 0);
        const Esito suoi = vildaroDb({ QStringLiteral("export"), altra.path() });
        QCOMPARE(suoi.uscita.count("\r\nUID:"), 4);
        for (const QString& uid : dopo)
            QVERIFY2(!suoi.uscita.contains("UID:" + uid.toUtf8()), qPrintable(uid));
    }

    void exportNeverWritesOverTheDatabase()
    {
        CartellaProgramma cartella;
        cartella.crea();
        cartella.aggiungi(appuntamenti);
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

    // Another iCalendar library reads every event with its date, times, texts and alarm.
    void pythonIcalendarReadsTheExport()
    {
        CartellaProgramma cartella;
        cartella.crea();
        cartella.aggiungi(appuntamenti);
        const QString file = cartella.percorso() + QStringLiteral("/calendario.ics");
        QCOMPARE(vildaroDb({ QStringLiteral("export"), cartella.percorso(), file }).codice, 0);
        const Esito letto = esegui(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral(VILDARO_TEST_SOURCE_DIR "/tests/calendario/leggi_con_icalendar.py"),
                file });
        QVERIFY2(letto.codice == 0, qPrintable(letto.errori));
        const QList<QByteArray> eventi = letto.uscita.trimmed().split('\n');
        QCOMPARE(eventi.size(), appuntamenti.size());
        QStringList uid;
        for (qsizetype i = 0; i < eventi.size(); ++i) {
            const QJsonObject e = QJsonDocument::fromJson(eventi[i]).object();
            const Appuntamento& a = appuntamenti[i];
            const QDate data = cartella.oggi().addDays(a.giorni);
            QCOMPARE(e[QStringLiteral("start")].toString(),
                iso(data, a.inizio.size() == 2 ? a.inizio + QStringLiteral(":00") : a.inizio));
            QCOMPARE(e[QStringLiteral("end")].toString(),
                a.fine.isEmpty() ? QString() : iso(data, a.fine));
            QCOMPARE(e[QStringLiteral("summary")].toString(), a.descrizione.section(u'\n', 0, 0));
            QCOMPARE(e[QStringLiteral("description")].toString(), a.descrizione);
            QCOMPARE(e[QStringLiteral("trigger")].toDouble(), -86400.0 * a.anticipo);
            uid.append(e[QStringLiteral("uid")].toString());
        }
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

        QTemporaryDir calcurse;
        const Esito importato = esegui(QStringLiteral("calcurse"),
            { QStringLiteral("-D"), calcurse.path(), QStringLiteral("-i"), file });
        QVERIFY2(importato.codice == 0, qPrintable(importato.errori));
        QVERIFY2(importato.uscita.contains("0 skipped"), importato.uscita.constData());
        const Esito esportato = esegui(QStringLiteral("calcurse"),
            { QStringLiteral("-D"), calcurse.path(), QStringLiteral("-xical") });
        QCOMPARE(esportato.codice, 0);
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
        QList<Riga> attese = righe(cartella);
        for (Riga& r : attese) {
            // The window's "18" is the time 18:00 wherever it goes.
            if (r.inizio.size() == 2)
                r.inizio += QStringLiteral(":00");
        }
        QCOMPARE(righe(ritorno), attese);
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

        const QString riepilogo = QStringLiteral(
            "Aggiunti: 2\n"
            "  01/01/2090 «Nuovo» (anticipo 3 giorni)\n"
            "  01/06/2090 «Compleanno» (anticipo 1 giorno)\n"
            "Saltati perché già presenti: 1\n"
            "  01/03/2090 09:00 «Già qui» (anticipo 1 giorno)\n"
            "Ricorrenti, presi alla prossima occorrenza: 1\n"
            "  L'evento alla riga 26 («Compleanno»): ricorrente, preso alla prossima occorrenza "
            "da oggi, 01/06/2090\n"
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
        QVERIFY2(detto.contains(riepilogo.mid(riepilogo.indexOf(u'\n') + 1)), qPrintable(detto));

        const Esito vero = vildaroDb({ QStringLiteral("import"), cartella.percorso(), file });
        QCOMPARE(vero.codice, 0);
        QVERIFY2(QString::fromUtf8(vero.uscita).startsWith(riepilogo), vero.uscita.constData());
        QCOMPARE(righe(cartella),
            (QList<Riga> { { QDate(2090, 1, 1), {}, {}, QStringLiteral("Nuovo") },
                { QDate(2090, 3, 1), QStringLiteral("09:00"), {}, QStringLiteral("Già qui") },
                { QDate(2090, 6, 1), {}, {}, QStringLiteral("Compleanno") } }));
    }

    // A file that cannot be read whole: a message that names its line or event, status 1, and
    // the database and its folder as they were.
    void badInputLeavesTheDatabaseUntouched_data()
    {
        QTest::addColumn<QByteArray>("dati");
        QTest::addColumn<QString>("messaggio");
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
        if (dati == "grande")
            QVERIFY(f.resize(100 * 1024 * 1024));
        else
            f.write(dati);
        f.close();
        const QByteArray prima = contenutoConRegistro(cartella.database());
        const QStringList voci = elenco(cartella.percorso());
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

    void wrongWordsShowTheUsage_data()
    {
        QTest::addColumn<QStringList>("parole");
        QTest::newRow("import without a file")
            << QStringList { QStringLiteral("import"), QStringLiteral(".") };
        QTest::newRow("unknown option") << QStringList { QStringLiteral("import"),
            QStringLiteral("."), QStringLiteral("a.ics"), QStringLiteral("--subito") };
        QTest::newRow("export with too many") << QStringList { QStringLiteral("export"),
            QStringLiteral("."), QStringLiteral("a"), QStringLiteral("b") };
        QTest::newRow("empty folder") << QStringList { QStringLiteral("export"), QString() };
    }
    void wrongWordsShowTheUsage()
    {
        QFETCH(QStringList, parole);
        const Esito e = vildaroDb(parole);
        QCOMPARE(e.codice, 2);
        QVERIFY2(
            e.errori.contains(QStringLiteral("VildaroDb import CARTELLA FILE.ics [--dry-run]")),
            qPrintable(e.errori));
    }
};

QTEST_GUILESS_MAIN(TestComandiCalendario)
#include "tst_comandi_calendario.moc"
