// The lowest a start of Vildaro can go, as a program of its own for bench/avvio_processo.sh: a
// bare Qt Widgets window of the main window's size with a few labels, built while a thread
// derives the file's key exactly as the store derives it (two blocks on two threads), opens the
// file with that key and runs the statements the program's pass needs of the engine; the window
// shows once they have run, and the program ends without one when the view they read is empty,
// as Vildaro does. What any program can do to start sooner it does as Vildaro does it: the work
// on the file starts before Qt's application, and the fonts' configuration loads on a thread
// meanwhile. Nothing of Vildaro's own (its widgets, its store, its checks) runs.
//
//   avvio_minimo FOLDER SQL
//
// FOLDER holds Vildaro.dat and its key file Vildaro.key; SQL is a file of statements whose last
// one reads the view. Exits 0 (or is killed once its window is mapped), 1 on a failure.

#include "store/chiave_derivata.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QWidget>

#include <fontconfig/fontconfig.h>
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

struct Lettura {
    int righe = 0;
    qint64 byte = 0;
    std::string errore;
};

// Every value of every row of the last statement, read as the window would read it.
int leggiRiga(void* dove, int colonne, char** valori, char**)
{
    auto& l = *static_cast<Lettura*>(dove);
    ++l.righe;
    for (int c = 0; c < colonne; ++c)
        l.byte += valori[c] ? qint64(std::char_traits<char>::length(valori[c])) : 0;
    return 0;
}

Lettura lavora(const QString& cartella, const QString& percorsoSql)
{
    Lettura l;
    QFile chiave(cartella + QStringLiteral("/Vildaro.key"));
    QFile dati(cartella + QStringLiteral("/Vildaro.dat"));
    QFile sql(percorsoSql);
    if (!chiave.open(QIODevice::ReadOnly) || !dati.open(QIODevice::ReadOnly)
        || !sql.open(QIODevice::ReadOnly)) {
        l.errore = "a file cannot be read";
        return l;
    }
    QByteArray password = chiave.readAll();
    if (password.endsWith('\n'))
        password.chop(1);
    const QByteArray sale = dati.read(Store::detail::lunghezzaSale);
    const QByteArray istruzioni = sql.readAll();
    Store::ByteRiservati grezza;
    Store::detail::chiaveGrezza(password, sale, grezza);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(
        QFile::encodeName(dati.fileName()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_key(db, grezza.constData(), grezza.size());
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, istruzioni.constData(), &leggiRiga, &l, nullptr);
    if (rc != SQLITE_OK)
        l.errore = sqlite3_errmsg(db);
    sqlite3_close(db);
    return l;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "uso: avvio_minimo CARTELLA SQL\n");
        return 1;
    }
    Lettura lettura;
    std::thread filo(
        [&] { lettura = lavora(QFile::decodeName(argv[1]), QFile::decodeName(argv[2])); });
    std::thread caratteri([] { FcInit(); });
    QApplication app(argc, argv);

    QWidget finestra;
    finestra.setWindowTitle(QStringLiteral("Vildaro"));
    finestra.setFixedSize(325, 155);
    const char* testi[] = { "Data", "Inizio", "Fine", "Descrizione", "Mostra tutti" };
    QLabel* etichette[std::size(testi)];
    for (std::size_t i = 0; i < std::size(testi); ++i) {
        etichette[i] = new QLabel(QString::fromLatin1(testi[i]), &finestra);
        etichette[i]->setGeometry(16, 8 + int(i) * 28, 200, 20);
    }
    finestra.ensurePolished();

    caratteri.join();
    filo.join();
    if (!lettura.errore.empty()) {
        std::fprintf(stderr, "avvio_minimo: %s\n", lettura.errore.c_str());
        return 1;
    }
    if (lettura.righe == 0)
        return 0;
    etichette[3]->setText(QString::number(lettura.righe));
    finestra.show();
    return app.exec();
}
