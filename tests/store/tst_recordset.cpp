// The engine layer as its callers use it: cursor positions and markers, the
// edit buffer, deletes inside a walk, values without a value, the date field,
// and handles that outlive the database handle they came from.

#include "common/avvisi_attesi.h"
#include "common/connessione_esterna.h"
#include "common/database_di_prova.h"
#include "common/file_di_prova.h"

#include "base/testo_data.h"
#include "store/database.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Store;

// One misuse of the store, done on a database and a cursor on its only row.
using Sbaglio = std::function<void(Store::Database&, Store::Recordset&)>;
// QTest::addColumn and QFETCH carry values as QVariant, which needs the type declared to Qt. The
// macro has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(Sbaglio)

// What happens to the file after a mark was made (the mark itself may be replaced).
using DopoIlSegno = std::function<void(Store::Database&, Store::Database::Segno&)>;
// The mark comes by reference, so a data row can put another one in its place before the test asks
// what changed since.
Q_DECLARE_METATYPE(DopoIlSegno)

namespace {
// The day the date texts are read on.
const QDate oggiDelleDate(2027, 4, 15);
} // namespace

namespace {

// The text holds ";PWD=" inside itself, besides a blank, an equals sign and accents.
// passwordIsEverythingAfterTheMarker relies on this: its wrong key "prova" is what remains when
// the text is cut at the inner semicolon.
const QString password = QStringLiteral("prova;PWD=è x=1 ü");

// Runs SQL on its own connection, as another program would.
void sqlEsterno(const QString& percorso, const QString& sql, const QString& chiave = password)
{
    sqlDiretto(percorso, chiave, sql.toUtf8());
}

// The keys of a query's rows in the order the engine gives them for the text as written.
QList<qint64> chiaviDellaQuery(const QString& percorso, const char* sql)
{
    // A statement that does not prepare gives an empty list and no error, so the tests that call
    // this check the size of the list before they compare it.
    QList<qint64> chiavi;
    const ConnessioneEsterna c(percorso, password);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.motore(), sql, -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            chiavi.append(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return chiavi;
}

} // namespace

// One temporary folder serves the whole class. QTest calls init before each test function and each
// data row, so every case starts from a new database at the same path, and a test may leave its
// rows behind.
class TestRecordset : public QObject {
    Q_OBJECT

    QTemporaryDir m_cartella;
    QString m_percorso;

    // Many tests call this for one expression, as in apri().OpenRecordset(...), and the handle is
    // gone at the end of the statement. That works because a cursor keeps what it needs, which
    // cursorOutlivesItsDatabaseHandle checks.
    Database apri() const
    {
        return OpenDatabase(m_percorso, false, false, stringaDiConnessione(password));
    }

    // Rows with descriptions "r1".."rN" and day counts 1..N.
    void riempi(int righe)
    {
        Database db = apri();
        Recordset rs = db.OpenRecordset(QStringLiteral("Impegni"));
        // One transaction holds all the rows. Leaving before conferma would undo them, as
        // rollbackLeavesEveryRowAsBefore shows.
        Transazione t(db);
        // The count equals the row's number, so the views sorted by count give r1, r2 and so on.
        // With a notice of 5, the rows r1 to r5 are due and r6 would not be.
        for (int i = 1; i <= righe; ++i) {
            rs.AddNew();
            rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("r%1").arg(i));
            rs.Collect(QStringLiteral("Differenza"), i);
            rs.Collect(QStringLiteral("Anticipo"), 5);
            rs.Update();
        }
        t.conferma();
    }

    // The read goes through Fields, so it throws ErroreDiArchivio on a marker or on the gap of a
    // deleted row. Some tests call it for that exception alone.
    static QString descrizione(const Recordset& rs)
    {
        return rs.Fields(QStringLiteral("Descrizione")).Value().toString();
    }

private slots:
    void init()
    {
        soloAvvisiAttesi();
        QVERIFY(m_cartella.isValid());
        m_percorso = percorsoDatabase(m_cartella.path());
        // The result is not checked, because before the first test there is no file to remove.
        QFile::remove(m_percorso);
        creaDatabaseDiProva(m_percorso, password);
    }

    void newDatabaseHasTheSettingsRow()
    {
        Recordset config = apri().OpenRecordset(QStringLiteral("Config"));
        QCOMPARE(config.RecordCount(), 1);
        config.MoveFirst();
        QCOMPARE(config.Fields(QStringLiteral("Elimina")).Value(), QVariant(qint64(0)));
        QCOMPARE(config.Fields(QStringLiteral("giorni")).Value(), QVariant(qint64(1)));
        QCOMPARE(config.Fields(QStringLiteral("Startup")).Value(), QVariant(qint64(0)));
        // A cursor just opened stands on the begin marker only when there are no rows, so this
        // line says that a new database has no appointments.
        QVERIFY(apri().OpenRecordset(QStringLiteral("Impegni")).Bof());
    }

