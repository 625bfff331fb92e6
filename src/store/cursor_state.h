#pragma once

// Internal to the store: what a cursor holds. The rows are read once, when the
// cursor opens, which gives the exact row count at once and stable positions
// while the cursor's own deletes and additions are applied to it.

#include "store/connection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <unordered_map>

namespace Store::detail {

enum class Genere { Testo, Intero, Data };

struct Riga {
    qint64 rowid = 0;
    QList<QVariant> valori;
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
    int posizione = -1; // -1 = begin marker, righe.size() = end marker
    int vive = 0; // rows not deleted through this cursor

    Buffer buffer = Buffer::Nessuno;
    QList<QVariant> valoriBuffer;
    QList<bool> toccati;

    // UPDATE statements by the set of columns written, and the DELETE,
    // reused across rows: a purge deletes many rows in one walk.
    std::unordered_map<quint64, Statement> aggiornamenti;
    Statement eliminazione;

    int indiceColonna(const QString& nome) const; // -1 when absent

private:
    // Names as callers spelled them, so that a walk that asks for the same
    // fields on every row compares each spelling once.
    mutable QHash<QString, int> indiciNoti;
};

} // namespace Store::detail
