// The pass over a real database: day counts, the purge policies at their
// boundaries, rows without a date, and the choice of view.

#include "common/avvisi_attesi.h"
#include "common/connessione_esterna.h"
#include "common/database_di_prova.h"
#include "common/shell_sqlcipher.h"

#include "base/testo_data.h"
#include "generale/passata_di_aggiornamento.h"
#include "store/schema.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

using namespace Store;

// Makes the type known to QVariant, so that chooseView_data can have a column of optional<bool>,
// where an empty value means that the check box is not to be touched.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

const QString password = QStringLiteral("pass-di-prova");

struct Riga {
    // Used by conteggi() as the key of its map, so rows that a test looks up one by one need
    // different descriptions.
    QString descrizione;
    QVariant data; // QDate, a stored text, or null
    int anticipo = 5;
};

// The pass as a walk of the table, one row at a time through the cursors: the
// reference the statements over the whole table must match to the row.
void passaRigaPerRiga(const QString& percorso, const QDate& oggi)
{
    // The walk uses its own connection and cursors and none of the pass's code. That independence
    // is what makes an equal result worth something.
    Database db = OpenDatabase(percorso, false, false, stringaDiConnessione(password));
    Recordset rs = db.OpenRecordset(Tabella::Impegni);
    Recordset config = db.OpenRecordset(Tabella::Config);
    // Nothing to count. Leaving here also keeps MoveFirst from being called on a table with no
    // row.
    if (rs.RecordCount() < 1)
        return;
    config.MoveFirst();
    // Reads a setting as a whole number, whatever type it was stored with: 10.0 gives 10 and the
    // text '1' gives 1. A value that is null, a text such as 'x', or 2.5, which does not equal its
    // whole-number conversion, gives nothing.
    const auto intero = [](const QVariant& v) -> std::optional<qint64> {
        if (v.isNull())
            return std::nullopt;
        bool ok = false;
        const qint64 n = v.metaType().id() == QMetaType::QString
            ? v.toString().trimmed().toLongLong(&ok)
            : v.toLongLong(&ok);
        if (!ok || (v.metaType().id() == QMetaType::Double && v.toDouble() != double(n)))
            return std::nullopt;
        return n;
    };
    const auto daEliminare = [&](qint64 conteggio) {
        // A policy that cannot be read becomes 0 and so keeps every row, like the numbers that
        // fall to the default branch. In doubt nothing is deleted.
        switch (intero(config.Fields(Campo::Elimina).Value()).value_or(0)) {
        case 1:
            return true;
        case 2: {
            // A delay outside 1 to 10 keeps every row.
            const auto giorni = intero(config.Fields(Campo::giorni).Value());
            // With a delay of 3, a row 2 days past stays (2 is not less than 2) and one 3 days
            // past goes (2 is less than 3). The range is checked before the subtraction, so the
            // smallest 64-bit value cannot overflow it.
            return giorni && *giorni >= 1 && *giorni <= 10 && *giorni - 1 < std::abs(conteggio);
        }
        default:
            return false;
        }
    };
    // One transaction spans the whole walk, and conferma() closes it after the last row.
    Transazione transazione(db);
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        // A null, or a value that cannot be read as a date, gives an invalid QDate here. Such rows
        // take the last branch: they lose their count and are not purged.
        const QDate data = rs.Fields(Campo::Data).Value().toDate();
        const QVariant attuale = rs.Fields(Campo::Differenza).Value();
        if (data.isValid()) {
            const qint64 conteggio = oggi.daysTo(data);
            // The sign is tested before the policy, so a row of today or later is kept under every
            // setting.
            if (conteggio < 0 && daEliminare(conteggio)) {
                rs.Delete();
            } else if (attuale.isNull() || attuale.toLongLong() != conteggio) {
                // Written only when the number differs. A count stored as the text '5' on a row 5
                // days off is left as it is, type included, and since contenuto() compares types
                // the pass has to leave it too.
                rs.Edit();
                rs.Collect(Campo::Differenza, conteggio);
                rs.Update();
            }
        } else if (!attuale.isNull()) {
            // A count without a date means nothing, so it is cleared. If it is null already,
            // nothing is written.
            rs.Edit();
            rs.Collect(Campo::Differenza, QVariant());
            rs.Update();
        }
    }
    transazione.conferma();
}

// Every row and the settings, each value with its type, as the shell prints them: a line a row.
QStringList contenuto(const QString& percorso)
{
    // quote() shows the type along with the value: 5, '5', 5.0 and NULL print differently, so a
    // pass that changed only the type of a count would be caught. Sorting by key makes two files
    // comparable line by line.
    return sqlcipher(percorso, password,
        "SELECT quote(\"ID Impegni\"), quote(Data), quote(OraInizio), quote(OraFine), "
        "quote(Descrizione), quote(Anticipo), quote(Differenza) FROM Impegni "
        "ORDER BY \"ID Impegni\";\n"
        "SELECT quote(Elimina), quote(giorni), quote(Startup) FROM Config;\n")
        .split(u'\n');
}

// A value for the field Data: mostly days around `oggi`, some far off, and what
// other programs may have left: texts that are no date, numbers, bytes, nothing.
QString dataCasuale(QRandomGenerator& caso, const QDate& oggi)
{
    const auto iso = [](const QDate& d) { return u'\'' + Base::testoIso(d) + u'\''; };
    // Twelve equal chances: 0 to 5 are the special cases and the other six give a day from 30
    // before to 29 after, since the upper bound is left out. Half of the rows thus lie where the
    // purge limits matter.
    switch (caso.bounded(12)) {
    case 0:
        return QStringLiteral("NULL");
    case 1: {
        // Near misses on purpose: a day that does not exist, a month of one digit, another order
        // of the parts, a blank before or after. The pass and the walk must agree on which texts
        // are dates.
        static const QStringList nonDate = { QStringLiteral("''"), QStringLiteral("'abc'"),
            QStringLiteral("'2027-02-30'"), QStringLiteral("'01/03/2027'"),
            QStringLiteral("'2027-3-01'"), QStringLiteral("' 2027-03-01'"),
            QStringLiteral("'0000-01-01'"), QStringLiteral("'2027-03-01 '") };
        return nonDate[caso.bounded(nonDate.size())];
    }
    case 2:
        return QString::number(caso.bounded(20'000'000, 21'000'000));
    case 3:
        return QStringLiteral("%1.5").arg(caso.bounded(3000));
    case 4:
        // The bytes of a valid date stored as a blob: it reads like a date but does not have the
        // type of a text.
        return QStringLiteral("CAST(%1 AS BLOB)").arg(iso(oggi.addDays(caso.bounded(-20, 20))));
    case 5:
        return iso(oggi.addDays(caso.bounded(-4000, 4000)));
    default:
        return iso(oggi.addDays(caso.bounded(-30, 30)));
    }
}

