/*
 * Runs a child program, kills it at a chosen time or output line, and works out how far it had
 * got. esegui() notes when each distinct line was first read, and prova() turns two of those times
 * into a phase. The remaining functions fill the database for such a run and put a prepared copy
 * back in place.
 */
#include "common/processo_ucciso.h"

#include "common/avvisi_attesi.h"
#include "common/connessione_esterna.h"
#include "common/database_di_prova.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

namespace ProcessoUcciso {

Esito esegui(const QString& programma, const QStringList& argomenti, const Momento& momento)
{
    Esito e;
    QProcess figlio;
    figlio.setProgram(programma);
    figlio.setArguments(argomenti);
    // No leak check at the child's end (sanitizer builds only read this): the kill can land
    // inside that check, and its tracer then reports the threads it lost ("Unable to get
    // registers from thread ..."), which says nothing of the program. The runs that are not
    // killed check the program's leaks.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    const QString opzioni = ambiente.value(QStringLiteral("ASAN_OPTIONS"));
    // Added after the inherited options, because the last setting of an option wins.
    ambiente.insert(QStringLiteral("ASAN_OPTIONS"),
        opzioni + (opzioni.isEmpty() ? QString() : QStringLiteral(":"))
            + QStringLiteral("detect_leaks=0"));
    figlio.setProcessEnvironment(ambiente);
    inoltraAvvisiDelProgramma(figlio);
    QElapsedTimer orologio;
    orologio.start();
    figlio.start();
    if (!figlio.waitForStarted(10000))
        return e;

    // Holds an incomplete line until the rest of it arrives; text without a closing newline is
    // never recorded.
    QByteArray resto;
    const auto leggiUscita = [&] {
        resto += figlio.readAllStandardOutput();
        qsizetype fine;
        while ((fine = resto.indexOf('\n')) >= 0) {
            const QByteArray riga = resto.left(fine);
            resto.remove(0, fine + 1);
            // A repeated line keeps the time of its first reading.
            if (!e.righeLette.contains(riga))
                e.righeLette.insert(riga, orologio.elapsed());
        }
    };
    const auto arrivato = [&] {
        return momento.parola.isEmpty() ? orologio.elapsed() >= momento.ms
                                        : e.letta(momento.parola);
    };
    while (figlio.state() == QProcess::Running && !arrivato()) {
        // Waits at most 50 ms at a time: with a moment of 120 ms and 100 elapsed, it waits 20. The
        // lower bound of 1 matters because a negative timeout would wait without limit.
        const qint64 attesa = momento.parola.isEmpty() ? momento.ms - orologio.elapsed() : 50;
        figlio.waitForReadyRead(int(std::clamp<qint64>(attesa, 1, 50)));
        leggiUscita();
    }
    if (figlio.state() == QProcess::Running)
        figlio.kill(); // SIGKILL
    else
        e.finito = true;
    figlio.waitForFinished(10000);
    // Lines written just before the kill may still be in the pipe; they count towards how far the
    // child got.
    leggiUscita();
    return e;
}

Prova prova(const Esito& e, const QByteArray& inizio, const QByteArray& fine)
{
    Prova p;
    p.finito = e.finito;
    p.msInizio = e.quando(inizio);
    p.msFine = e.quando(fine);
    // A time of -1 means the line was never read: a start at 40 and an end at -1 give Durante.
    p.fase = p.msFine >= 0 ? Fase::Dopo : p.msInizio >= 0 ? Fase::Durante : Fase::Prima;
    return p;
}

void prepara(const QString& percorso, const QString& password, const QByteArray& sql)
{
    creaDatabaseDiProva(percorso, password);
    sqlDiretto(percorso, password, sql);
}

void preparaPerIlPasso(
    const QString& percorso, const QString& password, const QDate& oggi, int righe, int stantio)
{
    // Row 0 is dated 100 days before `oggi`, row 100 on the day itself and row 399 299 days after
    // it; then the dates repeat. Keep the space in "i % 400": without it arg() would take %40 as a
    // place marker.
    prepara(percorso, password,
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

void ripristina(const QString& originale, const QString& percorso)
{
    // The empty suffix removes the database itself, since QFile::copy does not overwrite. A log
    // left by a killed writer could otherwise be applied to the fresh copy.
    for (const char* suffisso : { "", "-wal", "-shm", "-journal" })
        QFile::remove(percorso + QLatin1String(suffisso));
    QVERIFY(QFile::copy(originale, percorso));
}

} // namespace ProcessoUcciso
