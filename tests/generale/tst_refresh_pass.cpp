// The pass over a real database: day counts, the purge policies at their
// boundaries, rows without a date, and the choice of view.

#include "generale/refresh_pass.h"
#include "store/date_text.h"
#include "store/schema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlcipher/sqlite3.h>

using namespace Store;

// Declaring the type to Qt's meta-type system lets chooseView_data have a column of it, with a
// third state beside true and false, and lets QFETCH read it back.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// The same text creates the database, reopens it in the helpers and serves as the raw key in
// settingsOutOfRange, so the three uses have to stay in step.
const QString password = QStringLiteral("pass-di-prova");

// One row for scrivi to write. The default Anticipo of 5 makes a row due from five days before its
// date, so a test that names a description and a date gets that window.
struct Riga {
    QString descrizione;
    QVariant data; // QDate, a stored text, or null
    int anticipo = 5;
};

} // namespace

// Each test starts from a newly created database. scrivi fills it, passa runs the pass on the
// handles kept in Generale, and conteggi reads the result through a connection of its own, so the
// checks see what was stored and not what a cursor still holds.
class TestRefreshPass : public QObject {
    Q_OBJECT

    QTemporaryDir m_cartella;
    QString m_path;
    // The pass takes its day: a stated one, so that no row depends on when the suite runs.
    QDate m_oggi = QDate(2027, 3, 1);

    // Rows are added to those already in the table, while the settings row is overwritten, so a
    // second call with an empty list changes the policy alone. The defaults, policy 0 with a delay
    // of 1, purge nothing.
    void scrivi(const QList<Riga>& righe, QVariant elimina = 0, QVariant giorni = 1)
    {
        Database db = OpenDatabase(m_path, false, false, connectString(password));
        Recordset rs = db.OpenRecordset(QStringLiteral("Impegni"));
        for (const Riga& r : righe) {
            rs.AddNew();
            rs.Collect(QStringLiteral("Descrizione"), r.descrizione);
            // Just a QDate is written. With any other value, such as the null one in
            // rowsWithoutADateAreLeftAlone, the Data field of the new row is left unset.
            if (r.data.metaType().id() == QMetaType::QDate)
                rs.Collect(QStringLiteral("Data"), r.data);
            rs.Collect(QStringLiteral("Anticipo"), r.anticipo);
            // No test uses an offset of 999, so a count the pass failed to rewrite cannot be
            // mistaken for a right one.
            rs.Collect(QStringLiteral("Differenza"), 999); // stale on purpose
            rs.Update();
        }
        Recordset config = db.OpenRecordset(QStringLiteral("Config"));
        // Edit changes the current row, so the table must already hold one; creaDatabase has put
        // it there. AddNew here would leave two settings rows, the case doubledSettingsRow builds
        // for itself.
        config.MoveFirst();
        config.Edit();
        config.Collect(QStringLiteral("Elimina"), elimina);
        config.Collect(QStringLiteral("giorni"), giorni);
        config.Update();
    }

    // The database is opened first because aggiornaConteggi is given nothing but the day and works
    // on the handles in Generale. Calling this again replaces those handles.
    void passa()
    {
        Generale::apriDatabase(m_path, password);
        Generale::aggiornaConteggi(m_oggi);
    }

    // Description -> stored Differenza (null when none), read afresh.
    QMap<QString, QVariant> conteggi() const
    {
        // The map is keyed by description, so two rows with the same one would fall together and
        // the later would win. Rows in one test need distinct descriptions.
        QMap<QString, QVariant> risultato;
        Recordset rs = OpenDatabase(m_path, false, false, connectString(password))
                           .OpenRecordset(QString::fromLatin1(queryTutti));
        // An empty table gives an empty map without moving the cursor; everythingPurged reads its
        // result this way.
        if (rs.RecordCount() == 0)
            return risultato;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            risultato.insert(rs.Fields(QStringLiteral("Descrizione")).Value().toString(),
                rs.Fields(QStringLiteral("Differenza")).Value());
        return risultato;
    }

    // Negative offsets lie in the past: with today at 1 March 2027, giorno(-1) is 28 February.
    QDate giorno(int offset) const { return m_oggi.addDays(offset); }

private slots:
    void init()
    {
        QVERIFY(m_cartella.isValid());
        m_path = percorsoDatabase(m_cartella.path());
        // The folder outlives the single test and the path is the same each time, so the file of
        // the test before has to go or its rows would be counted too.
        QFile::remove(m_path);
        creaDatabase(m_path, password);
    }