// A stored count: stale, right, off by one, or what another program wrote.
QString conteggioCasuale(QRandomGenerator& caso, const QString& data, const QDate& oggi)
{
    // The date arrives as an SQL literal, so the quotes are cut off before it is read. NULL,
    // numbers and CAST(...) do not start with a quote and give no date.
    const QDate d
        = data.startsWith(u'\'') ? Base::dataDaIso(data.mid(1, data.size() - 2)) : QDate();
    // Zero when the date cannot be used, so that such a row too may get a plausible count, which
    // the pass then has to clear.
    const qint64 giusto = d.isValid() ? oggi.daysTo(d) : 0;
    switch (caso.bounded(9)) {
    case 0:
        return QStringLiteral("NULL");
    case 1:
        return QStringLiteral("999");
    case 2:
        return QStringLiteral("'abc'");
    case 3:
        // The right number with the wrong type. With the halves and the blobs below, it probes
        // when a stored count is taken as already right.
        return QStringLiteral("'%1'").arg(giusto);
    case 4:
        return QStringLiteral("%1.5").arg(giusto);
    case 5:
        // One too high or one too low, the error a count has after a day without a pass.
        return QString::number(giusto + (caso.bounded(2) ? 1 : -1));
    case 6:
        return QStringLiteral("CAST('%1' AS BLOB)").arg(giusto);
    default:
        return QString::number(giusto);
    }
}

// How the keys of a large table may lie, each an expression of the row's number i, for the
// pass that goes over the table a slice of its keys at a time.
QList<std::pair<const char*, QString>> disposizioniDelleChiavi()
{
    // For 20000 rows the first gives keys 1 to 20000 and the second leaves wide gaps. In the
    // third, the distance from the smallest key to the largest does not fit in a signed 64-bit
    // number, so slices cannot be found by plain subtraction. In the fourth, 49 keys reach up to
    // 4.9 million million while the rest lie below 20000, so slices of equal width would put
    // nearly the whole table in one.
    return {
        { "keys one after the other", QStringLiteral("i + 1") },
        { "keys far apart", QStringLiteral("i * 1000003 + 7") },
        { "keys below zero and near the largest",
            QStringLiteral("CASE WHEN i % 3 = 0 THEN -9223372036854775000 + i WHEN i % 3 = 1 "
                           "THEN 9223372036854775000 - i ELSE i END") },
        { "most keys in one slice",
            QStringLiteral("CASE WHEN i < 50 THEN i * 100000000000 ELSE i END") },
    };
}

} // namespace

class TestPassataDiAggiornamento : public QObject {
    Q_OBJECT

    QTemporaryDir m_cartella;
    // The database of the current test. init() removes the file and makes it again, while the
    // folder around it serves the whole class.
    QString m_percorso;
    // The pass takes its day: a stated one, so that no row depends on when the suite runs.
    QDate m_oggi = QDate(2027, 3, 1);

    // Adds rows to those already there and sets the one settings row. A second call with no rows
    // therefore changes the settings alone, as settingWithoutValueKeepsPastRows does. Its handles
    // are local and closed on return, before the pass opens the file.
    void scrivi(const QList<Riga>& righe, QVariant elimina = 0, QVariant giorni = 1)
    {
        Database db = OpenDatabase(m_percorso, false, false, stringaDiConnessione(password));
        Recordset rs = db.OpenRecordset(QStringLiteral("Impegni"));
        for (const Riga& r : righe) {
            rs.AddNew();
            rs.Collect(QStringLiteral("Descrizione"), r.descrizione);
            // Only a QDate is written. Any other value, the null one included, leaves the field
            // Data unset in the new row.
            if (r.data.metaType().id() == QMetaType::QDate)
                rs.Collect(QStringLiteral("Data"), r.data);
            rs.Collect(QStringLiteral("Anticipo"), r.anticipo);
            rs.Collect(QStringLiteral("Differenza"), 999); // stale on purpose
            rs.Update();
        }
        Recordset config = db.OpenRecordset(QStringLiteral("Config"));
        config.MoveFirst();
        config.Edit();
        config.Collect(QStringLiteral("Elimina"), elimina);
        config.Collect(QStringLiteral("giorni"), giorni);
        config.Update();
    }

    // Opens the database anew and counts from m_oggi, not from the clock. The module's handles
    // stay open afterwards, so that a test can look at rsImpegni, rsConfig and rsVista.
    void passa()
    {
        Generale::apriDatabase(m_percorso, password);
        Generale::aggiornaConteggi(m_oggi);
    }

    // Description -> stored Differenza (null when none), read afresh.
    QMap<QString, QVariant> conteggi() const
    {
        QMap<QString, QVariant> risultato;
        Recordset rs = OpenDatabase(m_percorso, false, false, stringaDiConnessione(password))
                           .OpenRecordset(QString::fromLatin1(queryTutti));
        // After a purge of every row there is nothing to move to, and an empty map is the answer.
        if (rs.RecordCount() == 0)
            return risultato;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            risultato.insert(rs.Fields(QStringLiteral("Descrizione")).Value().toString(),
                rs.Fields(QStringLiteral("Differenza")).Value());
        return risultato;
    }

