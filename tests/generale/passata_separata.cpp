// The refresh pass as the program runs it at start, in a process of its own so
// that the kill test can end it at any moment: open the database and the two
// tables, then bring every day count up to date and purge by the stored policy.
//
//   generale_passata_separata <file> <password> <today as yyyy-MM-dd>
//
// It says "conteggi" once the tables are open and the pass is about to start,
// and "fatto" once the pass has returned, so that the test knows where a kill
// landed. Today is given so that the test and the pass agree on it even across
// midnight.

#include "generale/passata_di_aggiornamento.h"

#include <QDate>
#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "uso: %s <file> <password> <aaaa-mm-gg>\n", argv[0]);
        return 2;
    }
    const QDate oggi = QDate::fromString(QString::fromLatin1(argv[3]), Qt::ISODate);
    if (!oggi.isValid()) {
        std::fprintf(stderr, "data non valida: %s\n", argv[3]);
        return 2;
    }
    try {
        Generale::apriDatabase(QString::fromLocal8Bit(argv[1]), QString::fromUtf8(argv[2]));
        std::printf("conteggi\n");
        std::fflush(stdout);
        Generale::aggiornaConteggi(oggi);
        std::printf("fatto\n");
        std::fflush(stdout);
        Generale::rilasciaManiglie();
    } catch (const Store::ErroreDiArchivio& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.messaggio()));
        return 1;
    }
    return 0;
}
