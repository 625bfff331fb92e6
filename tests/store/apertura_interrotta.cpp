// The open that the kill test of the schema's update interrupts: it opens the file as the
// program does, and stops inside the update's transaction, at its commit, once it has said
// "commit", so that the test kills it exactly there.
//
//   store_apertura_interrotta <file> <password>
//
// It says "aperto" once the open has returned.

#include "store/database.h"
#include "store/schema.h"

#include <QString>
#include <cstdio>

#include <sqlcipher/sqlite3.h>

#include <unistd.h>

namespace {

int fermaAlCommit(void*)
{
    std::printf("commit\n");
    std::fflush(stdout);
    for (;;)
        pause();
}

// Every connection this process opens gets the hook, the store's own too.
int conGancio(sqlite3* db, const char**, const void*)
{
    sqlite3_commit_hook(db, fermaAlCommit, nullptr);
    return SQLITE_OK;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "uso: %s <file> <password>\n", argv[0]);
        return 2;
    }
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(conGancio));
    try {
        const Store::Database db = Store::OpenDatabase(QString::fromLocal8Bit(argv[1]), false,
            false, Store::stringaDiConnessione(QString::fromUtf8(argv[2])));
        std::printf("aperto\n");
        std::fflush(stdout);
    } catch (const Store::ErroreDiArchivio& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.messaggio()));
        return 1;
    }
    return 0;
}
