#include "store/schema.h"

#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlcipher/sqlite3.h>

namespace Store {

namespace {

const char* const schema = R"sql(
PRAGMA journal_mode = WAL;
BEGIN;
CREATE TABLE Impegni (
    "ID Impegni" INTEGER PRIMARY KEY AUTOINCREMENT,
    Data TEXT,
    OraInizio TEXT,
    OraFine TEXT,
    Descrizione TEXT,
    Anticipo INTEGER,
    Differenza INTEGER
);
CREATE TABLE Config (
    Elimina INTEGER,
    giorni INTEGER,
    Startup INTEGER
);
INSERT INTO Config (Elimina, giorni, Startup) VALUES (0, 1, 0);
COMMIT;
)sql";

[[noreturn]] void rifiuta(const QString& path, const QString& motivo)
{
    throw StoreError(QStringLiteral("Impossibile creare il database «%1»: %2.").arg(path, motivo));
}

struct Chiusura {
    sqlite3* db = nullptr;
    ~Chiusura() { sqlite3_close_v2(db); }
};

} // namespace

QString databasePath(const QString& cartella)
{
    return QDir(cartella).filePath(QString::fromLatin1(nomeFileDatabase));
}

QString connectString(const QString& password)
{
    return QStringLiteral(";PWD=") + password;
}

void creaDatabase(const QString& path, const QString& password)
{
    if (password.isEmpty())
        rifiuta(path, QStringLiteral("manca la password"));
    const QFileInfo destinazione(path);
    if (destinazione.exists() || destinazione.isSymLink())
        rifiuta(path, QStringLiteral("il file esiste già"));
    if (!destinazione.dir().exists())
        rifiuta(path, QStringLiteral("la cartella non esiste"));

    // An empty file opens as an empty database, so the engine needs no leave
    // to create anything. QTemporaryFile makes it 0600.
    QTemporaryFile provvisorio(destinazione.dir().filePath(QStringLiteral(".Vildaro-XXXXXX.tmp")));
    if (!provvisorio.open())
        rifiuta(path, provvisorio.errorString());
    provvisorio.close();
    const QString nomeProvvisorio = provvisorio.fileName();

    {
        Chiusura c;
        const auto motore = [&](int rc) {
            if (rc != SQLITE_OK)
                rifiuta(path, QString::fromUtf8(sqlite3_errmsg(c.db)));
        };
        motore(sqlite3_open_v2(
            QFile::encodeName(nomeProvvisorio).constData(), &c.db, SQLITE_OPEN_READWRITE, nullptr));
        const QByteArray chiave = password.toUtf8();
        motore(sqlite3_key(c.db, chiave.constData(), chiave.size()));
        motore(sqlite3_exec(c.db, schema, nullptr, nullptr, nullptr));
        // Closing the only connection checkpoints the WAL into the file.
    }

    // rename() would replace a file that appeared meanwhile; QFile::rename
    // refuses an existing target.
    if (!QFile::rename(nomeProvvisorio, path))
        rifiuta(path, QStringLiteral("il file non si può mettere al suo posto"));
    provvisorio.setAutoRemove(false);
    QFile::remove(nomeProvvisorio + QStringLiteral("-wal"));
    QFile::remove(nomeProvvisorio + QStringLiteral("-shm"));
}

} // namespace Store
