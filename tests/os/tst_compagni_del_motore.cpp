// The engine's own open of the files it keeps beside the database, on both systems (under Wine
// for Windows): every one goes through the check, and one planted as a link is refused there.

#include "common/avvisi_attesi.h"

#include "os/compagni_del_motore.h"

#include "voci_di_prova.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The companion files' names the engine opened, as the check saw them.
std::vector<std::string>& compagniVisti()
{
    static std::vector<std::string> visti;
    return visti;
}

bool eUnCompagno(const char* percorso)
{
    const std::string nome(percorso);
    for (const char* suffisso : { "-wal", "-shm", "-journal" })
        if (nome.ends_with(suffisso)) {
            compagniVisti().push_back(nome);
            return true;
        }
    return false;
}

// Runs `sql` on a file of the engine's own making; the engine's error text, empty when it went.
std::string eseguiNelMotore(const Os::Percorso& file, const char* sql)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(Base::percorsoPerIlMotore(Base::testoDelPercorso(file)).constData(),
        &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    const std::string errore = rc == SQLITE_OK ? std::string() : sqlite3_errmsg(db);
    sqlite3_close(db);
    return errore;
}

} // namespace

class TstCompagniDelMotore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(Os::proteggiCompagniDelMotore(&eUnCompagno));
        // Once per process: a second call keeps the first check.
        QVERIFY(Os::proteggiCompagniDelMotore(&eUnCompagno));
    }

    void init() { soloAvvisiAttesi(); }

    void engineOpensItsCompanionsThroughTheCheck()
    {
        // Letters outside the ANSI code page: on Windows the check gets the engine's wide name.
        QTemporaryDir c(QDir::tempPath() + QStringLiteral("/compagni-\u0101\u4e2d-XXXXXX"));
        QVERIFY(c.isValid());
        const auto file = percorsoIn(c, QStringLiteral("Vildaro.dat"));
        compagniVisti().clear();
        QCOMPARE(eseguiNelMotore(file,
                     "PRAGMA journal_mode=WAL; CREATE TABLE t(x); INSERT INTO t VALUES('\u00e0');"),
            std::string());
        const std::string nome
            = Base::percorsoPerIlMotore(Base::testoDelPercorso(file)).toStdString();
        QVERIFY(std::find(compagniVisti().begin(), compagniVisti().end(), nome + "-wal")
            != compagniVisti().end());
        QVERIFY(std::find(compagniVisti().begin(), compagniVisti().end(), nome + "-shm")
            != compagniVisti().end());
    }

    void companionPlantedAsALinkIsRefusedInTheEngine()
    {
        QTemporaryDir c;
        const auto file = percorsoIn(c, QStringLiteral("Vildaro.dat"));
        const auto altro = percorsoIn(c, QStringLiteral("altro.txt"));
        QCOMPARE(eseguiNelMotore(file, "CREATE TABLE t(x);"), std::string());
        scriviTesto(altro, "non toccare");
        if (!creaCollegamento(altro, percorsoIn(c, QStringLiteral("Vildaro.dat-journal"))))
            QSKIP("the system made no symbolic link that can be read back");
        // The write needs the rollback journal: the engine's open of it through the link fails.
        QVERIFY(!eseguiNelMotore(file, "INSERT INTO t VALUES(1);").empty());
        QCOMPARE(leggiTesto(altro), QByteArray("non toccare"));
    }
};

QTEST_GUILESS_MAIN(TstCompagniDelMotore)
#include "tst_compagni_del_motore.moc"