    QDate giorno(int offset) const { return m_oggi.addDays(offset); }

    // The same file both ways: a copy counted row by row as the walk did, into `camminata`,
    // and the file itself by the pass; `rimaste` is what the table cursor counts after it.
    void passaInEntrambiIModi(const QDate& oggi, QString& camminata, int& rimaste)
    {
        // The copy is taken before either pass runs, so both start from the same bytes. `rimaste`
        // is read before the handles are released, since it comes from the pass's own cursor.
        camminata = m_cartella.filePath(QStringLiteral("camminata.dat"));
        QFile::remove(camminata);
        // A failure here leaves this function only, not the test that called it. That is why the
        // callers look at currentTestFailed() before they go on.
        QVERIFY(QFile::copy(m_percorso, camminata));
        passaRigaPerRiga(camminata, oggi);
        Generale::apriDatabase(m_percorso, password);
        Generale::aggiornaConteggi(oggi);
        rimaste = Generale::rsImpegni.RecordCount();
        Generale::rilasciaManiglie();
    }

private slots:
    void init()
    {
        soloAvvisiAttesi();
        QVERIFY(m_cartella.isValid());
        m_percorso = percorsoDatabase(m_cartella.path());
        QFile::remove(m_percorso);
        creaDatabaseDiProva(m_percorso, password);
    }

    // Lets go of the file after each test, so that the next init() can remove it also on a system
    // that refuses to delete open files.
    void cleanup() { Generale::rilasciaManiglie(); }

