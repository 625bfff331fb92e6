#pragma once

// Internal to the store: the key lists a connection keeps from one open of a
// cursor to the next. Every refresh pass opens the table and the view again;
// after a save only the rows the program itself wrote can have changed, so
// the lists of the last open, brought up to date for those rows, are the
// lists a walk over every page would give. The engine reports each row this
// connection changes; a write by any other connection, a change of the
// schema, a rolled-back transaction or a change the engine does not report
// (a table emptied at once) drops every list, and the next open walks again.
//
// The same reports give the rows of a table that changed from a moment on (Database::segna),
// for a caller that keeps something of its own about the rows and wants to bring only those up
// to date.

#include "store/lista_chiavi.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <sqlcipher/sqlite3.h>

namespace Store::detail {

struct Connessione;

// What a cursor's keys are, for bringing them up to date.
struct OrigineChiavi {
    QString tabella; // the table the rows are in, as the file names it
    // For a view sorted on its day count: its text without the ORDER BY and its key column's
    // name, quoted; empty for a table, whose keys are in rowid order.
    QString senzaOrdine;
    QString colonnaChiave;
    QString colonnaConteggio;
};

struct TracciaRighe;

class ChiaviTenute {
public:
    // The state of the file that a list is valid for, read before the walk that makes it.
    struct Istante {
        qint64 versione = 0; // PRAGMA data_version: moves when another connection writes
        qint64 schema = 0;
        qint64 cambiamenti = 0; // the rows this connection changed, as the engine counts them
        qint64 segnalati = 0; // the rows reported to this object
    };

    static Istante istante(Connessione& c);

    // The keys of the cursor `sorgente` as a walk now would give them, into `chiavi`; false
    // when no list is kept for it or it cannot be brought up to date.
    static bool prendi(Connessione& c, const QString& sorgente, ListaChiavi& chiavi);

    // Keeps `chiavi`, read by a walk that began at `prima`, for the next open of `sorgente`.
    // Keeps nothing for a short list, nor when the table has an index (a walk could then
    // follow the index's order).
    static void tieni(Connessione& c, const QString& sorgente, const OrigineChiavi& origine,
        const ListaChiavi& chiavi, const Istante& prima);

    // A trace of the rows of `tabella` (as the file names it) that change from now on.
    static std::shared_ptr<TracciaRighe> traccia(Connessione& c, const QString& tabella);
    // The rows changed since the trace began, each once and in order; nullopt when they cannot
    // be told (another connection wrote, the schema changed, a change went unreported, a
    // transaction rolled back, or too many changed to follow).
    static std::optional<std::vector<qint64>> cambiate(Connessione& c, TracciaRighe& traccia);

private:
    // This connection's lists, made with the engine's hooks the first time.
    static ChiaviTenute& di(Connessione& c);

    struct Voce {
        OrigineChiavi origine;
        QByteArray tabellaUtf8;
        ListaChiavi chiavi;
        Istante istante;
        std::vector<qint64> toccate; // rows changed since, maybe more than once
        bool inAscolto = true; // false once too many rows changed to follow them one by one
    };

    static void segnala(
        void* io, int operazione, const char* base, const char* tabella, sqlite3_int64 riga);
    static void annullata(void* io);
    bool aggiorna(Connessione& c, Voce& voce);

    // A handful of lists at most (the table, the view, the settings), walked at every row the
    // engine reports: a map's few nodes, where a hash would scan its slots each time.
    std::map<QString, Voce> m_voci;
    // Held by their callers: one that has gone is dropped at the next report.
    std::vector<std::weak_ptr<TracciaRighe>> m_tracce;
    qint64 m_segnalati = 0;
    int m_inAscolto = 0;
    bool m_annullata = false;
};

// The rows of one table this connection changed since a moment (Database::Segno).
struct TracciaRighe {
    QByteArray tabellaUtf8;
    ChiaviTenute::Istante istante;
    std::vector<qint64> toccate; // maybe more than once
    bool seguita = true; // false once too many rows changed, or a transaction rolled back
};

} // namespace Store::detail
