// Another instance of the program as far as the single-instance lock goes: it
// takes the lock of a program folder the way the program does at start and
// holds it until its standard input closes (or it is killed).
//
//   app_altra_istanza <program folder>
//
// It says "preso" when it holds the lock and "occupato" when another instance
// does, then waits.

#include "app/avvio.h"

#include "os/sistema.h"
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s <cartella>\n", argv[0]);
        return 2;
    }
    Os::File blocco;
    const Avvio::EsitoBlocco esito = Avvio::prendiBlocco(QString::fromLocal8Bit(argv[1]), blocco);
    std::cout << (esito == Avvio::EsitoBlocco::Preso ? "preso"
            : esito == Avvio::EsitoBlocco::Occupato  ? "occupato"
                                                     : "impossibile")
              << std::endl;
    for (std::string riga; std::getline(std::cin, riga);) { }
    return 0;
}
