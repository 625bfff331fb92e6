#pragma once

// Internal to the store: what a cursor holds. The rows are read once, when the
// cursor opens, which gives the exact row count at once and stable positions
// while the cursor's own deletes and additions are applied to it.

#include "store/connection.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <vector>

namespace Store::detail {

enum class Genere { Testo, Intero, Data };

// A value as the file holds it, kept compactly: numbers in place, text and
// bytes as a slice of the cursor's byte store. A table of many rows then costs
// a few large allocations instead of one for every text, and a text becomes a
// QString only when it is read.
struct Cella {
    enum Tipo : quint8 { Nulla, Intera, Reale, Testo, Bytes };
    Tipo tipo = Nulla;
    qint32 lunghezza = 0; // Testo, Bytes
    qint64 numero = 0; // Intera; Reale as its bits; Testo, Bytes: start in the store
};

struct Riga {
    qint64 rowid = 0;
    qsizetype primaCella = 0; // the row's first cell in `celle`
    bool eliminata = false;
};

enum class Buffer { Nessuno, Modifica, Nuovo };

struct CursorState {
    ConnectionPtr connessione;
    bool tabella = false; // a table cursor; otherwise a read-only query cursor
    QString nomeTabella;
    QStringList colonne;
    QList<Genere> generi;
    int colonnaChiave = -1; // the rowid alias, which the store assigns

    QList<Riga> righe;
    std::vector<Cella> celle; // the rows' cells, one row after the other
    QByteArray byte; // the text and bytes the cells point into
    // Row numbers are ints, as RecordCount is: a cursor's rows live in memory, far below 2^31.
    int posizione = -1; // -1 = begin marker, righe.size() = end marker
    int vive = 0; // rows not deleted through this cursor

    Buffer buffer = Buffer::Nessuno;
    QList<QVariant> valoriBuffer;
    QList<bool> toccati;

    // UPDATE statements by the set of columns written, and the DELETE,
    // reused across rows: a purge deletes many rows in one walk.
    std::map<QList<bool>, Statement> aggiornamenti;
    Statement eliminazione;

    int indiceColonna(const QString& nome) const; // -1 when absent

    const Cella& cella(const Riga& riga, int colonna) const
    {
        return celle[riga.primaCella + colonna];
    }
    QByteArrayView byteDi(const Cella& c) const
    {
        return QByteArrayView(byte.constData() + c.numero, c.lunghezza);
    }
    QVariant valore(const Riga& riga, int colonna) const;
    void imposta(const Riga& riga, int colonna, const QVariant& valore);
    // Appends a cell to the last row being read from `st`.
    void aggiungiCella(sqlite3_stmt* st, int colonna);
    // Appends a row whose cells are `valori`.
    void aggiungiRiga(qint64 rowid, const QList<QVariant>& valori);

private:
    // Names as callers spelled them, so that a walk that asks for the same
    // fields on every row compares each spelling once.
    mutable QHash<QString, int> indiciNoti;
};

} // namespace Store::detail