    // The pass leaves its handles open in Generale. They are released here so that the next init
    // can delete the file, which Windows refuses while SQLite has it open.
    void cleanup() { Generale::rilasciaManiglie(); }

    // Policy 0 keeps everything, 1 drops every row before today, and 2 drops a row once its count
    // reaches minus the delay. With a delay of 3, a count of -3 goes and -2 stays.
    void purgePolicies_data()
    {
        QTest::addColumn<int>("elimina");
        QTest::addColumn<int>("giorni");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("resta");

        QTest::newRow("never: long past stays") << 0 << 1 << -400 << true;
        QTest::newRow("at once: yesterday goes") << 1 << 1 << -1 << false;
        QTest::newRow("at once: today stays") << 1 << 1 << 0 << true;
        QTest::newRow("at once: tomorrow stays") << 1 << 1 << 1 << true;
        QTest::newRow("after 3 days: 2 past stays") << 2 << 3 << -2 << true;
        QTest::newRow("after 3 days: 3 past goes") << 2 << 3 << -3 << false;
        QTest::newRow("after 1 day: yesterday goes") << 2 << 1 << -1 << false;
        QTest::newRow("after 10 days: 9 past stays") << 2 << 10 << -9 << true;
        QTest::newRow("after 10 days: 10 past goes") << 2 << 10 << -10 << false;
        QTest::newRow("unknown policy keeps") << 7 << 1 << -30 << true;
    }

    void purgePolicies()
    {
        QFETCH(int, elimina);
        QFETCH(int, giorni);
        QFETCH(int, offset);
        QFETCH(bool, resta);
        // The second row is a control: dated today, it must survive every policy in the table, so
        // a pass that emptied the table could not look like a correct purge.
        scrivi({ { QStringLiteral("a"), giorno(offset) }, { QStringLiteral("oggi"), giorno(0) } },
            elimina, giorni);
        passa();
        const auto dopo = conteggi();
        QCOMPARE(dopo.contains(QStringLiteral("a")), resta);
        if (resta)
            QCOMPARE(dopo.value(QStringLiteral("a")), QVariant(qint64(offset)));
        QCOMPARE(dopo.value(QStringLiteral("oggi")), QVariant(qint64(0)));
        // The table cursor counts exactly what is left.
        QCOMPARE(Generale::rsImpegni.RecordCount(), resta ? 2 : 1);
    }

