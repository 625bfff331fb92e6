#include "store/schema.h"

#include "store/connessione.h"

#include "base/sistema_qt.h"
#include "store/errori.h"
#include "store/memoria_riservata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlcipher/sqlite3.h>

namespace Store {

namespace {

const char* const schema = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = FULL;
BEGIN;
CREATE TABLE Impegni (
    "ID Impegni" INTEGER PRIMARY KEY AUTOINCREMENT,
    Data TEXT,
    OraInizio TEXT,
    OraFine TEXT,
    Descrizione TEXT,
    Anticipo INTEGER,
    Differenza INTEGER,
    Ripetizione TEXT
);
CREATE TABLE Config (
    Elimina INTEGER,
    giorni INTEGER,
    Startup INTEGER
);
INSERT INTO Config (Elimina, giorni, Startup) VALUES (0, 1, 0);
COMMIT;
)sql";

[[noreturn]] void rifiuta(const QString& percorso, const QString& motivo)
{
    throw ErroreDiArchivio(
        QStringLiteral("Impossibile creare il database «%1»: %2.").arg(percorso, motivo));
}

struct Chiusura {
    sqlite3* db = nullptr;
    ~Chiusura() { sqlite3_close_v2(db); }
};

} // namespace

QString percorsoDatabase(const QString& cartella)
{
    return QDir(cartella).filePath(QString::fromLatin1(nomeFileDatabase));
}

QString stringaDiConnessione(const QString& password)
{
    return QStringLiteral(";PWD=") + password;
}

void creaDatabase(const QString& percorso, const QString& password)
{
    const QFileInfo destinazione(percorso);
    if (destinazione.exists() || destinazione.isSymLink())
        rifiuta(percorso, QStringLiteral("il file esiste già"));
    if (!destinazione.dir().exists())
        rifiuta(percorso, QStringLiteral("la cartella non esiste"));

    // A free name in the same folder, so that the move is a rename.
    QString provvisorio;
    {
        QTemporaryFile nome(destinazione.dir().filePath(QStringLiteral(".Vildaro-XXXXXX.tmp")));
        if (!nome.open())
            rifiuta(percorso, nome.errorString());
        provvisorio = nome.fileName();
    }
    costruisciDatabase(provvisorio, password);
    try {
        mettiAlSuoPosto(provvisorio, percorso);
    } catch (const ErroreDiArchivio&) {
        togliFileDatabase(provvisorio);
        throw;
    }
}

void costruisciDatabase(const QString& provvisorio, const QString& password)
{
    if (password.isEmpty())
        rifiuta(provvisorio, QStringLiteral("manca la password"));
    const QByteArray nativo = Base::percorsoPerIlMotore(provvisorio);
    // An empty file opens as an empty database, so the engine needs no leave
    // to create anything; CreaNuovo: never a file that was already there.
    {
        const Os::File f(Base::percorsoOs(provvisorio), Os::File::Modo::CreaNuovo, 0600);
        if (!f.aperto())
            rifiuta(provvisorio, Base::erroreDiSistema());
    }

    try {
        Chiusura c;
        const auto motore = [&](int rc) {
            // A full disk named as such, with its folder, not in the engine's English.
            if (rc != SQLITE_OK)
                rifiuta(provvisorio,
                    (rc & 0xff) == SQLITE_FULL || (rc & 0xff) == SQLITE_IOERR
                        ? detail::causaSu(c.db, rc, provvisorio)
                        : QString::fromUtf8(sqlite3_errmsg(c.db)));
        };
        motore(sqlite3_open_v2(nativo.constData(), &c.db, SQLITE_OPEN_READWRITE, nullptr));
        const ByteRiservati chiave(password.toUtf8());
        motore(sqlite3_key(c.db, chiave.constData(), chiave.size()));
        motore(sqlite3_exec(c.db, schema, nullptr, nullptr, nullptr));
        // Closing the only connection checkpoints the WAL into the file and
        // removes the -wal file.
    } catch (const ErroreDiArchivio&) {
        togliFileDatabase(provvisorio);
        throw;
    }
    Os::File f(Base::percorsoOs(provvisorio), Os::File::Modo::LeggiSenzaCollegamento);
    if (!f.aperto() || !f.sincronizza()) {
        const QString motivo = Base::erroreDiSistema();
        togliFileDatabase(provvisorio);
        rifiuta(provvisorio, motivo);
    }
}

void mettiAlSuoPosto(const QString& provvisorio, const QString& percorso)
{
    // QFile::rename refuses an existing target, where rename(2) would replace
    // a file that appeared meanwhile.
    if (!QFile::rename(provvisorio, percorso))
        rifiuta(percorso, QStringLiteral("il file non si può mettere al suo posto"));
    // A rename survives a power cut only once the folder is on disk.
    Os::sincronizzaCartella(Base::percorsoOs(QFileInfo(percorso).absolutePath()));
}

void togliFileDatabase(const QString& percorso)
{
    for (const char* suffisso : { "", "-wal", "-shm", "-journal" })
        QFile::remove(percorso + QLatin1String(suffisso));
}

} // namespace Store