    // A view's rows come in the order of its query as written, ties included: many rows
    // share each count, some have none, and a few files hold counts or keys that the
    // program itself never writes.
    void viewsKeepTheQueryOrder_data()
    {
        // Both columns hold SQL: the view's text, and the statements that fill the table before
        // the view is opened.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("righe");
        // 500 rows, seven counts from -3 to 9 and a few without one.
        const QString pari
            = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 499) INSERT INTO Impegni (Data, Descrizione, Anticipo, "
                             "Differenza) SELECT '2031-05-17', 'riga ' || i, i % 7, "
                             "CASE WHEN i % 11 = 0 THEN NULL ELSE (i * 37) % 13 - 3 END FROM n;");
        // The base rows are full of ties: i = 1 gives 37 % 13 - 3 = 8 and i = 14 gives 518 % 13 -
        // 3 = 8 as well, while multiples of 11 get no count. In the case with large keys, the
        // second update misses the rows the first one moved, since adding 8589934592 leaves the
        // remainder by 4 unchanged. In the last case 40,000 rows share 400 counts, 100 rows each.
        const struct {
            const char* nome;
            QString righe;
        } casi[] = {
            { "ties and no count", pari },
            { "rows deleted in between",
                pari + QStringLiteral("DELETE FROM Impegni WHERE \"ID Impegni\" % 3 = 1;") },
            { "counts far apart",
                pari
                    + QStringLiteral("UPDATE Impegni SET Differenza = Differenza * 400000 "
                                     "WHERE \"ID Impegni\" % 5 = 0;") },
            { "a count that is text or a fraction",
                pari
                    + QStringLiteral("UPDATE Impegni SET Differenza = 'tre' WHERE \"ID "
                                     "Impegni\" % 50 = 7; UPDATE Impegni SET Differenza = 2.5 "
                                     "WHERE \"ID Impegni\" % 50 = 9;") },
            { "keys beyond 32 bits and below zero",
                pari
                    + QStringLiteral("UPDATE Impegni SET \"ID Impegni\" = \"ID Impegni\" + "
                                     "8589934592 WHERE \"ID Impegni\" % 4 = 0; UPDATE Impegni "
                                     "SET \"ID Impegni\" = -\"ID Impegni\" WHERE \"ID "
                                     "Impegni\" % 4 = 1;") },
            { "40,000 rows",
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 39999) INSERT INTO Impegni (Data, Descrizione, "
                               "Anticipo, Differenza) SELECT '2031-05-17', 'riga ' || i, "
                               "1 + i % 30, (i * 7919) % 400 - 100 FROM n;") },
        };
        // Each of the six fillings runs under both views, which makes twelve data rows.
        for (const auto& caso : casi) {
            QTest::addRow("full view, %s", caso.nome)
                << QString::fromLatin1(queryTutti) << caso.righe;
            QTest::addRow("due view, %s", caso.nome)
                << QString::fromLatin1(queryInScadenza) << caso.righe;
        }
    }

    void viewsKeepTheQueryOrder()
    {
        QFETCH(QString, query);
        QFETCH(QString, righe);
        sqlEsterno(m_percorso, righe);
        // The expected order comes from the engine running the query text on a separate
        // connection, so the store's own sorting is compared with something it had no part in.
        const QList<qint64> attese = chiaviDellaQuery(m_percorso, query.toUtf8().constData());
        // A query that failed or a filling that inserted nothing would leave two empty lists, and
        // those would compare equal.
        QVERIFY(attese.size() > 100);
        // TipoVista::perDifferenza tells the store that the view is sorted by the count, which
        // makes it do the sorting itself. Without it this test would not reach that path.
        Recordset vista = apri().OpenRecordset(query, TipoVista::perDifferenza);
        QCOMPARE(vista.RecordCount(), attese.size());
        QList<qint64> lette;
        for (vista.MoveFirst(); !vista.Eof(); vista.MoveNext())
            lette.append(vista.Fields(Campo::IdImpegni).Value().toLongLong());
        QCOMPARE(lette, attese);
        // Backwards from the end, as the last-record button goes.
        QList<qint64> indietro;
        // Each key goes to the front of the list, so a correct backward walk rebuilds the forward
        // order and can be compared with the same expected keys.
        for (vista.MoveLast(); !vista.Bof(); vista.MovePrevious())
            indietro.prepend(vista.Fields(Campo::IdImpegni).Value().toLongLong());
        QCOMPARE(indietro, attese);
    }

    // The table cursor reaches every row by its key, however the keys lie: one after the
    // other, with gaps, beyond 32 bits or below zero, and rows it adds itself.
    void tableCursorKeepsEveryKey_data()
    {
        // The column holds an SQL expression in i, for i from 1 to 6000. It must give a different
        // key for each i, because the key column takes no duplicates.
        QTest::addColumn<QString>("chiavi");
        QTest::newRow("one after the other") << QStringLiteral("i");
        // Integer division drops the fraction, so i = 1, 2, 3, 4 give 1, 3, 4, 6, and the keys 2,
        // 5, 8 are missing.
        QTest::newRow("every third missing") << QStringLiteral("i + i / 2");
        // The distance between keys varies: i = 1 to 6 give 11, 17, 23, 29, 35 and 46.
        QTest::newRow("scattered") << QStringLiteral("i * 7 + (i * 7919) % 5");
        // Up to 3000 the keys follow one another, then they go by threes: 2999, 3000, 3003, 3006.
        QTest::newRow("runs, then scattered")
            << QStringLiteral("CASE WHEN i < 3000 THEN i ELSE 3000 + (i - 3000) * 3 END");
        // Six rows (i = 999, 1999 up to 5999) get keys above 32 bits. They come last in key order
        // and leave a hole in each run of small keys.
        QTest::newRow("runs beyond 32 bits")
            << QStringLiteral("CASE WHEN i % 1000 = 999 THEN 8589934592 + i ELSE i END");
        // The first 5999 keys stay small, up to 17997, and the last one alone needs more than 32
        // bits.
        QTest::newRow("scattered, the last beyond 32 bits")
            << QStringLiteral("CASE WHEN i = 6000 THEN 8589934592 ELSE i * 3 END");
        // The keys go from -4998 to 7000 in steps of 2, passing through 0 at i = 2500.
        QTest::newRow("below zero") << QStringLiteral("i * 2 - 5000");
    }

    void tableCursorKeepsEveryKey()
    {
        QFETCH(QString, chiavi);
        // arg puts the expression in both places, as the key and inside the description. The
        // parentheses around the second %1 keep the whole expression together before it is joined
        // to the text, so each row's description names its own key.
        sqlEsterno(m_percorso,
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 6000) INSERT INTO Impegni (\"ID Impegni\", Data, "
                           "Descrizione, Anticipo, Differenza) SELECT %1, '2031-05-17', "
                           "'riga ' || (%1), 5, 1 FROM n;")
                .arg(chiavi));
        const QList<qint64> attese
            = chiaviDellaQuery(m_percorso, "SELECT \"ID Impegni\" FROM Impegni");
        QCOMPARE(attese.size(), 6000);
        Database db = apri();
        Recordset rs = db.OpenRecordset(QStringLiteral("Impegni"));
        rs.AddNew();
        rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("nuova"));
        rs.Update();
        // The cursor counts its own new row at once, without being opened again.
        QCOMPARE(rs.RecordCount(), 6001);
        QList<qint64> lette;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            const qint64 chiave = rs.Fields(Campo::IdImpegni).Value().toLongLong();
            // The description is checked for the 6000 filled rows only; the row added through the
            // cursor comes after them and has a text without a key.
            lette.append(chiave);
            // Each row's own values, read from the file by its key.
            if (lette.size() <= attese.size())
                QCOMPARE(descrizione(rs), QStringLiteral("riga %1").arg(chiave));
        }
        // The added row stands at the end of the cursor, and its key is none of those already
        // there, even when the highest key is beyond 32 bits.
        rs.MoveLast();
        QCOMPARE(descrizione(rs), QStringLiteral("nuova"));
        QCOMPARE(lette.mid(0, attese.size()), attese);
        QVERIFY(!attese.contains(lette.last()));
    }

    // Every pass opens the table and the views again on the connection the earlier cursors
    // still hold. Whatever was written in between (through a cursor, by a statement, by
    // another program, undone by a rollback), each open gives the rows and the order that a
    // fresh connection reads for the same text.
    void reopenedCursorsFollowEveryWrite()
    {
        // The filling has 3000 rows with counts from -5 to 17, and every 97th row has none, so the
        // views begin with many ties and some missing values.
        sqlEsterno(m_percorso,
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 2999) INSERT INTO Impegni (Data, Descrizione, Anticipo, "
                           "Differenza) SELECT '2031-05-17', 'riga ' || i, 1 + i % 9, "
                           "CASE WHEN i % 97 = 0 THEN NULL ELSE (i * 37) % 23 - 5 END FROM n;"));
        const QString tabella = QStringLiteral("Impegni");
        // This array and the next one go together by index: 0 is the table, 1 the full view, 2 the
        // due view. The loop below also depends on 0 being the table when it chooses the
        // TipoVista.
        const QString testi[]
            = { tabella, QString::fromLatin1(queryTutti), QString::fromLatin1(queryInScadenza) };
        const QString sqlDi[] = { QStringLiteral("SELECT \"ID Impegni\" FROM Impegni"),
            QString::fromLatin1(queryTutti), QString::fromLatin1(queryInScadenza) };
        Database db = apri();
        // Another program that only reads, open throughout: it changes nothing of the file.
        const ConnessioneEsterna lettore(m_percorso, password);
        // The statement is prepared and finalized within each call. One left unfinished would keep
        // its read open, and this connection would go on seeing the file as it was before the
        // later writes.
        const auto chiaviDi = [&](const char* sql) {
            QList<qint64> chiavi;
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(lettore.motore(), sql, -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW)
                    chiavi.append(sqlite3_column_int64(st, 0));
            sqlite3_finalize(st);
            return chiavi;
        };
        // Held cursors keep the earlier reads alive while the file changes, which is the situation
        // the test is about.
        QList<Recordset> tenuti;
        // The seed is fixed, so each run makes the same writes in the same order and a failure can
        // be repeated.
        QRandomGenerator caso(19);
        // The counts drawn go from -8 to 21, so they fall on both sides of zero and repeat often.
        const auto conteggioACaso = [&] { return QVariant(qint64(caso.bounded(30)) - 8); };
        // The step is from 0 to one less than the number of rows, so the cursor lands on a row and
        // not on the end marker. It needs at least one row: MoveFirst throws on an empty cursor.
        const auto rigaACaso = [&](Recordset& rs) {
            rs.MoveFirst();
            rs.Move(int(caso.bounded(rs.RecordCount())));
        };
        QStringList fatti;
        for (int passo = 0; passo < 160; ++passo) {
            Recordset rs = db.OpenRecordset(tabella);
            const int scelta = int(caso.bounded(11));
            QString fatto;
            // An empty table has no row to edit or delete, so the pass adds one instead. Otherwise
            // the eleven draws go to the cases, three of them to the plain edit.
            switch (rs.RecordCount() == 0 ? 3 : scelta) {
            case 0:
            case 1:
            case 2: // a save: one row's count and notice change
                rigaACaso(rs);
                rs.Edit();
                rs.Collect(QStringLiteral("Differenza"), conteggioACaso());
                rs.Collect(QStringLiteral("Anticipo"), qint64(caso.bounded(10)));
                rs.Update();
                fatto = QStringLiteral("edit");
                break;
            case 3: // a new appointment
                rs.AddNew();
                rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("nuova"));
                rs.Collect(QStringLiteral("Differenza"), conteggioACaso());
                rs.Collect(QStringLiteral("Anticipo"), qint64(3));
                rs.Update();
                fatto = QStringLiteral("add");
                break;
            case 4: // a deletion
                rigaACaso(rs);
                rs.Delete();
                fatto = QStringLiteral("delete");
                break;
            case 5: // a statement over a few rows, as a save's recount
                // The remainder by 500 picks about six rows of the first 3000, few beside the
                // statement of case 6, which touches about one row in seven.
                db.Execute(QStringLiteral("UPDATE Impegni SET Differenza = Differenza + 1 "
                                          "WHERE \"ID Impegni\" % 500 = ?1"),
                    { qint64(caso.bounded(500)) });
                fatto = QStringLiteral("few");
                break;
            case 6: // a statement over many rows, as a pass on a new day
                db.Execute(QStringLiteral("UPDATE Impegni SET Differenza = Differenza - 1 "
                                          "WHERE \"ID Impegni\" % 7 = ?1"),
                    { qint64(caso.bounded(7)) });
                fatto = QStringLiteral("many");
                break;
            case 7: { // writes undone
                // The transaction ends with the braces of this case, without conferma, so the edit
                // and the addition are both undone before the cursors are opened again below.
                Transazione t(db);
                rigaACaso(rs);
                rs.Edit();
                rs.Collect(QStringLiteral("Differenza"), conteggioACaso());
                rs.Update();
                rs.AddNew();
                rs.Collect(QStringLiteral("Differenza"), conteggioACaso());
                rs.Update();
                fatto = QStringLiteral("rollback");
                break;
            }
            case 8: // another program
                // The write comes from a connection of its own, so the open handle learns nothing
                // of it from its own statements.
                sqlEsterno(m_percorso,
                    QStringLiteral("UPDATE Impegni SET Differenza = -Differenza WHERE \"ID "
                                   "Impegni\" IN (SELECT \"ID Impegni\" FROM Impegni "
                                   "ORDER BY Descrizione LIMIT 3)"));
                fatto = QStringLiteral("other program");
                break;
            case 9: // a count the views' sort cannot take, then a whole number again
                rigaACaso(rs);
                rs.Edit();
                rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("testo"));
                rs.Update();
                // The statement turns over every row named 'testo': a number becomes the text
                // 'tre' and a text becomes 4. A row marked in one pass is therefore usually a
                // whole number again after the next pass that comes here.
                db.Execute(QStringLiteral("UPDATE Impegni SET Differenza = CASE WHEN "
                                          "typeof(Differenza) = 'text' THEN 4 ELSE 'tre' END "
                                          "WHERE Descrizione = 'testo'"));
                fatto = QStringLiteral("text count");
                break;
            default: // every row at once, then a few back
                // One draw in four empties the table and puts in 400 rows with counts from -2 to
                // 8. The others write nothing, because an open after no change has to be right
                // too.
                if (caso.bounded(4) == 0) {
                    db.Execute(QStringLiteral("DELETE FROM Impegni"));
                    db.Execute(QStringLiteral(
                        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE "
                        "i < 399) INSERT INTO Impegni (Descrizione, Differenza, Anticipo) "
                        "SELECT 'di nuovo', i % 11 - 2, i % 5 FROM n"));
                    fatto = QStringLiteral("emptied");
                } else {
                    fatto = QStringLiteral("nothing");
                }
                break;
            }
            fatti.append(fatto);
            // A pass: the old cursors stay held, as a view kept from an earlier pass does.
            tenuti.append(rs);
            // Each text is read first by the outside connection and then opened through the store,
            // with no write between the two, so both lists speak of the same state of the file.
            for (int i = 0; i < 3; ++i) {
                const QList<qint64> attese = chiaviDi(sqlDi[i].toUtf8().constData());
                Recordset aperto = db.OpenRecordset(
                    testi[i], i == 0 ? TipoVista::qualsiasi : TipoVista::perDifferenza);
                QList<qint64> lette;
                // A delete of all rows followed by nothing else would leave a cursor on which
                // MoveFirst throws, so the walk is made only when there are rows.
                if (aperto.RecordCount() > 0)
                    for (aperto.MoveFirst(); !aperto.Eof(); aperto.MoveNext())
                        lette.append(aperto.Fields(Campo::IdImpegni).Value().toLongLong());
                // The message names the text that went wrong and lists all the writes up to that
                // pass, which a plain comparison of two lists would not tell.
                if (lette != attese)
                    QFAIL(
                        qPrintable(QStringLiteral("%1 after %2").arg(testi[i], fatti.join(u' '))));
                QCOMPARE(aperto.RecordCount(), attese.size());
                tenuti.append(aperto);
            }
            // A pass adds four cursors, its own and three reopened ones. When the list reaches 16
            // the oldest four go, so the cursors of the last three passes stay held.
            if (tenuti.size() > 12)
                tenuti.remove(0, 4);
        }
        // Whoever changes the seed, the number of passes or the order of the draws learns here if
        // the run no longer reaches these two cases.
        QVERIFY(fatti.contains(QStringLiteral("emptied")));
        QVERIFY(fatti.contains(QStringLiteral("rollback")));
    }

    // The store sorts a view by its count itself only when told that the view is sorted by it
    // alone: a view said to be one that is not is the program's mistake, not a wrong order.
    void viewSortedByCountMustEndWithThatOrder()
    {
        riempi(5);
        const Database db = apri();
        // The refusal comes at the open, before a row is read, and as ErroreDiProgrammazione,
        // which the skip rule does not swallow.
        QVERIFY_THROWS_EXCEPTION(ErroreDiProgrammazione,
            db.OpenRecordset(QStringLiteral("SELECT ALL * FROM Impegni ORDER BY Descrizione;"),
                TipoVista::perDifferenza));
    }

    void passwordIsEverythingAfterTheMarker()
    {
        // The password holds the marker itself, blanks and accents; a prefix of
        // it, or the same text in another case, is a different key.
        QVERIFY(apri().aperto());
        // "prova" is the password up to its first semicolon, the key that would result if the
        // connection string were split at semicolons.
        QVERIFY_THROWS_EXCEPTION(
            ErroreDiArchivio, OpenDatabase(m_percorso, false, false, QStringLiteral(";PWD=prova")));
        // The upper-case text differs in its accented letters too, so a comparison that ignores
        // case would be caught on both kinds.
        QVERIFY_THROWS_EXCEPTION(ErroreDiArchivio,
            OpenDatabase(m_percorso, false, false, stringaDiConnessione(password.toUpper())));
    }

    void moves_data()
    {
        QTest::addColumn<int>("righe");
        // The moves are separated by single blanks and done in order on a cursor over the full
        // view, where row k is "rk".
        QTest::addColumn<QString>("mosse");
        QTest::addColumn<QString>("atteso"); // "BOF", "EOF" or the description

        // F first, L last, N next, P previous, +k / -k Move(k)
        QTest::newRow("first") << 3 << "F"
                               << "r1";
        QTest::newRow("last") << 3 << "L"
                              << "r3";
        QTest::newRow("previous from first reaches BOF") << 3 << "F P"
                                                         << "BOF";
        QTest::newRow("next from BOF reaches first") << 3 << "F P N"
                                                     << "r1";
        QTest::newRow("next from last reaches EOF") << 3 << "L N"
                                                    << "EOF";
        QTest::newRow("previous from EOF reaches last") << 3 << "L N P"
                                                        << "r3";
        // The two extra steps at the end marker must not be counted: if they were, one step back
        // would not be enough to reach r3.
        QTest::newRow("next at EOF stays on EOF") << 3 << "L N N N P"
                                                  << "r3";
        // From row 2 of 3, two steps would lead to row 4, and the cursor stops at the marker
        // instead.
        QTest::newRow("Move 2 from second to last lands on EOF") << 3 << "F N +2"
                                                                 << "EOF";
        // From row 2, two steps back lead to position 0, which is the begin marker and not the
        // first row.
        QTest::newRow("Move -2 from second lands on BOF") << 3 << "F N -2"
                                                          << "BOF";
        // F and +2 reach r3, N goes on to r4 and P comes back to r3.
        QTest::newRow("Move 2 then back one") << 10 << "F +2 N P"
                                              << "r3";
        // F and four steps reach r5, and two more give r7.
        QTest::newRow("Move 2 in the middle") << 10 << "F N N N N +2"
                                              << "r7";
        QTest::newRow("Move -2 in the middle") << 10 << "L -2"
                                               << "r8";
        QTest::newRow("Move 0 stays") << 3 << "L +0"
                                      << "r3";
        QTest::newRow("one row: next is EOF") << 1 << "F N"
                                              << "EOF";
        QTest::newRow("one row: last is first") << 1 << "L"
                                                << "r1";
    }

    void moves()
    {
        QFETCH(int, righe);
        QFETCH(QString, mosse);
        QFETCH(QString, atteso);
        riempi(righe);
        Recordset rs = apri().OpenRecordset(QString::fromLatin1(queryTutti));
        QCOMPARE(rs.RecordCount(), righe);
        // Text other than the four letters goes to Move as a number, so a new letter in the data
        // needs a branch of its own here.
        for (const QString& m : mosse.split(u' ')) {
            if (m == u"F")
                rs.MoveFirst();
            else if (m == u"L")
                rs.MoveLast();
            else if (m == u"N")
                rs.MoveNext();
            else if (m == u"P")
                rs.MovePrevious();
            else
                rs.Move(m.toInt());
        }
        // When there are rows, the two markers exclude each other, and neither is a row: reading a
        // field there has to throw, not give the value of the nearest row.
        if (atteso == u"BOF") {
            QVERIFY(rs.Bof());
            QVERIFY(!rs.Eof());
            QVERIFY_THROWS_EXCEPTION(
                ErroreDiArchivio, rs.Fields(QStringLiteral("Descrizione")).Value());
        } else if (atteso == u"EOF") {
            QVERIFY(rs.Eof());
            QVERIFY(!rs.Bof());
            QVERIFY_THROWS_EXCEPTION(
                ErroreDiArchivio, rs.Fields(QStringLiteral("Descrizione")).Value());
        } else {
            QVERIFY(!rs.Bof() && !rs.Eof());
            QCOMPARE(descrizione(rs), atteso);
        }
    }

    void emptyCursorFailsEveryRowOperation()
    {
        Recordset rs = apri().OpenRecordset(QStringLiteral("Impegni"));
        QCOMPARE(rs.RecordCount(), 0);
        // Without rows both markers hold at once, so a loop that tests either one ends
        // immediately.
        QVERIFY(rs.Bof() && rs.Eof());
        QVERIFY_THROWS_EXCEPTION(ErroreDiArchivio, rs.MoveFirst());
        // MoveNext throws on a cursor that was opened empty, while at the end marker of a cursor
        // with rows it is accepted and changes nothing, as the moves test shows.
        QVERIFY_THROWS_EXCEPTION(ErroreDiArchivio, rs.MoveNext());
        QVERIFY_THROWS_EXCEPTION(ErroreDiArchivio, rs.Fields(QStringLiteral("Data")).Value());
        QVERIFY_THROWS_EXCEPTION(ErroreDiArchivio, rs.Edit());
        QVERIFY_THROWS_EXCEPTION(ErroreDiArchivio, rs.Delete());
        // A cursor and a handle made without an open have nothing behind them, and their use must
        // end in the same kind of error.
        QVERIFY_THROWS_EXCEPTION(ErroreDiArchivio, Recordset().MoveFirst());
        QVERIFY_THROWS_EXCEPTION(
            ErroreDiArchivio, Database().OpenRecordset(QStringLiteral("Impegni")));
    }

    void deleteInsideTheWalkReachesTheNextRow()
    {
        // The purge deletes while it walks: after a delete the cursor stays on
        // the gap, the count drops at once, and MoveNext goes on with the next row.
        riempi(4);
        Database db = apri();
        Recordset rs = db.OpenRecordset(QStringLiteral("Impegni"));
        rs.MoveFirst();
        QStringList visti;
        while (!rs.Eof()) {
            visti << descrizione(rs);
            // One deleted row lies in the middle and the other is the last, so MoveNext has to
            // leave the gap once towards r3 and once towards the end marker.
            if (descrizione(rs) == u"r2" || descrizione(rs) == u"r4") {
                rs.Delete();
                // On the gap there is no row to read: neither the deleted values nor those of the
                // next row are given.
                QVERIFY_THROWS_EXCEPTION(ErroreDiArchivio, descrizione(rs));
            }
            rs.MoveNext();
        }
        QCOMPARE(visti, QStringList({ "r1", "r2", "r3", "r4" }));
        QCOMPARE(rs.RecordCount(), 2);
        // Going backwards the gaps are passed over: MoveLast finds r3 in place of the deleted r4,
        // and MovePrevious goes straight to r1.
        rs.MoveLast();
        QCOMPARE(descrizione(rs), QStringLiteral("r3"));
        rs.MovePrevious();
        QCOMPARE(descrizione(rs), QStringLiteral("r1"));
        // A new open counts the rows in the file, so the deletes are seen to have been written and
        // not just dropped from the cursor.
        QCOMPARE(apri().OpenRecordset(QString::fromLatin1(queryTutti)).RecordCount(), 2);
    }

    void deletingEveryRowLeavesBothMarkers()
    {
        riempi(2);
        Recordset rs = apri().OpenRecordset(QStringLiteral("Impegni"));
        rs.MoveFirst();
        rs.Delete();
        rs.MoveNext();
        rs.Delete();
        QCOMPARE(rs.RecordCount(), 0);
        // The count is already 0, yet MoveNext is accepted here because the cursor stands on the
        // gap of the last row. The MoveFirst below fails as on a cursor that was empty from the
        // start.
        rs.MoveNext(); // the walk that purged everything still ends
        QVERIFY(rs.Bof() && rs.Eof());
        QVERIFY_THROWS_EXCEPTION(ErroreDiArchivio, rs.MoveFirst());
    }

    void noValueIsNotTheEmptyText()
    {
        Database db = apri();
        Recordset rs = db.OpenRecordset(QStringLiteral("Impegni"));
        rs.AddNew();
        // The text is empty but not null, and it has to come back the same way. OraInizio and Data
        // are left unset and have to come back without a value.
        rs.Collect(QStringLiteral("Descrizione"), QString(""));
        // The number is given as text and read back below as 7, so Collect takes a text that is a
        // number. wrongValueForANumberIsRefused has the opposite case.
        rs.Collect(QStringLiteral("Anticipo"), QStringLiteral("7"));
        rs.Update();

        Recordset letto = db.OpenRecordset(QStringLiteral("Impegni"));
        letto.MoveFirst();
        const QVariant inizio = letto.Fields(QStringLiteral("OraInizio")).Value();
        const QVariant descr = letto.Fields(QStringLiteral("Descrizione")).Value();
        QVERIFY(inizio.isNull());
        QVERIFY(!descr.isNull());
        QCOMPARE(descr.toString(), QString());
        // The field is asked for as "anticipo" and written above as "Anticipo": names are found
        // whatever their case.
        QCOMPARE(letto.Fields(QStringLiteral("anticipo")).Value(), QVariant(qint64(7)));
        QVERIFY(letto.Fields(QStringLiteral("Data")).Value().isNull());
    }

    void addNewKeepsTheCurrentRowAndAssignsTheKey()
    {
        riempi(2);
        Recordset rs = apri().OpenRecordset(QStringLiteral("Impegni"));
        rs.MoveFirst();
        const qint64 primo = rs.Fields(QStringLiteral("ID Impegni")).Value().toLongLong();
        rs.AddNew();
        // The key belongs to the engine even in a new row. The refusal leaves the edit buffer
        // open, and the Collect and Update that follow go through.
        QVERIFY_THROWS_EXCEPTION(
            ErroreDiProgrammazione, rs.Collect(QStringLiteral("ID Impegni"), 99));
        rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("nuovo"));
        rs.Update();
        QCOMPARE(rs.RecordCount(), 3);
        // Adding a row does not move the cursor, so a caller that wants the new row has to go to
        // it, as MoveLast does below.
        QCOMPARE(descrizione(rs), QStringLiteral("r1"));
        rs.MoveLast();
        QCOMPARE(descrizione(rs), QStringLiteral("nuovo"));
        // The two rows from riempi have the keys primo and primo + 1, so the new key must be above
        // both.
        QVERIFY(rs.Fields(QStringLiteral("ID Impegni")).Value().toLongLong() > primo + 1);
    }

    void addNewAtTheEndMarkerStaysThere()
    {
        riempi(1);
        Recordset rs = apri().OpenRecordset(QStringLiteral("Impegni"));
        rs.MoveLast();
        rs.MoveNext();
        rs.AddNew();
        rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("nuovo"));
        rs.Update();
        // The new row is now the last one, but the cursor remains after it, and one step back
        // reaches it.
        QVERIFY(rs.Eof());
        rs.MovePrevious();
        QCOMPARE(descrizione(rs), QStringLiteral("nuovo"));
    }

    void editWritesAtOnce()
    {
        riempi(3);
        Recordset rs = apri().OpenRecordset(QStringLiteral("Impegni"));
        rs.MoveFirst();
        rs.MoveNext();
        rs.Edit();
        rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("cambiato"));
        rs.Update();
        // The cursor shows its own change without being opened again.
        QCOMPARE(descrizione(rs), QStringLiteral("cambiato"));

        Recordset vista = apri().OpenRecordset(QString::fromLatin1(queryTutti));
        vista.MoveFirst();
        vista.MoveNext();
        QCOMPARE(descrizione(vista), QStringLiteral("cambiato"));
        // A field that was not collected keeps its value: the second row still has the count 2
        // that riempi gave it.
        QCOMPARE(vista.Fields(QStringLiteral("Differenza")).Value(), QVariant(qint64(2)));
        // A cursor over a query is for reading. Edit and Delete are refused on it, and changes go
        // through a cursor on the table.
        QVERIFY_THROWS_EXCEPTION(ErroreDiArchivio, vista.Edit());
        QVERIFY_THROWS_EXCEPTION(ErroreDiArchivio, vista.Delete());
    }

    void settingsRowHasNoKeyAndStillUpdates()
    {
        Recordset config = apri().OpenRecordset(QStringLiteral("Config"));
        config.MoveFirst();
        // Config has no key by which Update could find the row again, unlike Impegni, so this
        // takes another path to the same result.
        config.Edit();
        config.Collect(QStringLiteral("Elimina"), 2);
        config.Collect(QStringLiteral("giorni"), 7);
        config.Update();
        Recordset riletto = apri().OpenRecordset(QStringLiteral("Config"));
        riletto.MoveFirst();
        QCOMPARE(riletto.Fields(QStringLiteral("Elimina")).Value(), QVariant(qint64(2)));
        QCOMPARE(riletto.Fields(QStringLiteral("giorni")).Value(), QVariant(qint64(7)));
        // Still one row: the update changed the settings and did not add a second set.
        QCOMPARE(riletto.RecordCount(), 1);
    }

    void dateText_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QDate>("atteso"); // invalid: refused

        // The short forms name the coming day: today's own numbers are today, yesterday's are a
        // year away (four from a 29 February). Today is stated (see dateText).
        const QDate oggi = oggiDelleDate;
        // With today at 15 April 2027, yesterday's "14/04" is expected to mean 14 April 2028.
        // addYears turns 29 February into the 28th in a common year, and the different day shows
        // that the next leap year has to be taken.
        const QDate ieri = oggi.addDays(-1);
        QDate traUnAnno = ieri.addYears(1);
        if (traUnAnno.day() != ieri.day())
            traUnAnno = ieri.addYears(4);
        QTest::newRow("gg: today") << oggi.toString(QStringLiteral("dd")) << oggi;
        QTest::newRow("gg/mm: today") << oggi.toString(QStringLiteral("dd/MM")) << oggi;
        QTest::newRow("gg/mm: yesterday is next year's")
            << ieri.toString(QStringLiteral("dd/MM")) << traUnAnno;
        QTest::newRow("gg/mm/aaaa") << "29/02/2000" << QDate(2000, 2, 29);
        QTest::newRow("leading zeros") << "01/01/0001" << QDate(1, 1, 1);
        QTest::newRow("day 0") << "00" << QDate();
        QTest::newRow("day and month 0") << "00/00" << QDate();
        QTest::newRow("31 April") << "31/04/2030" << QDate();
        QTest::newRow("29 February, common year") << "29/02/1999" << QDate();
        QTest::newRow("year 0") << "01/01/0000" << QDate();
        QTest::newRow("month 13") << "01/13/2030" << QDate();
        QTest::newRow("negative day") << "-1" << QDate();
        // Single digits and a year of two digits are refused, so the reader does not have to guess
        // the century.
        QTest::newRow("other form") << "1/2/99" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }

    void dateText()
    {
        QFETCH(QString, testo);
        QFETCH(QDate, atteso);
        riempi(1);
        Recordset rs = apri().OpenRecordset(QStringLiteral("Impegni"));
        rs.MoveFirst();
        rs.Edit();
        const QDate oggi = oggiDelleDate;
        // Today is passed in and not taken from the clock, so the short forms give the same answer
        // on whatever day the test runs.
        const std::optional<QDate> giorno = Base::dataDaTesto(testo, oggi);
        // The text itself is no date for the store: that is a mistake of the caller.
        QVERIFY_THROWS_EXCEPTION(ErroreDiProgrammazione, rs.Collect(QStringLiteral("Data"), testo));
        // For a refused text the test ends here, with the edit left open and nothing written by
        // it.
        if (!atteso.isValid()) {
            QVERIFY(!giorno);
            return;
        }
        QVERIFY(giorno);
        rs.Collect(QStringLiteral("Data"), *giorno);
        rs.Update();
        Recordset riletto = apri().OpenRecordset(QStringLiteral("Impegni"));
        riletto.MoveFirst();
        const QVariant data = riletto.Fields(QStringLiteral("Data")).Value();
        QCOMPARE(data.toDate(), atteso);
        // What the window shows passes the date check when saved again.
        QCOMPARE(Base::dataDaTesto(Base::testoVisibile(data.toDate()), oggi), atteso);
    }

    void unreadableStoredDateReadsAsNoDate_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("garbage") << "UPDATE Impegni SET Data = 'domani'";
        QTest::newRow("empty text") << "UPDATE Impegni SET Data = ''";
        QTest::newRow("no such day") << "UPDATE Impegni SET Data = '2030-02-30'";
        QTest::newRow("a number") << "UPDATE Impegni SET Data = 20300101";
    }

    void unreadableStoredDateReadsAsNoDate()
    {
        QFETCH(QString, sql);
        riempi(1);
        // Collect takes no text for Data, so the bad value is put in the file by direct SQL, as
        // another program might do.
        sqlEsterno(m_percorso, sql);
        Recordset rs = apri().OpenRecordset(QStringLiteral("Impegni"));
        rs.MoveFirst();
        // The row stays readable and its date comes back as no value. An exception here would keep
        // the user from opening the row at all.
        QVERIFY(rs.Fields(QStringLiteral("Data")).Value().isNull());
    }

    void wrongValueForANumberIsRefused()
    {
        riempi(1);
        Recordset rs = apri().OpenRecordset(QStringLiteral("Impegni"));
        rs.MoveFirst();
        rs.Edit();
        // A text that is not a number counts as a failed step, ErroreDiArchivio, while a text
        // given for Data is a mistake of the program.
        QVERIFY_THROWS_EXCEPTION(ErroreDiArchivio, rs.Collect(QStringLiteral("Anticipo"), "dieci"));
    }

    // A mistake of the program is no failed step: it is not an ErroreDiArchivio, so the skip rule
    // lets it through, and nothing reaches the file.
    void programmingMistakesAreNotStoreErrors_data()
    {
        QTest::addColumn<Sbaglio>("sbaglio");
        using Passo = Sbaglio;
        QTest::newRow("reading an unknown field") << Passo(
            [](Database&, Recordset& rs) { rs.Fields(QStringLiteral("Nessuno")).Value(); });
        QTest::newRow("writing an unknown field") << Passo([](Database&, Recordset& rs) {
            // Edit comes first so that the refusal can be due to the unknown name alone and not to
            // a missing edit.
            rs.Edit();
            rs.Collect(QStringLiteral("Nessuno"), 1);
        });
        QTest::newRow("Collect without Edit") << Passo([](Database&, Recordset& rs) {
            rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("x"));
        });
        QTest::newRow("Update without Edit")
            << Passo([](Database&, Recordset& rs) { rs.Update(); });
        QTest::newRow("the key written") << Passo([](Database&, Recordset& rs) {
            rs.Edit();
            rs.Collect(QStringLiteral("ID Impegni"), 99);
        });
        QTest::newRow("a text for Data") << Passo([](Database&, Recordset& rs) {
            rs.Edit();
            rs.Collect(QStringLiteral("Data"), QStringLiteral("01/01/2030"));
        });
        QTest::newRow("nested transaction") << Passo([](Database& db, Recordset&) {
            // The outer transaction is open when BeginTrans throws. As the exception leaves the
            // lambda, it is destroyed without conferma and nothing of it remains in the file.
            Transazione esterna(db);
            db.BeginTrans();
        });
        QTest::newRow("CommitTrans without BeginTrans")
            << Passo([](Database& db, Recordset&) { db.CommitTrans(); });
        QTest::newRow("Rollback without BeginTrans")
            << Passo([](Database& db, Recordset&) { db.Rollback(); });
    }

    void programmingMistakesAreNotStoreErrors()
    {
        QFETCH(Sbaglio, sbaglio);
        riempi(1);
        // The bytes are taken after riempi and before the handle is opened, so the comparison at
        // the end covers the open, the mistake and the close.
        const QByteArray prima = ::contenuto(m_percorso);
        Database db = apri();
        Recordset rs = db.OpenRecordset(QStringLiteral("Impegni"));
        rs.MoveFirst();
        bool saltato = false;
        // saltaSeFallisce swallows a failed step of the store. Here the exception has to pass
        // through it, so the assignment is not reached and saltato stays false.
        QVERIFY_THROWS_EXCEPTION(
            ErroreDiProgrammazione, saltato = !saltaSeFallisce([&] { sbaglio(db, rs); }));
        QVERIFY(!saltato);
        // The cursor holds the connection too, so it has to be let go before Close. After that the
        // connection can end and leave the main file complete for the comparison.
        rs = {};
        db.Close();
        QCOMPARE(::contenuto(m_percorso), prima);
    }

    void cursorOutlivesItsDatabaseHandle()
    {
        riempi(3);
        Recordset vista;
        {
            Database db = apri();
            vista = db.OpenRecordset(QString::fromLatin1(queryTutti));
            // The handle is closed explicitly and then destroyed, and the cursor must still walk
            // its rows.
            db.Close();
        }
        vista.MoveLast();
        QCOMPARE(descrizione(vista), QStringLiteral("r3"));

        Recordset tabella;
        {
            Database db = apri();
            tabella = db.OpenRecordset(QStringLiteral("Impegni"));
        }
        tabella.MoveFirst();
        // The table cursor has to write as well, not just read, after its handle is gone, so it
        // must keep the connection open and not merely a copy of the rows.
        tabella.Edit();
        tabella.Collect(QStringLiteral("Descrizione"), QStringLiteral("ancora"));
        tabella.Update();
        Recordset riletto = apri().OpenRecordset(QStringLiteral("Impegni"));
        riletto.MoveFirst();
        QCOMPARE(descrizione(riletto), QStringLiteral("ancora"));
    }

    void reopenSeesTheFileAsItIsNow()
    {
        // A second open while the first connection is still held must not hand
        // back stale rows: another program's write shows at once.
        riempi(1);
        Database tenuto = apri();
        // This cursor keeps the first connection in use while the other program writes, so the
        // next open cannot simply start from a fresh one by chance.
        Recordset prima = tenuto.OpenRecordset(QStringLiteral("Impegni"));
        sqlEsterno(m_percorso, QStringLiteral("UPDATE Impegni SET Descrizione = 'da fuori'"));
        Recordset dopo = apri().OpenRecordset(QStringLiteral("Impegni"));
        dopo.MoveFirst();
        QCOMPARE(descrizione(dopo), QStringLiteral("da fuori"));
        prima.MoveFirst();
        QCOMPARE(descrizione(prima), QStringLiteral("r1")); // read when it was opened
    }

    void reopenAfterTheFileWasReplaced()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows removes no file that a connection holds open");