    // Settings written by another program, outside what the settings dialog
    // writes: a delay below 1 counts as 1 (every past row has a count of -1
    // or less), a policy or a delay that is not a whole number counts as no
    // value and keeps every row, and the pass never fails on them.
    void settingsOutOfRange_data()
    {
        // The settings are given as SQL text because some values are strings or fractions. With
        // policy 2 and a delay of 20, the count -1 is above -20 and stays, while -30 goes; a delay
        // of 0 is taken as 1, so both go.
        QTest::addColumn<QString>("impostazioni");
        QTest::addColumn<bool>("ieriResta");
        QTest::addColumn<bool>("meseFaResta");
        QTest::newRow("policy -1") << "Elimina = -1, giorni = 1" << true << true;
        QTest::newRow("policy 3") << "Elimina = 3, giorni = 1" << true << true;
        QTest::newRow("policy as text") << "Elimina = 'uno', giorni = 1" << true << true;
        QTest::newRow("policy 1.5") << "Elimina = 1.5, giorni = 1" << true << true;
        QTest::newRow("delay 0") << "Elimina = 2, giorni = 0" << false << false;
        QTest::newRow("delay -5") << "Elimina = 2, giorni = -5" << false << false;
        QTest::newRow("delay 9999") << "Elimina = 2, giorni = 9999" << true << true;
        QTest::newRow("delay 20") << "Elimina = 2, giorni = 20" << true << false;
        QTest::newRow("delay as text") << "Elimina = 2, giorni = 'tre'" << true << true;
    }
    void settingsOutOfRange()
    {
        QFETCH(QString, impostazioni);
        QFETCH(bool, ieriResta);
        QFETCH(bool, meseFaResta);
        scrivi({ { QStringLiteral("ieri"), giorno(-1) }, { QStringLiteral("mese fa"), giorno(-30) },
            { QStringLiteral("oggi"), giorno(0) } });
        // Written as another program would, past the store's own checks.
        sqlite3* db = nullptr;
        // This connection bypasses the store. The key must be given straight after opening, before
        // any statement touches the encrypted file.
        QCOMPARE(sqlite3_open_v2(
                     QFile::encodeName(m_path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        // The key length is counted in UTF-8 bytes, not in characters, which would differ for a
        // password with accents.
        const QByteArray k = password.toUtf8();
        sqlite3_key(db, k.constData(), int(k.size()));
        const QByteArray sql = ("UPDATE Config SET " + impostazioni + u';').toUtf8();
        const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        // The connection is closed before the result is checked, because a failing QCOMPARE
        // returns at once and would leave it open.
        sqlite3_close_v2(db);
        QCOMPARE(rc, SQLITE_OK);

        passa();
        const auto dopo = conteggi();
        QCOMPARE(dopo.contains(QStringLiteral("ieri")), ieriResta);
        QCOMPARE(dopo.contains(QStringLiteral("mese fa")), meseFaResta);
        QCOMPARE(dopo.value(QStringLiteral("oggi")), QVariant(qint64(0)));
    }

    // Two settings rows: the pass reads the first, and leaves both rows.
    void doubledSettingsRow()
    {
        // The first settings row says keep and the second says purge at once, so yesterday's row
        // survives only if the first one is obeyed.
        scrivi({ { QStringLiteral("ieri"), giorno(-1) } }, 0, 1);
        {
            // The inner block ends these local handles before the pass opens the file for itself.
            Database db = OpenDatabase(m_path, false, false, connectString(password));
            Recordset config = db.OpenRecordset(QStringLiteral("Config"));
            config.AddNew();
            config.Collect(QStringLiteral("Elimina"), 1);
            config.Collect(QStringLiteral("giorni"), 1);
            config.Update();
        }
        passa();
        QVERIFY(conteggi().contains(QStringLiteral("ieri")));
        QCOMPARE(OpenDatabase(m_path, false, false, connectString(password))
                     .OpenRecordset(QStringLiteral("Config"))
                     .RecordCount(),
            2);
    }

    void settingWithoutValueKeepsPastRows()
    {
        // Five days past would be purged under policy 2 with any delay up to 5, so the row stays
        // only because the missing delay counts as no value.
        scrivi({ { QStringLiteral("a"), giorno(-5) } }, 2, QVariant());
        passa();
        QVERIFY(conteggi().contains(QStringLiteral("a")));
        // No new rows: "a" is still there from the first call, and now the policy is the missing
        // value.
        scrivi({}, QVariant(), 1);
        passa();
        QVERIFY(conteggi().contains(QStringLiteral("a")));
    }

    void everyCountIsRewritten()
    {
        // Past, today and future together, all stored as 999 beforehand. The 366 days lead to 1
        // March 2028 and cross 29 February, so a count built on 365-day years would be one off.
        scrivi({ { QStringLiteral("oggi"), giorno(0) }, { QStringLiteral("domani"), giorno(1) },
            { QStringLiteral("ieri"), giorno(-1) }, { QStringLiteral("anno"), giorno(366) } });
        passa();
        const auto dopo = conteggi();
        QCOMPARE(dopo.value(QStringLiteral("oggi")), QVariant(qint64(0)));
        QCOMPARE(dopo.value(QStringLiteral("domani")), QVariant(qint64(1)));
        QCOMPARE(dopo.value(QStringLiteral("ieri")), QVariant(qint64(-1)));
        QCOMPARE(dopo.value(QStringLiteral("anno")), QVariant(qint64(366)));
    }

    void rowsWithoutADateAreLeftAlone()
    {
        // Under the harshest policy a row without a usable date is neither
        // counted nor purged, and it is not due.
        scrivi({ { QStringLiteral("senza"), QVariant() }, { QStringLiteral("ieri"), giorno(-1) } },
            1, 1);
        passa();
        const auto dopo = conteggi();
        QVERIFY(dopo.contains(QStringLiteral("senza")));
        // scrivi stored 999 here, so a null shows that the pass cleared the stale count instead of
        // leaving it in place.
        QVERIFY(dopo.value(QStringLiteral("senza")).isNull());
        QVERIFY(!dopo.contains(QStringLiteral("ieri")));
        // The undated row is in the table but not in the due view, so the full view would show
        // more and the box is to be enabled.
        QCOMPARE(Generale::scegliVista(false), std::optional<bool>(true));
        QCOMPARE(Generale::rsVista.RecordCount(), 0);
    }

    // A row is due when its count is not above its Anticipo: 5 is in, 6 is out. The expected
    // answer is false when the due view already holds every row, true when it lacks some, and
    // empty when the full view is asked for.
    void chooseView_data()
    {
        QTest::addColumn<QList<int>>("offsets"); // each with Anticipo 5
        QTest::addColumn<bool>("tutti");
        QTest::addColumn<int>("righeVista");
        QTest::addColumn<std::optional<bool>>("abilitaTutti");

        QTest::newRow("all due") << QList<int> { 0, 5, -2 } << false << 3
                                 << std::optional<bool>(false);
        QTest::newRow("some not due")
            << QList<int> { 0, 6, 30 } << false << 1 << std::optional<bool>(true);
        QTest::newRow("none due") << QList<int> { 6 } << false << 0 << std::optional<bool>(true);
        QTest::newRow("full view keeps the box as it is")
            << QList<int> { 0, 6, 30 } << true << 3 << std::optional<bool>();
    }

    void chooseView()
    {
        QFETCH(QList<int>, offsets);
        QFETCH(bool, tutti);
        QFETCH(int, righeVista);
        QFETCH(std::optional<bool>, abilitaTutti);
        QList<Riga> righe;
        for (int o : offsets)
            righe.append({ QString::number(o), giorno(o) });
        scrivi(righe);
        passa();
        QCOMPARE(Generale::scegliVista(tutti), abilitaTutti);
        QCOMPARE(Generale::rsVista.RecordCount(), righeVista);
    }

    void pastRowsHeadTheDueView()
    {
        // The past row is written second but must come first, so the order cannot be that of
        // insertion.
        scrivi(
            { { QStringLiteral("domani"), giorno(1) }, { QStringLiteral("passato"), giorno(-3) } });
        passa();
        Generale::scegliVista(false);
        Generale::rsVista.MoveFirst();
        QCOMPARE(Generale::rsVista.Fields(QStringLiteral("Descrizione")).Value().toString(),
            QStringLiteral("passato"));
        QCOMPARE(
            Generale::rsVista.Fields(QStringLiteral("Differenza")).Value(), QVariant(qint64(-3)));
    }

    void everythingPurged()
    {
        scrivi({ { QStringLiteral("a"), giorno(-1) }, { QStringLiteral("b"), giorno(-2) } }, 1, 1);
        passa();
        QCOMPARE(Generale::rsImpegni.RecordCount(), 0);
        // Nothing is left out of the due view when there are no rows at all, hence false, as in
        // the case where all are due.
        QCOMPARE(Generale::scegliVista(false), std::optional<bool>(false));
        QCOMPARE(Generale::rsVista.RecordCount(), 0);
        QVERIFY(conteggi().isEmpty());
    }

    void emptyTableIsNoFailure()
    {
        // scrivi is not called, so the pass meets an empty table and the settings row as
        // creaDatabase made it, whose delay must be readable.
        passa();
        QCOMPARE(Generale::rsImpegni.RecordCount(), 0);
        QVERIFY(Generale::rsConfig.Fields(QStringLiteral("giorni")).Value().isValid());
    }

    void viewKeptFromAnEarlierPassStaysUsable()
    {
        scrivi({ { QStringLiteral("a"), giorno(1) }, { QStringLiteral("b"), giorno(2) } });
        passa();
        Generale::scegliVista(true);
        // This copy is taken before the second pass and must still move through its rows and read
        // their fields after the handles it came from were replaced.
        Store::Recordset vecchia = Generale::rsVista;
        passa(); // replaces the database handle and the table cursors
        vecchia.MoveLast();
        QCOMPARE(
            vecchia.Fields(QStringLiteral("Descrizione")).Value().toString(), QStringLiteral("b"));
    }
};

QTEST_GUILESS_MAIN(TestRefreshPass)
#include "tst_refresh_pass.moc"
