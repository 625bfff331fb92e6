/*
 * Opens SQLite or SQLCipher files on connections apart from the store's, runs SQL there and reads
 * back rows, raw bytes or the integrity verdict. apriConnessione hands the password as UTF-8 to
 * apriConnessioneConChiave, which opens and then keys the file; ConnessioneEsterna owns that
 * handle until its destructor. Failures leave by different ways: opening, righe and byteDi throw,
 * esegui keeps its message for errore(), ogniRiga and integrita return it as text. sqlDiretto
 * turns both a throw and a kept message into one test check.
 */
#include "common/connessione_esterna.h"

#include "store/database.h"

#include <QFile>
#include <QTest>

#include <stdexcept>
#include <string>

// The key has to be set before any statement touches the file. sqlite3_key does not test it
// against the file, so a wrong key shows up only when a later statement reads a page.
sqlite3* apriConnessioneConChiave(const QString& percorso, QByteArrayView chiave, int apertura)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(percorso).constData(), &db, apertura, nullptr)
        != SQLITE_OK) {
        // A failed open can still leave a handle that must be closed. The message belongs to that
        // handle, so it is copied first; with no handle at all, closing null does nothing.
        const std::string causa = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw std::runtime_error(QFile::encodeName(percorso).toStdString() + ": " + causa);
    }
    if (!chiave.isEmpty()
        && sqlite3_key(db, chiave.data(), static_cast<int>(chiave.size())) != SQLITE_OK) {
        const std::string causa = sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        throw std::runtime_error("key: " + causa);
    }
    return db;
}

sqlite3* apriConnessione(const QString& percorso, const QString& password, int opzioni)
{
    return apriConnessioneConChiave(percorso, password.toUtf8(), SQLITE_OPEN_READWRITE | opzioni);
}

void abbreviaAttesaFileBloccato()
{
    Store::impostaAttesaFileBloccato(std::chrono::milliseconds(250));
}

QString eseguiSql(sqlite3* motore, const QByteArray& sql)
{
    // sqlite3_exec stops at the first statement that fails, after the earlier ones have run. Its
    // message is copied into a QString before sqlite3_free; when a failure left no message, the
    // text for the result code is used.
    char* messaggio = nullptr;
    const int rc = sqlite3_exec(motore, sql.constData(), nullptr, nullptr, &messaggio);
    const QString errore = rc == SQLITE_OK
        ? QString()
        : QString::fromUtf8(messaggio ? messaggio : sqlite3_errstr(rc));
    sqlite3_free(messaggio);
    return errore;
}

// If opening throws, the destructor does not run; apriConnessioneConChiave has closed the handle
// by then.
ConnessioneEsterna::ConnessioneEsterna(
    const QString& percorso, const QString& password, int opzioni)
    : m_db(apriConnessione(percorso, password, opzioni))
{
}

ConnessioneEsterna::~ConnessioneEsterna()
{
    sqlite3_close_v2(m_db);
}

bool ConnessioneEsterna::esegui(const QString& sql)
{
    m_errore = eseguiSql(m_db, sql.toUtf8());
    if (!m_errore.isEmpty())
        m_errore = sql + QStringLiteral(": ") + m_errore;
    return m_errore.isEmpty();
}

namespace {

QString testo(sqlite3_stmt* st, int colonna)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, colonna)));
}

} // namespace

QList<QVariantMap> ConnessioneEsterna::righe()
{
    QList<QVariantMap> risultato;
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT \"ID Impegni\", Data, OraInizio, OraFine, Descrizione, Anticipo, "
                      "Differenza, Ripetizione FROM Impegni ORDER BY \"ID Impegni\";";
    if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(m_db));
    while (sqlite3_step(st) == SQLITE_ROW) {
        QVariantMap riga;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const QString nome = QString::fromUtf8(sqlite3_column_name(st, i));
            // The type of the stored value decides, row by row: an integer 5 comes back as a
            // qint64, a text "5" as a QString. Reals and blobs fall to the default and are read as
            // text.
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL:
                riga.insert(nome, QVariant());
                break;
            case SQLITE_INTEGER:
                riga.insert(nome, qint64(sqlite3_column_int64(st, i)));
                break;
            default:
                riga.insert(nome, testo(st, i));
            }
        }
        risultato.append(riga);
    }
    sqlite3_finalize(st);
    return risultato;
}

QList<QByteArray> ConnessioneEsterna::byteDi(const QString& campo)
{
    QList<QByteArray> risultato;
    sqlite3_stmt* st = nullptr;
    // The cast keeps a text's bytes as they are, so a sequence that is not valid UTF-8 survives,
    // where testo() would replace it.
    const QByteArray sql
        = QStringLiteral("SELECT CAST(\"%1\" AS BLOB) FROM Impegni ORDER BY \"ID Impegni\";")
              .arg(campo)
              .toUtf8();
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(m_db));
    while (sqlite3_step(st) == SQLITE_ROW)
        risultato.append(QByteArray(
            static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0)));
    sqlite3_finalize(st);
    return risultato;
}

QStringList ConnessioneEsterna::ogniRiga()
{
    QStringList righe;
    QStringList tabelle;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db,
            "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr)
        != SQLITE_OK)
        return { QString::fromUtf8(sqlite3_errmsg(m_db)) };
    while (sqlite3_step(st) == SQLITE_ROW)
        tabelle.append(testo(st, 0));
    sqlite3_finalize(st);
    for (const QString& t : tabelle) {
        const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\"").arg(t).toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            // A table that cannot be read adds the engine's message as its row, and the others
            // still follow. A failed prepare leaves st null, so nothing needs finalizing here.
            righe.append(QString::fromUtf8(sqlite3_errmsg(m_db)));
            continue;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList campi { t };
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                campi.append(sqlite3_column_type(st, c) == SQLITE_NULL ? QStringLiteral("<null>")
                                                                       : testo(st, c));
            righe.append(campi.join(u'|'));
        }
        sqlite3_finalize(st);
    }
    return righe;
}

QString ConnessioneEsterna::integrita()
{
    sqlite3_stmt* st = nullptr;
    QString esito;
    if (sqlite3_prepare_v2(m_db, "PRAGMA integrity_check;", -1, &st, nullptr) == SQLITE_OK) {
        QStringList righe;
        while (sqlite3_step(st) == SQLITE_ROW)
            righe.append(testo(st, 0));
        esito = righe.join(u'\n');
    } else {
        esito = QString::fromUtf8(sqlite3_errmsg(m_db));
    }
    sqlite3_finalize(st);
    return esito;
}

void sqlDiretto(const QString& percorso, const QString& chiave, const QByteArray& sql)
{
    QString errore;
    try {
        // The connection closes at the end of the try block, so its message is copied out first.
        // QVERIFY2 returns from this function alone: a caller that must stop has to ask
        // QTest::currentTestFailed().
        ConnessioneEsterna c(percorso, chiave, SQLITE_OPEN_CREATE);
        c.esegui(QString::fromUtf8(sql));
        errore = c.errore();
    } catch (const std::exception& e) {
        errore = QString::fromLocal8Bit(e.what());
    }
    QVERIFY2(errore.isEmpty(), qPrintable(errore));
}
