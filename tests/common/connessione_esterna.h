#pragma once

// The one way the tests and the benchmarks reach a file on a connection of their own, as another
// program would: the rows as stored, odd values written behind the program's back, the file held
// locked, the engine's own verdict on it.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <sqlcipher/sqlite3.h>

// Opens `percorso` read-write, with the engine's flags `opzioni` besides, and keys it with
// `password` unless that is empty (a plain SQLite file). Throws std::runtime_error naming the
// cause; the caller closes what it gets.
sqlite3* apriConnessione(const QString& percorso, const QString& password, int opzioni = 0);

// The same with the key's bytes as the engine takes them (a raw key as well as a password) and
// the open's flags in full (SQLITE_OPEN_READONLY, say).
sqlite3* apriConnessioneConChiave(const QString& percorso, QByteArrayView chiave, int apertura);

// Shortens the store's wait on a file that another program holds, for the test program that
// calls it (from initTestCase): a refusal comes after a quarter of a second rather than after the
// program's three seconds, for each row that holds the file.
void abbreviaAttesaFileBloccato();

// Runs statements that return no rows: the engine's message, empty when they all ran.
QString eseguiSql(sqlite3* motore, const QByteArray& sql);

// A connection to the file that is not the program's: another program.
class ConnessioneEsterna {
public:
    // `opzioni` as apriConnessione's: SQLITE_OPEN_CREATE makes a missing file, as a plain SQLite
    // tool would.
    ConnessioneEsterna(const QString& percorso, const QString& password, int opzioni = 0);
    ~ConnessioneEsterna();
    ConnessioneEsterna(const ConnessioneEsterna&) = delete;
    ConnessioneEsterna& operator=(const ConnessioneEsterna&) = delete;

    // For the statements a test or a benchmark prepares itself.
    sqlite3* motore() const { return m_db; }

    // Runs statements that return no rows; on failure errore() says why.
    bool esegui(const QString& sql);
    const QString& errore() const { return m_errore; }

    // Every row of Impegni by key order, each field as stored: text, integer or null.
    QList<QVariantMap> righe();

    // The bytes of each row's `campo` by key order, exactly as the file keeps them.
    QList<QByteArray> byteDi(const QString& campo);

    // Every row of every table, tables by name, each as "tabella|campo|campo…", null as <null>.
    QStringList ogniRiga();

    // PRAGMA integrity_check's answer ("ok" for a sound file), or the engine's message.
    QString integrita();

private:
    sqlite3* m_db = nullptr;
    QString m_errore;
};

// Runs `sql` on a connection of the test's own, as another program (or an earlier version of
// this one) would change a file behind the store's back; an empty key means a plain SQLite file,
// made when missing. Fails the test with the engine's message.
void sqlDiretto(const QString& percorso, const QString& chiave, const QByteArray& sql);
