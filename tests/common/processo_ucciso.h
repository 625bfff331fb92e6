#pragma once

// For the tests that kill a writer outright (SIGKILL: no handler, no close)
// and then look at what it left: the child run and killed at a chosen moment,
// the prepared file put back between trials, and the file read back on a
// connection of its own.

#include "store/schema.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <sqlcipher/sqlite3.h>

#include <algorithm>

namespace ProcessoUcciso {

// When to kill: `ms` after the start, or as soon as the child has written
// the line `parola`.
struct Momento {
    qint64 ms = -1;
    QByteArray parola;

    QByteArray descrizione() const
    {
        return parola.isEmpty() ? QByteArray::number(ms) + " ms" : "\"" + parola + "\"";
    }
};

struct Esito {
    QMap<QByteArray, qint64> righeLette; // each line of the child, when it was read
    bool finito = false; // ended by itself before the kill

    qint64 quando(const QByteArray& riga) const { return righeLette.value(riga, -1); }
    bool letta(const QByteArray& riga) const { return righeLette.contains(riga); }
};

// Runs `programma` and kills it at `momento`, unless it ends before. The
// child's lines on standard output mark how far it got.
inline Esito esegui(const QString& programma, const QStringList& argomenti, const Momento& momento)
{
    Esito e;
    QProcess figlio;
    figlio.setProgram(programma);
    figlio.setArguments(argomenti);
    figlio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer orologio;
    orologio.start();
    figlio.start();
    if (!figlio.waitForStarted(10000))
        return e;

    QByteArray resto;
    const auto leggiUscita = [&] {
        resto += figlio.readAllStandardOutput();
        qsizetype fine;
        while ((fine = resto.indexOf('\n')) >= 0) {
            const QByteArray riga = resto.left(fine);
            resto.remove(0, fine + 1);
            if (!e.righeLette.contains(riga))
                e.righeLette.insert(riga, orologio.elapsed());
        }
    };
    const auto arrivato = [&] {
        return momento.parola.isEmpty() ? orologio.elapsed() >= momento.ms
                                        : e.letta(momento.parola);
    };
    while (figlio.state() == QProcess::Running && !arrivato()) {
        const qint64 attesa = momento.parola.isEmpty() ? momento.ms - orologio.elapsed() : 50;
        figlio.waitForReadyRead(int(std::clamp<qint64>(attesa, 1, 50)));
        leggiUscita();
    }
    if (figlio.state() == QProcess::Running)
        figlio.kill(); // SIGKILL
    else
        e.finito = true;
    figlio.waitForFinished(10000);
    leggiUscita();
    return e;
}

// An encrypted connection of the test's own, read-write so that a -wal left
// by the killed child is recovered as the next start of the program would.
inline sqlite3* apri(const QString& path, const QString& password)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray k = password.toUtf8();
    sqlite3_key(db, k.constData(), k.size());
    return db;
}

inline QString integrita(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    QString esito;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &st, nullptr) == SQLITE_OK) {
        QStringList righe;
        while (sqlite3_step(st) == SQLITE_ROW)
            righe.append(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        esito = righe.join(u'\n');
    } else {
        esito = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    return esito;
}

// A new database at `path` filled by `sql`, run in one go.
inline void prepara(const QString& path, const QString& password, const QByteArray& sql)
{
    Store::creaDatabase(path, password);
    sqlite3* db = apri(path, password);
    char* messaggio = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &messaggio);
    const QString testo = QString::fromUtf8(messaggio ? messaggio : sqlite3_errstr(rc));
    sqlite3_free(messaggio);
    sqlite3_close_v2(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(testo));
}

// Puts the prepared file back, without the companions of the last trial.
inline void ripristina(const QString& originale, const QString& path)
{
    for (const char* suffisso : { "", "-wal", "-shm", "-journal" })
        QFile::remove(path + QLatin1String(suffisso));
    QVERIFY(QFile::copy(originale, path));
}

} // namespace ProcessoUcciso
