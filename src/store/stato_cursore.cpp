/*
 * Gives a cursor its rows by position, keeping one batch in memory as compact cells. When a row
 * lies outside the batch, leggiLotto fetches the aligned block around it through the keys in
 * chiavi, and aggiungiCella packs each column as SQLite delivers it. Values leave through valore
 * as independent copies, while imposta patches the batch in place. These methods share the one
 * lotto, so a cell pointer from riga holds only until another batch is read. Column names are
 * resolved separately, through caches that rely on colonne staying the same after the first
 * lookup.
 */
#include "store/stato_cursore.h"

#include <algorithm>
#include <bit>

namespace Store::detail {

namespace {

// Rows read from the file at a time: a walk pays one statement per batch, and
// a view on display holds one batch.
constexpr int righePerLotto = 64;

// The start is taken before the append, and as an offset, since growing the store may move its
// bytes. With 10 bytes already there, a text of 5 gets numero 10 and lunghezza 5.
Cella cellaDi(QByteArray& byte, Cella::Tipo tipo, const char* dati, qsizetype lunghezza)
{
    Cella c;
    c.tipo = tipo;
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
    // Whatever is not one of the types above is kept as text, an int included: only a LongLong
    // becomes an Intera cell.
    default: {
        const QByteArray testo = valore.toString().toUtf8();
        return cellaDi(byte, Cella::Testo, testo.constData(), testo.size());
    }
    }
}

QString elencoOrigini(const StatoCursore& s)
{
    QStringList nomi;
    for (const QString& o : s.origini)
        nomi.append(identificatore(o));
    return nomi.join(u',');
}

} // namespace

int StatoCursore::indiceColonna(const QString& nome) const
{
    for (const NomeVisto& visto : nomiVisti) {
        if (visto.indice >= 0 && visto.nome.constData() == nome.constData()
            && visto.nome.size() == nome.size())
            return visto.indice;
    }
    const int trovato = cercaColonna(nome);
    if (trovato >= 0) {
        // Only hits are kept. The copy holds the caller's characters in memory, so their address
        // cannot come to mean another name. The slots are overwritten in turn: with eight of them,
        // the ninth name stored replaces the first.
        nomiVisti[prossimoVisto] = { nome, trovato };
        prossimoVisto = (prossimoVisto + 1) % nomiVisti.size();
    }
    return trovato;
}

int StatoCursore::cercaColonna(const QString& nome) const
{
    // Callers mostly spell a field as the file names it: a few lengths compared find it
    // without hashing the name, on every row of a walk. Only where no two columns differ by
    // case alone, which would make the first of them the one meant.
    if (nomiDistinti < 0) {
        nomiDistinti = 1;
        for (int i = 0; i < colonne.size() && nomiDistinti; ++i)
            for (int j = i + 1; j < colonne.size() && nomiDistinti; ++j)
                nomiDistinti = colonne[i].compare(colonne[j], Qt::CaseInsensitive) != 0;
    }
    if (nomiDistinti) {
        for (int i = 0; i < colonne.size(); ++i) {
            if (colonne[i] == nome)
                return i;
        }
    }
    // Reached by a spelling that matches no column exactly, or by any name when two columns differ
    // by case alone.
    const auto noto = indiciNoti.constFind(nome);
    if (noto != indiciNoti.cend())
        return *noto;
    // The first column wins: with columns "Data" and "data", asking for "data" gives 0.
    int trovato = -1;
    for (int i = 0; i < colonne.size(); ++i) {
        if (colonne[i].compare(nome, Qt::CaseInsensitive) == 0) {
            trovato = i;
            break;
        }
    }
    if (trovato >= 0)
        indiciNoti.insert(nome, trovato);
    return trovato;
}

QVariant StatoCursore::valore(const Cella& c) const
{
    switch (c.tipo) {
    case Cella::Nulla:
        return {};
    case Cella::Intera:
        return QVariant(c.numero);
    case Cella::Reale:
        return std::bit_cast<double>(c.numero);
    case Cella::Testo:
        return QString::fromUtf8(lotto.byte.constData() + c.numero, c.lunghezza);
    case Cella::Bytes:
        return QByteArray(lotto.byte.constData() + c.numero, c.lunghezza);
    }
    return {};
}

// `p` must be the position of a row, not one of the two end markers, because it indexes the keys
// and the batch unchecked.
const Cella* StatoCursore::riga(int p)
{
    if (!lotto.contiene(p)) {
        // A cursor read whole has no table to fetch from, so a position outside its batch has no
        // cells.
        if (intera)
            return nullptr;
        leggiLotto(p);
    }
    const int i = p - lotto.prima;
    return lotto.trovate[i] ? &lotto.celle[std::size_t(i) * colonne.size()] : nullptr;
}

void StatoCursore::imposta(int p, int colonna, const QVariant& v, const QByteArray* testo)
{
    // Nothing is loaded here: a row outside the batch is read from the file when riga next needs
    // it.
    if (!lotto.contiene(p) || !lotto.trovate[p - lotto.prima])
        return;
    // A rewritten text leaves its old bytes behind until the batch is read again.
    lotto.celle[std::size_t(p - lotto.prima) * colonne.size() + colonna]
        = testo && v.metaType().id() == QMetaType::QString
        ? cellaDi(lotto.byte, Cella::Testo, testo->constData(), testo->size())
        : cellaDi(lotto.byte, v);
}

