// The writer that the kill test interrupts: in one transaction it walks the
// table cursor over Impegni and rewrites every row through the edit buffer,
// the way the refresh pass rewrites the day counts.
//
//   store_scrittura_lunga <file> <password>
//
// It says "transazione" once the transaction is open, "commit" as it commits
// and "fatto" once the commit has returned, so that the test knows where a
// kill landed.

#include "store/database.h"
#include "store/schema.h"

#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "uso: %s <file> <password>\n", argv[0]);
        return 2;
    }
    try {
        const Store::Database db = Store::OpenDatabase(QString::fromLocal8Bit(argv[1]), false,
            false, Store::stringaDiConnessione(QString::fromUtf8(argv[2])));
        Store::Transazione transazione(db);
        std::printf("transazione\n");
        std::fflush(stdout);

        Store::Recordset impegni = db.OpenRecordset(QStringLiteral("Impegni"));
        for (impegni.MoveFirst(); !impegni.Eof(); impegni.MoveNext()) {
            impegni.Edit();
            impegni.Collect(QStringLiteral("Descrizione"), QStringLiteral("nuovo"));
            impegni.Collect(QStringLiteral("Differenza"), 1);
            impegni.Update();
        }
        std::printf("commit\n");
        std::fflush(stdout);
        transazione.conferma();
        std::printf("fatto\n");
        std::fflush(stdout);
    } catch (const Store::ErroreDiArchivio& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.messaggio()));
        return 1;
    }
    return 0;
}
