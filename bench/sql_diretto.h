#pragma once

// Plain SQL on the SQLCipher C API, for the figures that set the store
// against the engine it wraps. The connection is set up as the store sets
// up its own (durability, page cache, no per-call locking), so that a ratio
// shows what the store adds and nothing else.

#include "common/connessione_esterna.h"
#include "store/schema.h"

#include <QString>

#include <stdexcept>
#include <string>

namespace SqlDiretto {

[[noreturn]] inline void errore(sqlite3* db, const char* dove)
{
    throw std::runtime_error(std::string(dove) + ": " + sqlite3_errmsg(db));
}

inline void esegui(sqlite3* db, const char* sql)
{
    if (!eseguiSql(db, sql).isEmpty())
        errore(db, sql);
}

inline sqlite3* apri(const QString& percorso, const QString& password)
{
    sqlite3* db = apriConnessione(percorso, password, SQLITE_OPEN_NOMUTEX);
    esegui(db,
        "PRAGMA synchronous = FULL; PRAGMA cache_size = -8192; "
        "PRAGMA journal_size_limit = 4194304;");
    return db;
}

// A new database at `path`, filled by `sql` in one go.
inline void crea(const QString& percorso, const QString& password, const QByteArray& sql)
{
    Store::creaDatabase(percorso, password);
    sqlite3* db = apri(percorso, password);
    esegui(db, sql.constData());
    sqlite3_close_v2(db);
}

} // namespace SqlDiretto
