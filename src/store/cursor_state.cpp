/*
 * Turns values into the compact cells of a cursor's rows and back again. Rows come in from a
 * statement, a cell at a time, or whole from a list of values, and both ways append to the same
 * flat cell list. Text and bytes go to the end of one shared store, and their cells keep an offset
 * rather than a pointer, so they stay valid when the store grows and moves.
 */
#include "store/cursor_state.h"

#include <bit>

namespace Store::detail {

int CursorState::indiceColonna(const QString& nome) const
{
    const auto noto = indiciNoti.constFind(nome);
    if (noto != indiciNoti.cend())
        return *noto;
    int trovato = -1;
    for (int i = 0; i < colonne.size(); ++i) {
        if (colonne[i].compare(nome, Qt::CaseInsensitive) == 0) {
            trovato = i;
            break;
        }
    }
    // Only names that were found are remembered, under the caller's exact spelling; an absent one
    // is searched for again each time.
    if (trovato >= 0)
        indiciNoti.insert(nome, trovato);
    return trovato;
}

QVariant CursorState::valore(const Riga& riga, int colonna) const
{
    // `colonna` must be a real column: the -1 of an absent name would land on the last cell of the
    // row before.
    const Cella& c = celle[riga.primaCella + colonna];
    switch (c.tipo) {
    case Cella::Nulla:
        return {};
    case Cella::Intera:
        return QVariant(c.numero);
    case Cella::Reale:
        return std::bit_cast<double>(c.numero);
    case Cella::Testo:
        return QString::fromUtf8(byte.constData() + c.numero, c.lunghezza);
    case Cella::Bytes:
        return QByteArray(byte.constData() + c.numero, c.lunghezza);
    }
    return {};
}

namespace {

Cella cellaDi(QByteArray& byte, Cella::Tipo tipo, const char* dati, qsizetype lunghezza)
{
    Cella c;
    c.tipo = tipo;
    // Taken before the append: with 100 bytes stored, a text of 5 starts at 100 and the next one
    // at 105.
    c.numero = byte.size();
    c.lunghezza = qint32(lunghezza);
    byte.append(dati, lunghezza);
    return c;
}

Cella cellaDi(QByteArray& byte, const QVariant& valore)
{
    if (valore.isNull())
        return {};
    switch (valore.metaType().id()) {
    case QMetaType::LongLong:
        return { Cella::Intera, 0, valore.toLongLong() };
    case QMetaType::Double:
        return { Cella::Reale, 0, std::bit_cast<qint64>(valore.toDouble()) };
    case QMetaType::QByteArray: {
        const QByteArray b = valore.toByteArray();
        return cellaDi(byte, Cella::Bytes, b.constData(), b.size());
    }
    // Every other type is kept as its text, so an int 7 becomes "7"; only a 64-bit integer stays a
    // number.
    default: {
        const QByteArray testo = valore.toString().toUtf8();
        return cellaDi(byte, Cella::Testo, testo.constData(), testo.size());
    }
    }
}

} // namespace

void CursorState::imposta(const Riga& riga, int colonna, const QVariant& valore)
{
    // A rewritten text leaves its old bytes behind: the store only grows by
    // what the cursor's own writes add.
    celle[riga.primaCella + colonna] = cellaDi(byte, valore);
}

void CursorState::aggiungiCella(sqlite3_stmt* st, int colonna)
{
    switch (sqlite3_column_type(st, colonna)) {
    case SQLITE_NULL:
        celle.push_back({});
        break;
    case SQLITE_INTEGER:
        celle.push_back({ Cella::Intera, 0, sqlite3_column_int64(st, colonna) });
        break;
    case SQLITE_FLOAT:
        celle.push_back(
            { Cella::Reale, 0, std::bit_cast<qint64>(sqlite3_column_double(st, colonna)) });
        break;
    case SQLITE_BLOB: {
        const void* dati = sqlite3_column_blob(st, colonna);
        celle.push_back(cellaDi(
            byte, Cella::Bytes, static_cast<const char*>(dati), sqlite3_column_bytes(st, colonna)));
        break;
    }
    default: {
        // The text is fetched before its length, since the fetch may convert the value and
        // sqlite3_column_bytes must count the converted bytes.
        const auto* testo = reinterpret_cast<const char*>(sqlite3_column_text(st, colonna));
        celle.push_back(cellaDi(byte, Cella::Testo, testo, sqlite3_column_bytes(st, colonna)));
        break;
    }
    }
}

void CursorState::aggiungiRiga(qint64 rowid, const QList<QVariant>& valori)
{
    Riga riga;
    riga.rowid = rowid;
    // Set before the cells are added, so it points at the first of them; `valori` needs one value
    // per column, in column order.
    riga.primaCella = qsizetype(celle.size());
    for (const QVariant& v : valori)
        celle.push_back(cellaDi(byte, v));
    righe.append(riga);
}

} // namespace Store::detail
