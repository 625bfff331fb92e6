// Another program that holds a Vildaro database: it opens the file with the
// given key, takes the write lock and keeps it until its standard input
// closes, then rolls back, so the file is never changed.
//
//   store_detentore_file <file> <password> esclusivo|scrittura
//
// "esclusivo" holds the file in exclusive locking mode, so that nobody can
// even read it; "scrittura" holds only a write transaction, which readers of a
// WAL database see past. "pronto" on standard output means the lock is held.

#include "common/connessione_esterna.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

namespace {

bool esegui(sqlite3* db, const char* sql)
{
    const QString errore = eseguiSql(db, sql);
    if (errore.isEmpty())
        return true;
    std::fprintf(stderr, "%s: %s\n", sql, qPrintable(errore));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "uso: %s <file> <password> esclusivo|scrittura\n", argv[0]);
        return 2;
    }
    const bool esclusivo = std::strcmp(argv[3], "esclusivo") == 0;

    sqlite3* db = nullptr;
    try {
        db = apriConnessione(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "apertura: %s\n", e.what());
        return 1;
    }
    if (esclusivo && !esegui(db, "PRAGMA locking_mode = EXCLUSIVE;"))
        return 1;
    // A change inside the transaction, so that the write lock is really taken
    // and held; it is rolled back at the end.
    if (!esegui(db, "BEGIN IMMEDIATE;") || !esegui(db, "UPDATE Config SET Elimina = Elimina;"))
        return 1;

    std::cout << "pronto" << std::endl;
    for (std::string riga; std::getline(std::cin, riga);) { }
    esegui(db, "ROLLBACK;");
    sqlite3_close_v2(db);
    return 0;
}
