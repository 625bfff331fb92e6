#pragma once

// What a test reads back and changes through a connection of its own, as another program
// would: the rows as stored, odd values written behind the program's back, the file held locked.

#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <sqlcipher/sqlite3.h>

#include <stdexcept>

// A connection to the file that is not the program's: another program.
class ConnessioneEsterna {
public:
    ConnessioneEsterna(const QString& path, const QString& password)
    {
        if (sqlite3_open_v2(
                QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr)
            != SQLITE_OK)
            throw std::runtime_error("the file does not open");
        const QByteArray chiave = password.toUtf8();
        sqlite3_key(m_db, chiave.constData(), chiave.size());
    }
    ~ConnessioneEsterna() { sqlite3_close_v2(m_db); }
    ConnessioneEsterna(const ConnessioneEsterna&) = delete;
    ConnessioneEsterna& operator=(const ConnessioneEsterna&) = delete;

    bool esegui(const QString& sql)
    {
        char* errore = nullptr;
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &errore);
        if (rc != SQLITE_OK)
            qWarning("%s: %s", qPrintable(sql), errore ? errore : "?");
        sqlite3_free(errore);
        return rc == SQLITE_OK;
    }

    // Every row of Impegni by key order, each field as stored: text, integer or null.
    QList<QVariantMap> righe()
    {
        QList<QVariantMap> risultato;
        sqlite3_stmt* st = nullptr;
        const char* sql = "SELECT \"ID Impegni\", Data, OraInizio, OraFine, Descrizione, Anticipo, "
                          "Differenza FROM Impegni ORDER BY \"ID Impegni\";";
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        while (sqlite3_step(st) == SQLITE_ROW) {
            QVariantMap riga;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const QString nome = QString::fromUtf8(sqlite3_column_name(st, i));
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_NULL:
                    riga.insert(nome, QVariant());
                    break;
                case SQLITE_INTEGER:
                    riga.insert(nome, qint64(sqlite3_column_int64(st, i)));
                    break;
                default:
                    riga.insert(nome,
                        QString::fromUtf8(
                            reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
                }
            }
            risultato.append(riga);
        }
        sqlite3_finalize(st);
        return risultato;
    }

    // The bytes of each row's `campo` by key order, exactly as the file keeps them.
    QList<QByteArray> byteDi(const QString& campo)
    {
        QList<QByteArray> risultato;
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("SELECT CAST(\"%1\" AS BLOB) FROM Impegni ORDER BY "
                                              "\"ID Impegni\";")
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

private:
    sqlite3* m_db = nullptr;
};