#endif
        Database tenuto = apri();
        // The file first opened has no appointments and the one that takes its place has one, so
        // the count at the end tells which of the two was read.
        QVERIFY(tenuto.OpenRecordset(QStringLiteral("Impegni")).Bof());
        const QString altro = m_cartella.filePath(QStringLiteral("altro.dat"));
        creaDatabaseDiProva(altro, password);
        sqlEsterno(altro, QStringLiteral("INSERT INTO Impegni (Descrizione) VALUES ('altro')"));
        // Outside Windows a removed file lives on for whoever holds it open, so the held
        // connection still reads the old one. The path now leads to a different file, and the new
        // open has to notice.
        QVERIFY(QFile::remove(m_percorso));
        QVERIFY(QFile::rename(altro, m_percorso));
        QCOMPARE(apri().OpenRecordset(QStringLiteral("Impegni")).RecordCount(), 1);
    }

    void writeToARowDeletedElsewhereFails()
    {
        // Another program removed the row after the cursor was opened: the
        // edit and the delete must fail, not report a write that never happened.
        riempi(2);
        Recordset rs = apri().OpenRecordset(QStringLiteral("Impegni"));
        rs.MoveFirst();
        sqlEsterno(m_percorso, QStringLiteral("DELETE FROM Impegni WHERE Descrizione = 'r1'"));
        rs.Edit();
        rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("perso"));
        // The update finds no row with that key. It has to say so, since a statement that changes
        // no rows is no error for the engine.
        QVERIFY_THROWS_EXCEPTION(ErroreDiArchivio, rs.Update());
        QVERIFY_THROWS_EXCEPTION(ErroreDiArchivio, rs.Delete());
        // The failed delete must not lower the cursor's count: it still has its two rows, while a
        // new open finds one.
        QCOMPARE(rs.RecordCount(), 2);
        QCOMPARE(apri().OpenRecordset(QStringLiteral("Impegni")).RecordCount(), 1);
    }

    void missingFileIsNotServedFromAHeldConnection()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows removes no file that a connection holds open");
