// The key that the store derives for an existing file is the key SQLCipher
// derives from the same password and the file's salt: a file made with the
// engine's own derivation opens with it, a wrong password's key does not, and
// a file written through the store still opens in the sqlcipher shell with
// the password alone.

#include "common/avvisi_attesi.h"
#include "common/connessione_esterna.h"
#include "common/shell_sqlcipher.h"
#include "store/chiave_derivata.h"
#include "store/database.h"
#include "store/impostazione_password.h"
#include "store/schema.h"

#include <QDate>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Store;

namespace {

QByteArray saleDi(const QString& percorso)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(detail::lunghezzaSale);
}

// Whether the engine, given `chiave` as it is, reads the file's schema.
bool apreConLaChiave(const QString& percorso, const ByteRiservati& chiave)
{
    sqlite3* db = apriConnessioneConChiave(
        percorso, QByteArrayView(chiave.constData(), chiave.size()), SQLITE_OPEN_READONLY);
    const QString errore = eseguiSql(db, "SELECT count(*) FROM sqlite_master;");
    sqlite3_close_v2(db);
    return errore.isEmpty();
}

} // namespace

class TestChiaveDerivata : public QObject {
    Q_OBJECT

private slots:

    void init() { soloAvvisiAttesi(); }
    void derivedKeyIsTheEngines_data();
    void derivedKeyIsTheEngines();
    void writtenFileOpensInTheShell();

private:
    QTemporaryDir m_cartella;
    QSet<QByteArray> m_sali;
};

void TestChiaveDerivata::derivedKeyIsTheEngines_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("ascii") << QStringLiteral("Vildaro2024");
    QTest::newRow("accenti") << QStringLiteral("àèéìòù ÀÈ çñ ß");
    QTest::newRow("punteggiatura e marcatore") << QStringLiteral("a;PWD=b'\"\\ %x'00'");
    QTest::newRow("un carattere") << QStringLiteral("z");
    QTest::newRow("fuori dal piano base") << QStringLiteral("chiave 𝄞 😀");
    QTest::newRow("1000 caratteri") << QString(1000, QChar(u'è'));
    QTest::newRow("come la installazione") << generaPassword();
}

void TestChiaveDerivata::derivedKeyIsTheEngines()
{
    QFETCH(QString, password);
    const QByteArray utf8 = password.toUtf8();
    // Several files, each with the salt the engine chose for it.
    for (int i = 0; i < 3; ++i) {
        const QString percorso
            = m_cartella.filePath(QStringLiteral("%1-%2.dat").arg(QTest::currentDataTag()).arg(i));
        creaDatabase(percorso, password);
        const QByteArray sale = saleDi(percorso);
        QCOMPARE(sale.size(), detail::lunghezzaSale);
        QVERIFY2(!m_sali.contains(sale), "two files with the same salt");
        m_sali.insert(sale);

        ByteRiservati chiave;
        detail::chiaveGrezza(utf8, sale, chiave);
        QCOMPARE(chiave.size(), 2 * detail::lunghezzaChiave + 3);
        QVERIFY(chiave.dati().startsWith("x'") && chiave.dati().endsWith('\''));
        QVERIFY(apreConLaChiave(percorso, chiave));

        // Another password, or the right one with another salt, gives a key that does not open.
        ByteRiservati sbagliata;
        detail::chiaveGrezza(utf8 + 'x', sale, sbagliata);
        QVERIFY(!apreConLaChiave(percorso, sbagliata));
        QByteArray altroSale = sale;
        altroSale[0] = char(altroSale[0] ^ 1);
        detail::chiaveGrezza(utf8, altroSale, sbagliata);
        QVERIFY(!apreConLaChiave(percorso, sbagliata));

        // And the store opens the file with its password, as before.
        const Database db = OpenDatabase(percorso, false, false, stringaDiConnessione(password));
        QCOMPARE(db.OpenRecordset(Tabella::Config).RecordCount(), 1);
    }
}

void TestChiaveDerivata::writtenFileOpensInTheShell()
{
    const QString password = QStringLiteral("Shell;PWD=è 'q' 7");
    const QString percorso = m_cartella.filePath(QStringLiteral("shell.dat"));
    creaDatabase(percorso, password);
    {
        Database db = OpenDatabase(percorso, false, false, stringaDiConnessione(password));
        Recordset impegni = db.OpenRecordset(Tabella::Impegni);
        impegni.AddNew();
        impegni.Collect(Campo::Data, QDate(2031, 5, 17));
        impegni.Collect(Campo::Descrizione, QStringLiteral("dal negozio àè"));
        impegni.Collect(Campo::Anticipo, 3);
        impegni.Update();
        db.Close();
    }
    QCOMPARE(sqlcipher(percorso, password, "SELECT Data, Descrizione, Anticipo FROM Impegni;\n"),
        QStringLiteral("2031-05-17|dal negozio àè|3\n"));
}

QTEST_GUILESS_MAIN(TestChiaveDerivata)
#include "tst_chiave_derivata.moc"
