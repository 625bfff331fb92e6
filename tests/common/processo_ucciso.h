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
Esito esegui(const QString& programma, const QStringList& argomenti, const Momento& momento);

// How far the child got, from its lines: `inizio` as the work starts, `fine`
// once the work is kept.
enum class Fase { Prima, Durante, Dopo };

struct Prova {
    Fase fase = Fase::Prima;
    bool finito = false;
    qint64 msInizio = -1;
    qint64 msFine = -1;
};

Prova prova(const Esito& e, const QByteArray& inizio, const QByteArray& fine);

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

// A new database at `path` filled by `sql`, run in one go.
void prepara(const QString& percorso, const QString& password, const QByteArray& sql);

// The file of the tests that kill a start pass: `righe` rows dated (i % 400)
// - 100 days from `oggi`, so that a quarter lie in the past, each with the
// stale count `stantio`, under purge policy 1.
void preparaPerIlPasso(
    const QString& percorso, const QString& password, const QDate& oggi, int righe, int stantio);

// Puts the prepared file back, without the companions of the last trial.
void ripristina(const QString& originale, const QString& percorso);

} // namespace ProcessoUcciso