#endif
        Database tenuto = apri();
        QVERIFY(QFile::remove(m_percorso));
        QVERIFY_THROWS_EXCEPTION(ErroreDiArchivio, apri());
        // The failed open must not leave a new empty file at the path, which would look like a
        // database that has lost its rows.
        QVERIFY(!QFile::exists(m_percorso));
    }

    void rollbackLeavesEveryRowAsBefore()
    {
        riempi(5);
        {
            Database db = apri();
            Recordset rs = db.OpenRecordset(QStringLiteral("Impegni"));
            // Declared after the handle and the cursor, the transaction is destroyed before them,
            // so it is rolled back while the connection is still there.
            Transazione t(db);
            rs.MoveFirst();
            while (!rs.Eof()) {
                rs.Edit();
                rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("x"));
                rs.Update();
                rs.MoveNext();
            }
            rs.MoveFirst();
            rs.Delete();
            // no commit
        }
        // The edits of all five rows and the delete were each written by the cursor, and a new
        // open shows none of them.
        Recordset rs = apri().OpenRecordset(QString::fromLatin1(queryTutti));
        QCOMPARE(rs.RecordCount(), 5);
        rs.MoveFirst();
        QCOMPARE(descrizione(rs), QStringLiteral("r1"));
    }

    // What a mark tells of a table's rows since: the rows this connection wrote, each once, a
    // deleted one too, none of another table; nothing it could vouch for once another program
    // wrote, a transaction rolled back, too many rows changed, or the mark is not this
    // connection's.
    void rowsChangedSinceAMark_data()
    {
        QTest::addColumn<DopoIlSegno>("dopo");
        // When this is false the store must give no list at all, and the column of expected keys
        // is not looked at.
        QTest::addColumn<bool>("note");
        QTest::addColumn<QList<qint64>>("attese");
        const auto nessuna = QList<qint64>();
        QTest::newRow("nothing written")
            << DopoIlSegno([](Database&, Database::Segno&) {}) << true << nessuna;
        QTest::newRow("rows written, one of them twice") << DopoIlSegno(
            [](Database& db, Database::Segno&) {
                // The rows 4 and 2 are written here and row 2 again by the cursor below. The
                // expected list is 2, 4: each key once and in ascending order.
                db.Execute(QStringLiteral(
                    "UPDATE Impegni SET Anticipo = 2 WHERE \"ID Impegni\" IN (4, 2)"));
                Recordset rs = db.OpenRecordset(QStringLiteral("Impegni"));
                rs.MoveFirst();
                rs.MoveNext();
                rs.Edit();
                rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("salvata"));
                rs.Update();
            }) << true << QList<qint64> { 2, 4 };
        QTest::newRow("a row added, another deleted") << DopoIlSegno(
            [](Database& db, Database::Segno&) {
                // The five rows of riempi have the keys 1 to 5, so the new one gets 6. The deleted
                // row 3 is listed too, because a caller has to drop it from what it keeps.
                Recordset rs = db.OpenRecordset(QStringLiteral("Impegni"));
                rs.AddNew();
                rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("nuova"));
                rs.Update();
                db.Execute(QStringLiteral("DELETE FROM Impegni WHERE \"ID Impegni\" = 3"));
            }) << true << QList<qint64> { 3, 6 };
        QTest::newRow("another table written") << DopoIlSegno([](Database& db, Database::Segno&) {
            db.Execute(QStringLiteral("UPDATE Config SET Elimina = 1"));
        }) << true << nessuna;
        // The other program writes to Config and not to Impegni, and the answer is still unknown.
        // The path is read when the lambda runs, after init has set it.
        QTest::newRow("another program wrote") << DopoIlSegno([this](Database&, Database::Segno&) {
            sqlEsterno(m_percorso, QStringLiteral("UPDATE Config SET Elimina = 1"));
        }) << false << nessuna;
        QTest::newRow("a transaction rolled back") << DopoIlSegno(
            [](Database& db, Database::Segno&) {
                // The transaction is undone when the lambda ends. After that the mark vouches for
                // nothing, although the rows are as they were before.
                Transazione t(db);
                db.Execute(QStringLiteral("UPDATE Impegni SET Anticipo = 2"));
            }) << false << nessuna;
        QTest::newRow("more rows changed than are followed") << DopoIlSegno(
            [](Database& db, Database::Segno&) {
                // One statement adds 10,000 rows, more than are followed one by one, so the answer
                // is unknown and not a list cut short.
                db.Execute(QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                    "WHERE i < 9999) INSERT INTO Impegni (Descrizione) SELECT 'r' FROM n"));
            }) << false << nessuna;
        QTest::newRow("the mark of another file's connection") << DopoIlSegno(
            [this](Database&, Database::Segno& segno) {
                const QString altro = m_cartella.filePath(QStringLiteral("altro.dat"));
                // The second database must start from no file, whatever an earlier case left in
                // the folder.
                QFile::remove(altro);
                creaDatabaseDiProva(altro, password);
                // The handle lasts for this statement only, so the mark also outlives the
                // connection it came from.
                segno = OpenDatabase(altro, false, false, stringaDiConnessione(password))
                            .segna(QStringLiteral("Impegni"));
            }) << false << nessuna;
        QTest::newRow("no mark") << DopoIlSegno([](Database&, Database::Segno& segno) {
            segno = Database::Segno();
        }) << false << nessuna;
    }

    void rowsChangedSinceAMark()
    {
        QFETCH(DopoIlSegno, dopo);
        QFETCH(bool, note);
        QFETCH(QList<qint64>, attese);
        // The rows are written before the mark is made, so none of them may appear among the
        // changed ones.
        riempi(5);
        Database db = apri();
        // Named as the caller likes: the file's own name is found.
        Database::Segno segno = db.segna(QStringLiteral("impegni"));
        dopo(db, segno);
        // An empty list and no list are different answers: the first says that nothing changed,
        // the second that the caller has to read everything again.
        const std::optional<QList<qint64>> cambiate = db.righeCambiateDa(segno);
        QCOMPARE(cambiate.has_value(), note);
        if (note)
            QCOMPARE(*cambiate, attese);
    }

    void closingTheLastHandleLeavesNoWal()
    {
        riempi(2);
        {
            Database db = apri();
            Recordset rs = db.OpenRecordset(QStringLiteral("Impegni"));
            rs.MoveFirst();
            rs.Edit();
            rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("y"));
            rs.Update();
            // The write-ahead file has to be there while the connection is open. Without this
            // check the last line would also pass if none had ever been made.
            QVERIFY(QFile::exists(m_percorso + QStringLiteral("-wal")));
            // The cursor is still alive at this point and holds the connection; the closing brace
            // lets it go, and the file has to be gone after that.
            db.Close();
        }
        QVERIFY(!QFile::exists(m_percorso + QStringLiteral("-wal")));
    }

    void dueQueryFollowsTheCachedCount()
    {
        // Differenza 1..5 with Anticipo 5, then two rows outside their window
        // and one without an advance notice: only the first five are due, in
        // ascending order of the count.
        riempi(5);
        // 'fuori' is one day past its notice, 6 against 5, while r5 with 5 against 5 is still due.
        // 'senza' has a low count but no notice, so it is not due either.
        sqlEsterno(m_percorso,
            QStringLiteral("INSERT INTO Impegni (Descrizione, Differenza, Anticipo) VALUES "
                           "('lontano', 9, 3), ('fuori', 6, 5), ('senza', -3, NULL)"));
        Recordset due = apri().OpenRecordset(QString::fromLatin1(queryInScadenza));
        QCOMPARE(due.RecordCount(), 5);
        due.MoveFirst();
        QCOMPARE(descrizione(due), QStringLiteral("r1"));
        Recordset tutti = apri().OpenRecordset(QString::fromLatin1(queryTutti));
        QCOMPARE(tutti.RecordCount(), 8);
        tutti.MoveFirst();
        // The full view takes in the rows that are not due as well, and the count of -3 puts
        // 'senza' before r1.
        QCOMPARE(descrizione(tutti), QStringLiteral("senza"));
    }
};

// The main function made here starts a QCoreApplication, so the test needs no display. The include
// below it brings in moc's output, needed because the class with Q_OBJECT is declared in a source
// file.
QTEST_GUILESS_MAIN(TestRecordset)
#include "tst_recordset.moc"