    void purgePolicies_data()
    {
        QTest::addColumn<int>("elimina");
        QTest::addColumn<int>("giorni");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("resta");

        // A delay is given also where the policy does not use it. Policies 0 and 1 must give the
        // same result whatever it says.
        QTest::newRow("never: long past stays") << 0 << 1 << -400 << true;
        QTest::newRow("at once: yesterday goes") << 1 << 1 << -1 << false;
        QTest::newRow("at once: today stays") << 1 << 1 << 0 << true;
        QTest::newRow("at once: tomorrow stays") << 1 << 1 << 1 << true;
        // These two rows are the limit of a delay of 3: the row goes when delay - 1 is less than
        // the days past, so 2 past stays and 3 past goes. The rows for 1 and 10 days try the same
        // limit at the ends of the allowed range.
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
        // The second row, dated today, is a control: it must be kept and counted as 0 under every
        // policy, so a pass that stopped at the first row or emptied the table would fail.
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
    // writes: a policy outside 0 to 2, a delay of policy 2 outside 1 to 10, or
    // a value that is not a whole number keeps every row, as the dialog says,
    // and the pass never fails on them.
    void settingsOutOfRange_data()
    {
        QTest::addColumn<QString>("impostazioni");
        QTest::addColumn<bool>("ieriResta");
        QTest::addColumn<bool>("meseFaResta");
        QTest::newRow("policy -1") << "Elimina = -1, giorni = 1" << true << true;
        QTest::newRow("policy 3") << "Elimina = 3, giorni = 1" << true << true;
        // A text that is no number counts as no policy. '1' in the last row of this table does
        // count, so it is the value that decides and not the type.
        QTest::newRow("policy as text") << "Elimina = 'uno', giorni = 1" << true << true;
        QTest::newRow("policy 1.5") << "Elimina = 1.5, giorni = 1" << true << true;
        QTest::newRow("policy 2.5") << "Elimina = 2.5, giorni = 1" << true << true;
        QTest::newRow("policy INT64_MIN")
            << "Elimina = -9223372036854775808, giorni = 1" << true << true;
        QTest::newRow("delay 0") << "Elimina = 2, giorni = 0" << true << true;
        QTest::newRow("delay -5") << "Elimina = 2, giorni = -5" << true << true;
        // Taking 1 away from this value would overflow and could turn it into a huge delay or a
        // wrong one. It has to be found out of range before any arithmetic.
        QTest::newRow("delay INT64_MIN")
            << "Elimina = 2, giorni = -9223372036854775808" << true << true;
        QTest::newRow("delay INT64_MAX")
            << "Elimina = 2, giorni = 9223372036854775807" << true << true;
        // The row "mese fa" is 30 days past, more than 11 or 20. Were the delay used as it stands,
        // or cut down to 10, the row would go; that it stays shows that the whole setting is set
        // aside.
        QTest::newRow("delay 11") << "Elimina = 2, giorni = 11" << true << true;
        QTest::newRow("delay 20") << "Elimina = 2, giorni = 20" << true << true;
        QTest::newRow("delay 2.5") << "Elimina = 2, giorni = 2.5" << true << true;
        // Far beyond a 64-bit integer, so it cannot be converted to a whole number of days.
        QTest::newRow("delay 1e300") << "Elimina = 2, giorni = 1e300" << true << true;
        QTest::newRow("delay as text") << "Elimina = 2, giorni = 'tre'" << true << true;
        QTest::newRow("delay missing") << "Elimina = 2, giorni = NULL" << true << true;
        // Within the range, whatever the type the value was stored with.
        QTest::newRow("delay 10 as 10.0") << "Elimina = 2, giorni = 10.0" << true << false;
        // Policy 1 purges at once and does not look at the delay, so 99, though out of range,
        // changes nothing and both past rows go.
        QTest::newRow("policy 1 as text") << "Elimina = '1', giorni = 99" << false << false;
    }
    void settingsOutOfRange()
    {
        QFETCH(QString, impostazioni);
        QFETCH(bool, ieriResta);
        QFETCH(bool, meseFaResta);
        // The settings scrivi() writes here are its defaults and are replaced right after, so the
        // pass sees only those of the data row.
        scrivi({ { QStringLiteral("ieri"), giorno(-1) }, { QStringLiteral("mese fa"), giorno(-30) },
            { QStringLiteral("oggi"), giorno(0) } });
        // Written as another program would, past the store's own checks.
        sqlDiretto(m_percorso, password, ("UPDATE Config SET " + impostazioni + u';').toUtf8());

        passa();
        const auto dopo = conteggi();
        QCOMPARE(dopo.contains(QStringLiteral("ieri")), ieriResta);
        QCOMPARE(dopo.contains(QStringLiteral("mese fa")), meseFaResta);
        QCOMPARE(dopo.value(QStringLiteral("oggi")), QVariant(qint64(0)));
    }

    // Two settings rows: the pass reads the first, and leaves both rows.
    void doubledSettingsRow()
    {
        // The first settings row has policy 0, which keeps everything.
        scrivi({ { QStringLiteral("ieri"), giorno(-1) } }, 0, 1);
        {
            Database db = OpenDatabase(m_percorso, false, false, stringaDiConnessione(password));
            Recordset config = db.OpenRecordset(QStringLiteral("Config"));
            // The second has policy 1, under which "ieri" would be purged. If the row is still
            // there after the pass, the first settings row was the one used.
            config.AddNew();
            config.Collect(QStringLiteral("Elimina"), 1);
            config.Collect(QStringLiteral("giorni"), 1);
            config.Update();
        }
        passa();
        QVERIFY(conteggi().contains(QStringLiteral("ieri")));
        QCOMPARE(OpenDatabase(m_percorso, false, false, stringaDiConnessione(password))
                     .OpenRecordset(QStringLiteral("Config"))
                     .RecordCount(),
            2);
    }

    void settingWithoutValueKeepsPastRows()
    {
        // Policy 2 with no delay: there is no number to compare 5 days past with, so the row
        // stays.
        scrivi({ { QStringLiteral("a"), giorno(-5) } }, 2, QVariant());
        passa();
        QVERIFY(conteggi().contains(QStringLiteral("a")));
        // No rows are added: "a" is the one from the first half, still 5 days past. This time it
        // is the policy that has no value.
        scrivi({}, QVariant(), 1);
        passa();
        QVERIFY(conteggi().contains(QStringLiteral("a")));
    }

    void everyCountIsRewritten()
    {
        // 29 February 2028 lies in between, so 366 days from 1 March 2027 is 1 March 2028.
        // scrivi() stored 999 in all four rows, so each number below was written by the pass.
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
        // The count was 999 before the pass: "left alone" means that the row is kept and gets no
        // number, not that its old count survives.
        QVERIFY(dopo.value(QStringLiteral("senza")).isNull());
        QVERIFY(!dopo.contains(QStringLiteral("ieri")));
        // True means that the box is to be enabled: the row without a date is not due, so the due
        // view is empty while the table still has a row to show.
        QCOMPARE(Generale::scegliVista(false), std::optional<bool>(true));
        QCOMPARE(Generale::rsVista.RecordCount(), 0);
    }

    void chooseView_data()
    {
        QTest::addColumn<QList<int>>("offsets"); // each with Anticipo 5
        QTest::addColumn<bool>("tutti");
        QTest::addColumn<int>("righeVista");
        QTest::addColumn<std::optional<bool>>("abilitaTutti");

        // Minus 2 is past, and past rows are due; 5 equals Anticipo and is still within the
        // notice. The view holds the whole table, so the box has nothing to add and is disabled.
        QTest::newRow("all due") << QList<int> { 0, 5, -2 } << false << 3
                                 << std::optional<bool>(false);
        // 6 is one day beyond the notice, the first offset that is not due. One row of three is
        // shown, so the box is enabled.
        QTest::newRow("some not due")
            << QList<int> { 0, 6, 30 } << false << 1 << std::optional<bool>(true);
        QTest::newRow("none due") << QList<int> { 6 } << false << 0 << std::optional<bool>(true);
        // With the full view asked for, the answer is the empty optional: neither enable nor
        // disable. A false here would lock the user into the full view.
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
        // The offset also serves as the description, which keeps the rows apart, and each row has
        // the default Anticipo of 5.
        for (int o : offsets)
            righe.append({ QString::number(o), giorno(o) });
        scrivi(righe);
        passa();
        QCOMPARE(Generale::scegliVista(tutti), abilitaTutti);
        QCOMPARE(Generale::rsVista.RecordCount(), righeVista);
    }

    void pastRowsHeadTheDueView()
    {
        // The past row is written second and must come first, so the order of the view is that of
        // the days. The default policy 0 keeps it from being purged.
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
        // False here, while a table whose rows are merely not due gives true: with nothing left,
        // showing all would show nothing more.
        QCOMPARE(Generale::scegliVista(false), std::optional<bool>(false));
        QCOMPARE(Generale::rsVista.RecordCount(), 0);
        QVERIFY(conteggi().isEmpty());
    }

    void emptyTableIsNoFailure()
    {
        passa();
        QCOMPARE(Generale::rsImpegni.RecordCount(), 0);
        // Even with no row to count, the pass must leave the settings cursor on its row, where the
        // field can be read.
        QVERIFY(Generale::rsConfig.Fields(QStringLiteral("giorni")).Value().isValid());
    }

    // The pass's statements against the walk of the table: random tables and days under
    // every purge policy, and settings another program may have written; the same rows left,
    // each field with the same value and type, the settings untouched.
    void sameResultAsTheWalk_data()
    {
        QTest::addColumn<QString>("impostazioni");
        QTest::addColumn<quint32>("seme");
        // Twelve settings, each with two seeds, make 24 tables. They cover the three policies,
        // delays inside and outside 1 to 10, and values whose stored type is not an integer.
        const QStringList impostazioni = { QStringLiteral("Elimina = 0, giorni = 1"),
            QStringLiteral("Elimina = 1, giorni = 1"), QStringLiteral("Elimina = 2, giorni = 1"),
            QStringLiteral("Elimina = 2, giorni = 7"), QStringLiteral("Elimina = 2, giorni = 0"),
            QStringLiteral("Elimina = 2, giorni = -3"), QStringLiteral("Elimina = 2, giorni = 'x'"),
            QStringLiteral("Elimina = '1', giorni = 1"),
            QStringLiteral("Elimina = 2.0, giorni = 4"),
            QStringLiteral("Elimina = 1.5, giorni = 1"), QStringLiteral("Elimina = 2, giorni = 11"),
            QStringLiteral("Elimina = 2, giorni = 10.0") };
        for (const QString& i : impostazioni)
            for (quint32 seme = 1; seme <= 2; ++seme)
                QTest::addRow("%s, seed %u", qPrintable(i), seme) << i << seme;
    }

    void sameResultAsTheWalk()
    {
        QFETCH(QString, impostazioni);
        QFETCH(quint32, seme);
        // The hash of the settings goes into the seed, so that seed 1 under one setting does not
        // draw the same table as seed 1 under another.
        QRandomGenerator caso(seme * 7919u + quint32(qHash(impostazioni)));
        // A day within about ten years from 1 January 2026, so that leap years and ends of months
        // get their turn.
        const QDate oggi = QDate(2026, 1, 1).addDays(caso.bounded(3650));
        {
            ConnessioneEsterna esterna(m_percorso, password);
            QVERIFY(esterna.esegui(QStringLiteral("UPDATE Config SET %1;").arg(impostazioni)));
            QStringList righe;
            // From 1 to 299 rows, since the upper bound is left out. The table is never empty
            // here; emptyTableIsNoFailure covers that.
            const int quante = caso.bounded(1, 300);
            for (int i = 0; i < quante; ++i) {
                // The date is drawn first because the count depends on it: most choices in
                // conteggioCasuale() are the right number or a small change of it.
                const QString data = dataCasuale(caso, oggi);
                righe.append(QStringLiteral("(%1, '08:00', '', 'riga %2', %3, %4)")
                                 .arg(data)
                                 .arg(i)
                                 .arg(caso.bounded(0, 40))
                                 .arg(conteggioCasuale(caso, data, oggi)));
            }
            QVERIFY(esterna.esegui(QStringLiteral("INSERT INTO Impegni (Data, OraInizio, OraFine, "
                                                  "Descrizione, Anticipo, Differenza) VALUES %1;")
                                       .arg(righe.join(u','))));
        }
        QString copia;
        int rimaste = 0;
        passaInEntrambiIModi(oggi, copia, rimaste);
        if (QTest::currentTestFailed())
            return;

        // The copy counted by the walk is the expected side, and the file counted by the pass is
        // the one under test.
        const QStringList atteso = contenuto(copia);
        QCOMPARE(contenuto(m_percorso), atteso);
        // The settings row and the empty line after the last.
        QCOMPARE(rimaste, atteso.size() - 2);
    }

    // A large table is counted a slice of its keys at a time: every row in exactly one slice,
    // however the keys lie, with the same result as the walk.
    void sameResultAsTheWalkOverManyRows_data()
    {
        QTest::addColumn<QString>("chiave");
        for (const auto& [nome, chiave] : disposizioniDelleChiavi())
            QTest::newRow(nome) << chiave;
    }

    void sameResultAsTheWalkOverManyRows()
    {
        QFETCH(QString, chiave);
        const QDate oggi(2027, 3, 10);
        {
            ConnessioneEsterna esterna(m_percorso, password);
            // A delay of 3 makes the purge depend on the count, so each slice has to both purge
            // and count, not just one of the two.
            QVERIFY(esterna.esegui(QStringLiteral("UPDATE Config SET Elimina = 2, giorni = 3;")));
            // The offsets run from -100 to 399. 7919 shares no factor with 500, so each offset
            // falls on exactly 40 of the 20000 rows, scattered over the keys. The 98 offsets from
            // -100 to -3 are purged: 3920 rows go and 16080 stay. Every fifth row already has its
            // right count, the others 999, so slices hold both rows to write and rows to leave.
            QVERIFY(esterna.esegui(
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 19999) INSERT INTO Impegni (\"ID Impegni\", Data, "
                               "Descrizione, Anticipo, Differenza) SELECT %1, date('2027-03-10', "
                               "printf('%+d days', (i * 7919) % 500 - 100)), 'riga ' || i, "
                               "1 + i % 30, CASE WHEN i % 5 = 0 THEN (i * 7919) % 500 - 100 "
                               "ELSE 999 END FROM n;")
                    .arg(chiave)));
        }
        QString copia;
        int rimaste = 0;
        passaInEntrambiIModi(oggi, copia, rimaste);
        if (QTest::currentTestFailed())
            return;
        // A row missed by a slice would keep 999 or escape the purge. Comparing the two files
        // whole shows either, wherever the key lies.
        QCOMPARE(contenuto(m_percorso), contenuto(copia));
    }

