// A file made before the field Ripetizione: its first open adds the field once, in one
// transaction, without touching a row; the shell and the program's two views read it after as
// before; a kill inside the update leaves the old file whole, and the next open adds it.

#include "common/avvisi_attesi.h"
#include "common/connessione_esterna.h"
#include "common/database_di_prova.h"
#include "common/processo_ucciso.h"
#include "common/shell_sqlcipher.h"

#include "store/database.h"
#include "store/schema.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Store;

namespace {

const QString password = QStringLiteral("Vecchio;PWD=è 1");

// The table as files were made before the field, with rows of every kind a file may hold.
const QByteArray tabellaDiPrima = R"sql(
BEGIN;
DROP TABLE Impegni;
CREATE TABLE Impegni (
    "ID Impegni" INTEGER PRIMARY KEY AUTOINCREMENT,
    Data TEXT,
    OraInizio TEXT,
    OraFine TEXT,
    Descrizione TEXT,
    Anticipo INTEGER,
    Differenza INTEGER
);
INSERT INTO Impegni VALUES (1, '2027-03-02', '09:30', '11', 'Caffè con «Zoë»', 3, 1);
INSERT INTO Impegni VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO Impegni VALUES (3, '2027-02-28', '25:00', '', 'riga' || char(9) || 'con tab', '7', -1.5);
INSERT INTO Impegni VALUES (7, X'323032372D30332D3031', 9, 10, X'00FF', 30, 0);
UPDATE Config SET Elimina = 2, giorni = 4;
COMMIT;
)sql";

// The columns of Impegni, by name, in their order.
QStringList campi(const QString& percorso)
{
    QStringList nomi;
    for (const QString& riga : sqlcipher(percorso, password, "PRAGMA table_info(Impegni);\n")
                                   .split(u'\n', Qt::SkipEmptyParts))
        nomi.append(riga.section(u'|', 1, 1));
    return nomi;
}

QString versioneSchema(const QString& percorso)
{
    return sqlcipher(percorso, password, "PRAGMA schema_version;\n");
}

// Every row of every table as stored, and each Impegni field's type and bytes.
QStringList righe(const QString& percorso)
{
    QStringList tutto = sqlcipher(percorso, password,
        "SELECT quote(\"ID Impegni\"), quote(Data), quote(OraInizio), quote(OraFine), "
        "quote(Descrizione), quote(Anticipo), quote(Differenza) FROM Impegni;\n")
                            .split(u'\n');
    ConnessioneEsterna c(percorso, password);
    tutto += c.ogniRiga();
    for (const QString& campo : { Campo::Data, Campo::OraInizio, Campo::OraFine, Campo::Descrizione,
             Campo::Anticipo, Campo::Differenza })
        for (const QByteArray& b : c.byteDi(campo))
            tutto.append(campo + u'=' + QString::fromLatin1(b.toHex()));
    return tutto;
}

// The rows as the old file had them, read now: the new field NULL at the end of each row.
QStringList conCampoNuovo(const QStringList& prima)
{
    QStringList dopo;
    for (const QString& r : prima)
        dopo.append(r.startsWith(QStringLiteral("Impegni|")) ? r + QStringLiteral("|<null>") : r);
    return dopo;
}

const QStringList campiDiPrima = { QStringLiteral("ID Impegni"), QStringLiteral("Data"),
    QStringLiteral("OraInizio"), QStringLiteral("OraFine"), QStringLiteral("Descrizione"),
    QStringLiteral("Anticipo"), QStringLiteral("Differenza") };

} // namespace

class TestAggiornamentoSchema : public QObject {
    Q_OBJECT

    QTemporaryDir m_cartella;
    QString m_percorso;

private slots:
    void init()
    {
        soloAvvisiAttesi();
        QVERIFY(m_cartella.isValid());
        m_percorso = percorsoDatabase(m_cartella.path());
        togliFileDatabase(m_percorso);
        creaDatabaseDiProva(m_percorso, password);
        sqlDiretto(m_percorso, password, tabellaDiPrima);
    }

