#pragma once

// SQL run on a connection of the test's own, as another program (or an earlier
// version of this one) would change a file behind the store's back.

#include <QFile>
#include <QString>
#include <QTest>
#include <sqlcipher/sqlite3.h>

// An empty key means no key at all: the file is a plain SQLite database. The
// file is made when missing, as a plain SQLite tool would make it.
inline void sqlDiretto(const QString& path, const QString& chiave, const char* sql)
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
        SQLITE_OK);
    if (!chiave.isEmpty()) {
        const QByteArray k = chiave.toUtf8();
        QCOMPARE(sqlite3_key(db, k.constData(), int(k.size())), SQLITE_OK);
    }
    char* errore = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &errore);
    const QString testo = QString::fromUtf8(errore ? errore : "");
    sqlite3_free(errore);
    sqlite3_close_v2(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(testo));
}