    // Repeating rows in a large table, which the pass goes over a slice at a time: each moves
    // on before the purge reaches it, in whichever slice it lies, as the pass over named rows
    // (one statement each) moves it.
    void repeatingRowsMoveInEverySlice_data()
    {
        QTest::addColumn<QString>("chiave");
        QTest::addColumn<QString>("impostazioni");
        // The day before which no repeating row may lie after the pass; none for the policy
        // that never purges, under which a missed day stays until the next is due.
        QTest::addColumn<QString>("limite");
        // Each policy with the earliest day it may leave. Policy 1 leaves nothing before 10 March;
        // a delay of 3 still keeps rows 1 and 2 days past, so its limit is 8 March.
        const std::tuple<const char*, const char*> politiche[] = {
            { "Elimina = 1, giorni = 1", "2027-03-10" },
            { "Elimina = 2, giorni = 3", "2027-03-08" },
            { "Elimina = 0, giorni = 1", "" },
        };
        for (const auto& [nome, chiave] : disposizioniDelleChiavi())
            for (const auto& [impostazioni, limite] : politiche)
                QTest::addRow("%s, %s", nome, impostazioni)
                    << chiave << QString::fromLatin1(impostazioni) << QString::fromLatin1(limite);
    }

    void repeatingRowsMoveInEverySlice()
    {
        QFETCH(QString, chiave);
        QFETCH(QString, impostazioni);
        QFETCH(QString, limite);
        const QDate oggi(2027, 3, 10);
        {
            ConnessioneEsterna esterna(m_percorso, password);
            QVERIFY(esterna.esegui(QStringLiteral("UPDATE Config SET %1;").arg(impostazioni)));
            // The offsets run from -300 to 199. A quarter of the rows repeat weekly, a quarter
            // every two months and half not at all, so plain rows are purged among repeating ones
            // that must move.
            QVERIFY(esterna.esegui(
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 19999) INSERT INTO Impegni (\"ID Impegni\", Data, "
                               "Descrizione, Anticipo, Differenza, Ripetizione) SELECT %1, "
                               "date('2027-03-10', printf('%+d days', (i * 7919) % 500 - 300)), "
                               "'riga ' || i, 1 + i % 30, 999, CASE i % 4 WHEN 0 THEN "
                               "'FREQ=WEEKLY' WHEN 1 THEN 'FREQ=MONTHLY;INTERVAL=2' ELSE NULL "
                               "END FROM n;")
                    .arg(chiave)));
        }
        // How many rows repeat, and how many of them lie before `prima`.
        const auto ripetute = [](const QString& percorso, const QString& prima) {
            // Comparing the dates as texts is enough, because in the form year-month-day the order
            // of the texts is the order of the days. The carriage return goes so that the answer
            // reads the same on every system.
            return sqlcipher(percorso, password,
                QStringLiteral("SELECT count(*), sum(Data < '%1') FROM Impegni "
                               "WHERE Ripetizione IS NOT NULL;\n")
                    .arg(prima)
                    .toUtf8())
                .remove(u'\r')
                .trimmed();
        };
        // Checks the table itself before the pass. Offsets below -2 are 298, and 149 of them fall
        // on repeating rows, 40 rows each: 149 * 40 = 5960. Without rows to move, the final check
        // would prove nothing.
        QCOMPARE(ripetute(m_percorso, QStringLiteral("2027-03-08")), QStringLiteral("10000|5960"));

