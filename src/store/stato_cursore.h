#pragma once

// Internal to the store: what a cursor holds. When it opens, a cursor reads the
// key of every row, in its order: that gives the exact row count at once and
// stable positions while the cursor's own deletes and additions are applied
// to it. The rows themselves are read from the file a batch at a time, as the
// cursor moves onto them (the first batch when it opens), so a cursor over a
// large table holds little more than its keys. A query whose rows cannot be
// found again by key (a column that is not a field of one table, or no key
// among its columns) is read whole when it opens instead.

#include "store/connessione.h"
#include "store/lista_chiavi.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <map>
#include <vector>

namespace Store::detail {

enum class Genere { Testo, Intero, Data };

// A value as the file holds it, kept compactly: numbers in place, text and
// bytes as a slice of the batch's byte store. A batch of many rows then costs
// a few allocations instead of one for every text, and a text becomes a
// QString only when it is read.
struct Cella {
    enum Tipo : quint8 { Nulla, Intera, Reale, Testo, Bytes };
    Tipo tipo = Nulla;
    qint32 lunghezza = 0; // Testo, Bytes
    qint64 numero = 0; // Intera; Reale as its bits; Testo, Bytes: start in the store
};

enum class Buffer { Nessuno, Modifica, Nuovo };

// Rows read from the file for positions [prima, prima + righe).
struct Lotto {
    int prima = 0;
    int righe = 0;
    std::vector<Cella> celle; // the rows' cells, one row after the other
    std::vector<bool> trovate; // the row was still in the file when read
    QByteArray byte; // the text and bytes the cells point into

    bool contiene(int posizione) const { return posizione >= prima && posizione < prima + righe; }
    void svuota(int da)
    {
        prima = da;
        righe = 0;
        celle.clear();
        trovate.clear();
        byte.clear();
    }
};

struct StatoCursore {
    StatoCursore() = default;
    // It keeps an iterator into its own map: never copied or moved, only shared.
    StatoCursore(const StatoCursore&) = delete;
    StatoCursore& operator=(const StatoCursore&) = delete;

    ConnessionePtr connessione;
    bool tabella = false; // a table cursor; otherwise a read-only query cursor
    // The table the rows are read from: the cursor's own, or the one every
    // column of a query comes from. Empty for a query read whole.
    QString nomeTabella;
    QStringList colonne;
    QStringList origini; // each column's field in nomeTabella
    QList<Genere> generi;
    int colonnaChiave = -1; // the rowid alias, which the store assigns

    // Row numbers are ints, as RecordCount is.
    ListaChiavi chiavi; // each row's rowid, in the cursor's order
    std::vector<bool> eliminate; // deleted through this cursor
    int posizione = -1; // -1 = begin marker, chiavi.size() = end marker
    int vive = 0; // rows not deleted through this cursor
    bool intera = false; // every row was read when the cursor opened

    Lotto lotto;
    // Read the rows of a batch from nomeTabella: those between two keys, and one by its key.
    Istruzione letturaIntervallo;
    Istruzione letturaUna;

    Buffer buffer = Buffer::Nessuno;
    QList<QVariant> valoriBuffer;
    // The UTF-8 of each text in valoriBuffer, made once: the statement reads it in place, and
    // the batch's copy of the row is made from it.
    QList<QByteArray> testiBuffer;
    QList<bool> toccati;
    std::vector<int> campiToccati; // the columns set in toccati, in the columns' order

    // UPDATE statements by the set of columns written, and the DELETE,
    // reused across rows: a walk writes many rows.
    std::map<QList<bool>, Istruzione> aggiornamenti;
    // The last one used: a walk writes the same columns on every row.
    std::map<QList<bool>, Istruzione>::iterator ultimoAggiornamento = aggiornamenti.end();
    Istruzione eliminazione;
    // The keys of the rows written through this cursor, in the order written.
    QList<qint64> scritte;

    int righe() const { return static_cast<int>(chiavi.size()); }
    int indiceColonna(const QString& nome) const; // -1 when absent

    // The cells of the row at `posizione`, read from the file when its batch
    // is not in memory; nullptr when the row is no longer in the file.
    const Cella* riga(int posizione);
    QByteArrayView byteDi(const Cella& c) const
    {
        return QByteArrayView(lotto.byte.constData() + c.numero, c.lunghezza);
    }
    QVariant valore(const Cella& c) const;
    // Sets a field of the row at `posizione` where its batch holds it. `testo`: the UTF-8 of
    // a text `valore`, when known.
    void imposta(
        int posizione, int colonna, const QVariant& valore, const QByteArray* testo = nullptr);

    // Appends a cell of column `colonna` of `st`'s current row to the batch.
    void aggiungiCella(sqlite3_stmt* st, int colonna);

private:
    void leggiLotto(int posizione);
    int cercaColonna(const QString& nome) const;

    // Names as callers spelled them, so that a walk that asks for the same
    // fields on every row compares each spelling once.
    mutable QHash<QString, int> indiciNoti;
    // The last names asked for, kept as copies: a caller that spells a field with the same
    // characters in memory (a literal, or a copy of the same text) is the same name, since a
    // text shared with a copy kept here is never changed in place.
    struct NomeVisto {
        QString nome;
        int indice = -1;
    };
    mutable std::array<NomeVisto, 8> nomiVisti;
    mutable std::size_t prossimoVisto = 0;
    mutable int nomiDistinti = -1; // no two columns differ by case alone; -1 not yet known
};

} // namespace Store::detail
