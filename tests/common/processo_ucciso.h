#pragma once

// For the tests that kill a writer outright (SIGKILL: no handler, no close)
// and then look at what it left: the child run and killed at a chosen moment,
// the prepared file put back between trials, and the file read back on a
// connection of its own.

#include "store/schema.h"

#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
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

// How far the child got, from its lines: `inizio` as the work starts, `fine`
// once the work is kept.
enum class Fase { Prima, Durante, Dopo };

struct Prova {
    Fase fase = Fase::Prima;
    bool finito = false;
    qint64 msInizio = -1;
    qint64 msFine = -1;
};

inline Prova prova(const Esito& e, const QByteArray& inizio, const QByteArray& fine)
{
    Prova p;
    p.finito = e.finito;
    p.msInizio = e.quando(inizio);
    p.msFine = e.quando(fine);
    p.fase = p.msFine >= 0 ? Fase::Dopo : p.msInizio >= 0 ? Fase::Durante : Fase::Prima;
    return p;
}

// The trials, drawn from the timing of an uninterrupted run: one kill while
// the child opens the file, `strati` moments spread over the work (and a
// little past it), then one as soon as the child has written each of
// `parole`. `controlla(momento)` runs one trial and returns how far it got.
// A loaded machine can shift every moment out of the work: up to five more
// trials are then aimed into it, and one must land there.
template<typename Controlla>
void provaOgniMomento(
    const Prova& intera, const QList<QByteArray>& parole, int strati, Controlla controlla)
{
    const quint32 seme = QRandomGenerator::global()->generate();
    qInfo("kill moments drawn with seed %u", seme);
    QRandomGenerator casuale(seme);
    const auto traZeroE
        = [&](qint64 limite) { return qint64(casuale.bounded(qMax<qint64>(1, limite))); };

    QList<Momento> momenti { { traZeroE(intera.msInizio), {} } };
    const qint64 lavoro = intera.msFine - intera.msInizio;
    const qint64 durata = lavoro + lavoro / 20;
    for (int i = 0; i < strati; ++i)
        momenti.append(Momento { intera.msInizio + (i * durata + traZeroE(durata)) / strati, {} });
    for (const QByteArray& parola : parole)
        momenti.append(Momento { -1, parola });

    int durante = 0;
    for (const Momento& momento : momenti) {
        durante += controlla(momento) == Fase::Durante;
        if (QTest::currentTestFailed())
            return;
    }
    for (int altro = 0; durante == 0 && altro < 5; ++altro) {
        durante += controlla(Momento { intera.msInizio + traZeroE(lavoro), {} }) == Fase::Durante;
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY2(durante > 0, "no kill landed inside the work");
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

// The file of the tests that kill a start pass: `righe` rows dated (i % 400)
// - 100 days from `oggi`, so that a quarter lie in the past, each with the
// stale count `stantio`, under purge policy 1.
inline void preparaPerIlPasso(
    const QString& path, const QString& password, const QDate& oggi, int righe, int stantio)
{
    prepara(path, password,
        QStringLiteral(
            "BEGIN;"
            "UPDATE Config SET Elimina = 1, giorni = 1;"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
            "INSERT INTO Impegni (Data, OraInizio, OraFine, Descrizione, Anticipo, Differenza) "
            "SELECT date('%2', printf('%+d days', i % 400 - 100)), '08:30', '09', "
            "'riga ' || i, 1 + i % 30, %3 FROM n;"
            "COMMIT;")
            .arg(righe)
            .arg(oggi.toString(Qt::ISODate))
            .arg(stantio)
            .toUtf8());
}

// Puts the prepared file back, without the companions of the last trial.
inline void ripristina(const QString& originale, const QString& path)
{
    for (const char* suffisso : { "", "-wal", "-shm", "-journal" })
        QFile::remove(path + QLatin1String(suffisso));
    QVERIFY(QFile::copy(originale, path));
}

} // namespace ProcessoUcciso
