#include "store/funzioni_sql.h"

#include "base/testo_data.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QVariant>

#include <cstring>
#include <optional>

namespace Store::detail {

namespace {

QByteArrayView testoDi(sqlite3_value* v)
{
    // A number's text or a blob's bytes: neither reads as a date unless it is
    // exactly the ten characters of one, as the cursor's reading has it.
    const auto* testo = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return testo ? QByteArrayView(testo, sqlite3_value_bytes(v)) : QByteArrayView();
}

// The pass's statements ask for a row's count up to three times in a row (the condition, then
// the value written): the last date read is kept, per thread, and not read again.
struct UltimaData {
    char testo[16] = {};
    qsizetype lunghezza = -1;
    std::optional<qint64> giuliano; // none: not a date
};

std::optional<qint64> giornoGiuliano(QByteArrayView testo)
{
    thread_local UltimaData ultima;
    const bool breve = testo.size() <= qsizetype(sizeof ultima.testo);
    if (breve && testo.size() == ultima.lunghezza
        && std::memcmp(testo.data(), ultima.testo, size_t(testo.size())) == 0)
        return ultima.giuliano;
    const QDate data = Base::dataDaIso(testo);
    const std::optional<qint64> giuliano
        = data.isValid() ? std::optional<qint64>(data.toJulianDay()) : std::nullopt;
    if (breve) {
        std::memcpy(ultima.testo, testo.data(), size_t(testo.size()));
        ultima.lunghezza = testo.size();
        ultima.giuliano = giuliano;
    }
    return giuliano;
}

void giorniMancanti(sqlite3_context* ctx, int, sqlite3_value** argomenti)
{
    if (sqlite3_value_type(argomenti[0]) == SQLITE_NULL
        || sqlite3_value_type(argomenti[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::optional<qint64> giuliano = giornoGiuliano(testoDi(argomenti[0]));
    if (!giuliano) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, *giuliano - sqlite3_value_int64(argomenti[1]));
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
