#include "store/funzioni_sql.h"

#include "store/date_text.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QVariant>

namespace Store::detail {

namespace {

QByteArrayView testoDi(sqlite3_value* v)
{
    // A number's text or a blob's bytes: neither reads as a date unless it is
    // exactly the ten characters of one, as the cursor's reading has it.
    const auto* testo = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return testo ? QByteArrayView(testo, sqlite3_value_bytes(v)) : QByteArrayView();
}

void giorniMancanti(sqlite3_context* ctx, int, sqlite3_value** argomenti)
{
    if (sqlite3_value_type(argomenti[0]) == SQLITE_NULL
        || sqlite3_value_type(argomenti[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDate data = dataDaIso(testoDi(argomenti[0]));
    if (!data.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, data.toJulianDay() - sqlite3_value_int64(argomenti[1]));
}

void interoDi(sqlite3_context* ctx, int, sqlite3_value** argomenti)
{
    sqlite3_value* v = argomenti[0];
    QVariant valore;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        sqlite3_result_int64(ctx, sqlite3_value_int64(v));
        return;
    case SQLITE_FLOAT:
        valore = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
        valore = QString::fromUtf8(testoDi(v));
        break;
    default: {
        const auto* byte = static_cast<const char*>(sqlite3_value_blob(v));
        valore = QByteArray(byte, sqlite3_value_bytes(v));
        break;
    }
    }
    sqlite3_result_int64(ctx, valore.toLongLong());
}

} // namespace

int registraFunzioni(sqlite3* db)
{
    constexpr int opzioni = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_function_v2(
        db, "giorniMancanti", 2, opzioni, nullptr, &giorniMancanti, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(
            db, "interoDi", 1, opzioni, nullptr, &interoDi, nullptr, nullptr, nullptr);
    return rc;
}

} // namespace Store::detail