    void anOldFileGetsTheFieldOnceAndKeepsItsRows()
    {
        QCOMPARE(campi(m_percorso), campiDiPrima);
        const QStringList prima = righe(m_percorso);
        {
            const Database db
                = OpenDatabase(m_percorso, false, false, stringaDiConnessione(password));
            Recordset rs = db.OpenRecordset(Tabella::Impegni);
            rs.richiediCampi(campiImpegni);
            QCOMPARE(rs.RecordCount(), 4);
        }
        QCOMPARE(campi(m_percorso), campiDiPrima + QStringList { Campo::Ripetizione });
        QStringList dopo = righe(m_percorso);
        QCOMPARE(dopo, conCampoNuovo(prima));

        // Opened again, by this process and by another start: nothing more changes.
        const QString versione = versioneSchema(m_percorso);
        for (int i = 0; i < 2; ++i) {
            const Database db
                = OpenDatabase(m_percorso, false, false, stringaDiConnessione(password));
            db.OpenRecordset(Tabella::Impegni).richiediCampi(campiImpegni);
        }
        QCOMPARE(versioneSchema(m_percorso), versione);
        QCOMPARE(campi(m_percorso), campiDiPrima + QStringList { Campo::Ripetizione });
        QCOMPARE(ConnessioneEsterna(m_percorso, password).integrita(), QStringLiteral("ok"));
    }

    void aNewFileHasTheFieldAndIsNotChangedByItsOpen()
    {
        const QString nuovo = m_cartella.filePath(QStringLiteral("nuovo.dat"));
        togliFileDatabase(nuovo);
        creaDatabaseDiProva(nuovo, password);
        QCOMPARE(campi(nuovo).last(), Campo::Ripetizione);
        const QString versione = versioneSchema(nuovo);
        OpenDatabase(nuovo, false, false, stringaDiConnessione(password))
            .OpenRecordset(Tabella::Impegni);
        QCOMPARE(versioneSchema(nuovo), versione);
    }

    // The shell and the program's two views, run as written, read the same rows as before,
    // with the new field empty.
    void theShellAndTheViewsReadAMigratedFileAsBefore()
    {
        const QByteArray viste = QByteArray(queryTutti) + "\n" + queryInScadenza + "\n";
        const QString prima = sqlcipher(m_percorso, password, viste);
        OpenDatabase(m_percorso, false, false, stringaDiConnessione(password));
        const QString dopo = sqlcipher(m_percorso, password, viste);
        QStringList attese;
        for (const QString& r : prima.split(u'\n'))
            attese.append(r.isEmpty() ? r : r + u'|');
        QCOMPARE(dopo, attese.join(u'\n'));
        QVERIFY(dopo.contains(QStringLiteral("Caffè con «Zoë»")));

        const Database db = OpenDatabase(m_percorso, false, false, stringaDiConnessione(password));
        Recordset tutti = db.OpenRecordset(QString::fromLatin1(queryTutti));
        QCOMPARE(tutti.RecordCount(), 4);
        tutti.MoveFirst();
        QVERIFY(tutti.Fields(Campo::Ripetizione).Value().isNull());
    }

    // Killed at the commit of the update: the old file, whole; the next open adds the field.
    void aKillInsideTheUpdateLeavesTheOldFileWhole()
    {
        const QStringList prima = righe(m_percorso);
        const auto esito = ProcessoUcciso::esegui(QStringLiteral(VILDARO_STORE_APERTURA_INTERROTTA),
            { m_percorso, password }, ProcessoUcciso::Momento { -1, "commit" });
        QVERIFY(esito.letta("commit"));
        QVERIFY(!esito.letta("aperto"));
        QVERIFY(!esito.finito);
        QCOMPARE(ConnessioneEsterna(m_percorso, password).integrita(), QStringLiteral("ok"));
        QCOMPARE(campi(m_percorso), campiDiPrima);
        QCOMPARE(righe(m_percorso), prima);

        const Database db = OpenDatabase(m_percorso, false, false, stringaDiConnessione(password));
        db.OpenRecordset(Tabella::Impegni).richiediCampi(campiImpegni);
        QCOMPARE(campi(m_percorso), campiDiPrima + QStringList { Campo::Ripetizione });
        QCOMPARE(righe(m_percorso), conCampoNuovo(prima));
    }

    // A file another program holds locked is refused with the reason, and left as it was.
    void aLockedOldFileIsRefusedAndLeftAsItWas()
    {
        abbreviaAttesaFileBloccato();
        const QStringList prima = righe(m_percorso);
        {
            ConnessioneEsterna altro(m_percorso, password);
            QVERIFY(altro.esegui(QStringLiteral("BEGIN IMMEDIATE;")));
            try {
                OpenDatabase(m_percorso, false, false, stringaDiConnessione(password));
                QFAIL("the open went through a locked file");
            } catch (const ErroreDiArchivio& e) {
                QVERIFY2(
                    e.messaggio().contains(QStringLiteral("bloccato")), qPrintable(e.messaggio()));
            }
            QVERIFY(altro.esegui(QStringLiteral("ROLLBACK;")));
        }
        QCOMPARE(campi(m_percorso), campiDiPrima);
        QCOMPARE(righe(m_percorso), prima);
    }
};

QTEST_GUILESS_MAIN(TestAggiornamentoSchema)
#include "tst_aggiornamento_schema.moc"