void StatoCursore::aggiungiCella(sqlite3_stmt* st, int colonna)
{
    std::vector<Cella>& celle = lotto.celle;
    // The type is asked before any value is fetched, since a conversion by SQLite would make it
    // undefined.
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
        celle.push_back(cellaDi(lotto.byte, Cella::Bytes, static_cast<const char*>(dati),
            sqlite3_column_bytes(st, colonna)));
        break;
    }
    default: {
        // The text is fetched before its byte count, so that the count is that of the UTF-8 form.
        // SQLite's pointer lasts only until the next step, hence the copy into the batch.
        const auto* testo = reinterpret_cast<const char*>(sqlite3_column_text(st, colonna));
        celle.push_back(
            cellaDi(lotto.byte, Cella::Testo, testo, sqlite3_column_bytes(st, colonna)));
        break;
    }
    }
}

void StatoCursore::leggiLotto(int p)
{
    // Batches start at multiples of 64, so steps in either direction within a block cost no new
    // read. With 150 rows, position 130 gives prima 128 and n 22.
    const int prima = p / righePerLotto * righePerLotto;
    const int n = std::min(righePerLotto, righe() - prima);
    const int colonneRiga = int(colonne.size());
    lotto.svuota(prima);
    lotto.celle.reserve(std::size_t(n) * colonneRiga);
    const auto chiave = [&](int i) { return chiavi[std::size_t(prima + i)]; };
    const auto aggiungiRiga = [&](sqlite3_stmt* st) {
        for (int c = 0; c < colonneRiga; ++c)
            aggiungiCella(st, c + 1);
        lotto.trovate.push_back(true);
    };
    // A missing row still takes a full set of null cells, because riga finds a row by multiplying
    // its index by the column count.
    const auto mancante = [&] {
        lotto.celle.resize(lotto.celle.size() + colonneRiga);
        lotto.trovate.push_back(false);
    };

    // Strictly ascending keys are needed for the merge below; a repeated or falling key sends the
    // whole batch to the row-by-row branch.
    bool crescenti = true;
    for (int i = 1; i < n && crescenti; ++i)
        crescenti = chiave(i - 1) < chiave(i);
    if (crescenti) {
        // One statement for the batch: the rows between its first and last
        // key, matched to the positions by key (rows that another program
        // added in between are not the cursor's).
        if (!letturaIntervallo)
            letturaIntervallo = Istruzione(*connessione,
                QStringLiteral("SELECT _rowid_, %1 FROM %2 WHERE _rowid_ BETWEEN ?1 AND ?2 "
                               "ORDER BY _rowid_")
                    .arg(elencoOrigini(*this), identificatore(nomeTabella)));
        sqlite3_stmt* st = letturaIntervallo.maniglia();
        sqlite3_bind_int64(st, 1, chiave(0));
        sqlite3_bind_int64(st, 2, chiave(n - 1));
        int i = 0;
        int rc = SQLITE_DONE;
        while (i < n && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            const qint64 letta = sqlite3_column_int64(st, 0);
            // With keys 3, 5, 9 and file rows 3, 4, 9: 3 matches, 4 is passed over, and 9 first
            // marks 5 as missing and then matches.
            while (i < n && chiave(i) < letta) {
                mancante();
                ++i;
            }
            if (i < n && chiave(i) == letta) {
                aggiungiRiga(st);
                ++i;
            }
        }
        // When every position is filled the loop ends without another step, leaving rc at
        // SQLITE_ROW; that counts as done. Otherwise rc is the code that ended the reading.
        const int esito = i < n ? rc : SQLITE_DONE;
        // Reset comes before the error check, so the kept statement can be bound again whichever
        // way this ends.
        sqlite3_reset(st);
        if (esito != SQLITE_DONE && esito != SQLITE_ROW) {
            lotto.svuota(0);
            fallisci(*connessione, esito);
        }
        // Keys beyond the last row returned are no longer in the file.
        while (i < n) {
            mancante();
            ++i;
        }
    } else {
        if (!letturaUna)
            letturaUna = Istruzione(*connessione,
                QStringLiteral("SELECT _rowid_, %1 FROM %2 WHERE _rowid_ = ?1")
                    .arg(elencoOrigini(*this), identificatore(nomeTabella)));
        sqlite3_stmt* st = letturaUna.maniglia();
        for (int i = 0; i < n; ++i) {
            sqlite3_bind_int64(st, 1, chiave(i));
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_ROW)
                aggiungiRiga(st);
            else
                mancante();
            sqlite3_reset(st);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                lotto.svuota(0);
                fallisci(*connessione, rc);
            }
        }
    }
    // Set last: svuota left it at 0, so contiene accepts no position of a batch whose reading was
    // broken off.
    lotto.righe = n;
}

} // namespace Store::detail