        // The same file passed over its rows named, every one: one statement a step.
        const QString perRighe = m_cartella.filePath(QStringLiteral("per-righe.dat"));
        QFile::remove(perRighe);
        QVERIFY(QFile::copy(m_percorso, perRighe));
        // The keys are read from the copy itself, since only the layouts decide what they are. The
        // count below makes sure that none was lost in reading the shell's output.
        QList<qint64> tutte;
        for (const QString& riga :
            sqlcipher(perRighe, password, "SELECT _rowid_ FROM Impegni;\n").split(u'\n'))
            if (!riga.trimmed().isEmpty())
                tutte.append(riga.trimmed().toLongLong());
        QCOMPARE(tutte.size(), 20000);
        Generale::apriDatabase(perRighe, password);
        // The second argument names the rows to count. With all of them named the result must be
        // that of the pass over the whole table, though the work is divided differently.
        Generale::aggiornaConteggi(oggi, tutte);
        Generale::rilasciaManiglie();

        Generale::apriDatabase(m_percorso, password);
        Generale::aggiornaConteggi(oggi);
        Generale::rilasciaManiglie();
        QCOMPARE(contenuto(m_percorso), contenuto(perRighe));
        // All 10000 repeating rows are still there and none lies before the limit: their rules
        // have no end, so each had a next day to move to and the purge found none of them.
        if (!limite.isEmpty())
            QCOMPARE(ripetute(m_percorso, limite), QStringLiteral("10000|0"));
    }

    // The stated day is 1 March 2027 (m_oggi). A repeating row goes on where a plain one would
    // go, and only then; `dopo` empty: the row is gone.
    void repeatingRowsMoveWhenAPlainOneWouldGo_data()
    {
        QTest::addColumn<int>("elimina");
        QTest::addColumn<int>("giorni");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("regola");
        QTest::addColumn<int>("anticipo");
        QTest::addColumn<QString>("dopo");
        QTest::addColumn<QVariant>("differenza");

        // Works out the count for the far dates from m_oggi, so that no such number has to be kept
        // right by hand.
        const auto conteggio = [this](const char* d) {
            return QVariant(m_oggi.daysTo(QDate::fromString(QLatin1String(d), Qt::ISODate)));
        };
        // 28 February is yesterday, and policy 1 would purge a plain row. This one moves to the
        // next year and keeps its rule.
        QTest::newRow("at once: yesterday goes on a year")
            << 1 << 1 << "2027-02-28"
            << "FREQ=YEARLY" << 5 << "2028-02-28" << conteggio("2028-02-28");
        QTest::newRow("at once: today stays") << 1 << 1 << "2027-03-01"
                                              << "FREQ=YEARLY" << 5 << "2027-03-01" << QVariant(0);
        QTest::newRow("after 3 days: 2 past stays")
            << 2 << 3 << "2027-02-27"
            << "FREQ=WEEKLY" << 5 << "2027-02-27" << QVariant(-2);
        // 26 February is 3 days past, which a delay of 3 purges. A week on is 5 March, 4 days
        // ahead. The row above, 2 days past, is not moved yet.
        QTest::newRow("after 3 days: 3 past goes on a week")
            << 2 << 3 << "2027-02-26"
            << "FREQ=WEEKLY" << 5 << "2027-03-05" << QVariant(4);
        // Without a purge the row waits for its next day to come within the notice. 20 March is 19
        // days ahead, more than 5, so the missed day stays, 9 days past.
        QTest::newRow("never: missed stays until the next is due")
            << 0 << 1 << "2027-02-20"
            << "FREQ=MONTHLY" << 5 << "2027-02-20" << QVariant(-9);
        QTest::newRow("never: goes on once the next is due")
            << 0 << 1 << "2027-02-03"
            << "FREQ=MONTHLY" << 5 << "2027-03-03" << QVariant(2);
        // 6 March is 5 days ahead, equal to Anticipo, and that is enough to move. The limit is the
        // same as in the due view.
        QTest::newRow("never: the notice's last day counts")
            << 0 << 1 << "2027-02-06"
            << "FREQ=MONTHLY" << 5 << "2027-03-06" << QVariant(5);
        // The years 2025 to 2027 have no 29 February. The row skips them and is not shifted to the
        // 28th or to 1 March.
        QTest::newRow("29 February yearly skips the common years")
            << 1 << 1 << "2024-02-29"
            << "FREQ=YEARLY" << 5 << "2028-02-29" << conteggio("2028-02-29");
        QTest::newRow("monthly on the 31st skips the shorter months")
            << 1 << 1 << "2027-01-31"
            << "FREQ=MONTHLY" << 5 << "2027-03-31" << QVariant(30);
        // The next day may be today itself: the search stops at the first occurrence that is not
        // past, so the count is 0 and not that of 2029.
        QTest::newRow("every 2 years lands on today")
            << 1 << 1 << "2025-03-01"
            << "FREQ=YEARLY;INTERVAL=2" << 5 << "2027-03-01" << QVariant(0);
        // 424 daily steps in one pass: the row comes straight to today and does not need a pass
        // for each missed day.
        QTest::newRow("daily, a year missed, comes to today")
            << 1 << 1 << "2026-01-01"
            << "FREQ=DAILY" << 5 << "2027-03-01" << QVariant(0);
        QTest::newRow("until ahead: goes on")
            << 1 << 1 << "2027-02-27"
            << "FREQ=WEEKLY;UNTIL=20270310" << 5 << "2027-03-06" << QVariant(5);
        QTest::newRow("until past: purged as a plain row")
            << 1 << 1 << "2027-02-20"
            << "FREQ=WEEKLY;UNTIL=20270225" << 5 << "" << QVariant();
        // The end, 5 March, is still ahead, but the next occurrence would be 6 March. What counts
        // is whether an occurrence is left, not whether the rule has run out today.
        QTest::newRow("until before the next occurrence: purged")
            << 1 << 1 << "2027-02-27"
            << "FREQ=WEEKLY;UNTIL=20270305" << 5 << "" << QVariant();
        // The rule has no occurrence left to move to and policy 0 purges nothing, so the row stays
        // where it was, 58 days past.
        QTest::newRow("until past, never: stays as a plain row")
            << 0 << 1 << "2027-01-02"
            << "FREQ=WEEKLY;UNTIL=20270110" << 5 << "2027-01-02" << QVariant(-58);
        // The rule has a part the pass does not follow, so the row is treated as one without a
        // rule and purged, not moved to a guessed day.
        QTest::newRow("a rule of another shape: plain")
            << 1 << 1 << "2027-02-20"
            << "FREQ=WEEKLY;BYDAY=MO,TU" << 5 << "" << QVariant();
        QTest::newRow("no rule: plain") << 1 << 1 << "2027-02-20"
                                        << "" << 5 << "" << QVariant();
    }

    void repeatingRowsMoveWhenAPlainOneWouldGo()
    {
        QFETCH(int, elimina);
        QFETCH(int, giorni);
        QFETCH(QString, data);
        QFETCH(QString, regola);
        QFETCH(int, anticipo);
        QFETCH(QString, dopo);
        QFETCH(QVariant, differenza);
        {
            // Rows and settings are written in SQL, because the field Ripetizione is not among
            // those scrivi() fills. "altra" already has its right count of 1, so the pass has no
            // reason to write it.
            ConnessioneEsterna esterna(m_percorso, password);
            QVERIFY(esterna.esegui(
                QStringLiteral("UPDATE Config SET Elimina = %1, giorni = %2;"
                               "INSERT INTO Impegni (Data, Descrizione, Anticipo, Differenza, "
                               "Ripetizione) VALUES ('%3', 'r', %4, 999, %5);"
                               "INSERT INTO Impegni (Data, Descrizione, Anticipo, Differenza) "
                               "VALUES ('2027-03-02', 'altra', 1, 1);")
                    .arg(elimina)
                    .arg(giorni)
                    .arg(data)
                    .arg(anticipo)
                    .arg(regola.isEmpty() ? QStringLiteral("NULL") : u'\'' + regola + u'\'')));
        }
        passa();
        Generale::rilasciaManiglie();
        // The shell built for Windows ends its lines with CR LF.
        const QString righe = sqlcipher(m_percorso, password,
            "SELECT Data, quote(Differenza), quote(Ripetizione) FROM Impegni "
            "WHERE Descrizione = 'r';\n")
                                  .remove(u'\r');
        // No output at all is expected when the row is gone. Otherwise one line: the new date, the
        // count, and the rule unchanged, in quotes or NULL.
        const QString atteso = dopo.isEmpty()
            ? QString()
            : QStringLiteral("%1|%2|%3\n")
                  .arg(dopo, differenza.toString(),
                      regola.isEmpty() ? QStringLiteral("NULL") : u'\'' + regola + u'\'');
        QCOMPARE(righe, atteso);
        // The rows the rule does not touch are left as they were, and a second pass on the
        // same day changes nothing.
        const QString prima = sqlcipher(m_percorso, password, "SELECT * FROM Impegni;\n");
        QVERIFY(prima.contains(QStringLiteral("2027-03-02|||altra|1|1|")));
        // The same day again: a row that has just moved is no longer past, so it must not move a
        // second time.
        passa();
        Generale::rilasciaManiglie();
        QCOMPARE(sqlcipher(m_percorso, password, "SELECT * FROM Impegni;\n"), prima);
    }

    // A later pass on the connection of the last one: whatever changed since, by whichever way,
    // is counted and purged as a pass over every row would.
    void laterPassCountsWhatChangedSince_data()
    {
        QTest::addColumn<QString>("cambiamento");
        QTest::addColumn<int>("giornoDopo");
        QTest::addColumn<QVariantMap>("attesi"); // description -> count; a purged row is missing
        // The counts for the three rows in one call. The plain case is -3, 0 and 4, and each test
        // changes only the number its event should change.
        const auto conteggi = [](qint64 passata, qint64 oggi, qint64 futura) {
            return QVariantMap { { QStringLiteral("passata"), passata },
                { QStringLiteral("oggi"), oggi }, { QStringLiteral("futura"), futura } };
        };
        QTest::newRow("nothing") << QStringLiteral("nothing") << 0 << conteggi(-3, 0, 4);
        // The date is the same and only the count was spoiled, so the pass must notice the other
        // program's write and put 4 back.
        QTest::newRow("another program's count")
            << QStringLiteral("external count") << 0 << conteggi(-3, 0, 4);
        QTest::newRow("another program's date")
            << QStringLiteral("external date") << 0 << conteggi(-3, 0, 14);
        QTest::newRow("a date saved, no rows named")
            << QStringLiteral("saved date") << 0 << conteggi(-3, 0, 10);
        QTest::newRow("this program's counts")
            << QStringLiteral("own counts") << 0 << conteggi(-3, 0, 4);
        QTest::newRow("more rows changed than are followed")
            << QStringLiteral("many rows") << 0 << conteggi(-3, 0, 4);
        // Nothing was written, and yet each count is one lower, so the pass may not skip rows
        // because they are unchanged.
        QTest::newRow("a new day") << QStringLiteral("nothing") << 1 << conteggi(-4, -1, 3);
        // Policy 1 now purges "passata". The number given for it is a placeholder, and its key is
        // taken out at once.
        QVariantMap senzaPassata = conteggi(0, 0, 4);
        senzaPassata.remove(QStringLiteral("passata"));
        QTest::newRow("the purge set since") << QStringLiteral("purge") << 0 << senzaPassata;
    }

    void laterPassCountsWhatChangedSince()
    {
        QFETCH(QString, cambiamento);
        QFETCH(int, giornoDopo);
        QFETCH(QVariantMap, attesi);
        scrivi({ { QStringLiteral("passata"), giorno(-3) }, { QStringLiteral("oggi"), giorno(0) },
            { QStringLiteral("futura"), giorno(4) } });
        // 5000 more rows, all for tomorrow, so their right count is 1. Changing them all at once
        // goes past the number of single rows that are followed.
        if (cambiamento == u"many rows")
            sqlDiretto(m_percorso, password,
                ("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
                 "INSERT INTO Impegni (Data, Descrizione, Anticipo, Differenza) SELECT '"
                    + Base::testoIso(giorno(1)) + "', 'riga', 1, 999 FROM n;")
                    .toUtf8());
        // The pass that the later one is measured against. scrivi() left its stale 999 in the
        // rows, so this is also what first makes the counts right.
        passa();
        // The pass's handles stay, as the window holds them.
        const auto esterno
            = [&](const QString& sql) { sqlDiretto(m_percorso, password, (sql + u';').toUtf8()); };
        if (cambiamento == u"external count") {
            esterno(QStringLiteral("UPDATE Impegni SET Differenza = 999 WHERE Descrizione = "
                                   "'futura'"));
        } else if (cambiamento == u"external date") {
            esterno(QStringLiteral("UPDATE Impegni SET Data = '%1' WHERE Descrizione = 'futura'")
                        .arg(Base::testoIso(giorno(14))));
        } else if (cambiamento == u"saved date") {
            // Moves the program's own cursor to the row and saves through it. The loop needs no
            // check for the end, since "futura" was written above and policy 0 keeps it.
            Recordset& rs = Generale::rsImpegni;
            for (rs.MoveFirst(); rs.Fields(Campo::Descrizione).Value().toString() != u"futura";)
                rs.MoveNext();
            rs.Edit();
            rs.Collect(Campo::Data, giorno(10));
            rs.Update();
        } else if (cambiamento == u"own counts" || cambiamento == u"many rows") {
            // Through the program's own connection but not through the table cursor: the change
            // comes from inside, and no single row has been named to the pass.
            Generale::dbImpegni.Execute(QStringLiteral("UPDATE Impegni SET Differenza = 999"));
        } else if (cambiamento == u"purge") {
            // No MoveFirst is needed: the pass has left the settings cursor on its row, as
            // emptyTableIsNoFailure checks as well.
            Generale::rsConfig.Edit();
            Generale::rsConfig.Collect(Campo::Elimina, 1);
            Generale::rsConfig.Update();
        }
        Generale::apriDatabase(m_percorso, password);
        // No rows are named here, so finding out what changed since the last pass is left entirely
        // to the pass.
        Generale::aggiornaConteggi(giorno(giornoDopo));
        QVariantMap contati;
        const auto tutti = conteggi();
        // Only the three named rows are compared. In "many rows" the map holds one more key,
        // "riga", which would otherwise make it differ.
        for (const QString& nome :
            { QStringLiteral("passata"), QStringLiteral("oggi"), QStringLiteral("futura") })
            if (tutti.contains(nome))
                contati.insert(nome, tutti.value(nome));
        QCOMPARE(contati, attesi);
        // The map keeps one value per description, so the 5000 rows called "riga" collapse into
        // one there. The file is asked directly whether one of them still has a wrong count.
        if (cambiamento == u"many rows")
            QCOMPARE(sqlcipher(m_percorso, password,
                         "SELECT count(*) FROM Impegni WHERE Differenza <> 1 AND Descrizione = "
                         "'riga';")
                         .trimmed(),
                QStringLiteral("0"));
    }

    void viewKeptFromAnEarlierPassStaysUsable()
    {
        scrivi({ { QStringLiteral("a"), giorno(1) }, { QStringLiteral("b"), giorno(2) } });
        passa();
        Generale::scegliVista(true);
        // A copy taken from the module before the second pass, as a window might still hold one.
        Store::Recordset vecchia = Generale::rsVista;
        passa(); // replaces the database handle and the table cursors
        // Moves the old view after the handles it came from have been replaced, so it must still
        // be able to reach its rows, not just show the one it stood on.
        vecchia.MoveLast();
        QCOMPARE(
            vecchia.Fields(QStringLiteral("Descrizione")).Value().toString(), QStringLiteral("b"));
    }
};

QTEST_GUILESS_MAIN(TestPassataDiAggiornamento)
#include "tst_passata_di_aggiornamento.moc"
