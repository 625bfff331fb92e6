#include "store/chiavi_tenute.h"

#include "store/connessione.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace Store::detail {

namespace {

// Past this many rows changed since a list was kept, a walk costs less than finding each.
constexpr std::size_t righeDaSeguire = 64;
constexpr std::size_t righeDaTenere = 256;
// A trace asks for its rows by key in one statement; past this many a walk over all costs less.
constexpr std::size_t righeDaTracciare = 4096;

qint64 numeroDi(const Connessione& c, const char* sql)
{
    Istruzione st(c, QString::fromLatin1(sql));
    const int rc = sqlite3_step(st.maniglia());
    if (rc != SQLITE_ROW)
        fallisci(c, rc);
    return sqlite3_column_int64(st.maniglia(), 0);
}

// Steps `st` with its one parameter bound to `riga`: whether it gave a row.
bool trova(const Connessione& c, sqlite3_stmt* st, qint64 riga)
{
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, riga);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fallisci(c, rc);
    return rc == SQLITE_ROW;
}

// A day count in the order the views sort on: none before every number. False for a value
// the views' own sort would not take (then the engine sorted them, and the list is not kept).
bool conteggioDi(sqlite3_stmt* st, int colonna, qint64& conteggio)
{
    switch (sqlite3_column_type(st, colonna)) {
    case SQLITE_NULL:
        conteggio = std::numeric_limits<qint64>::min();
        return true;
    case SQLITE_INTEGER:
        conteggio = sqlite3_column_int64(st, colonna);
        return conteggio > std::numeric_limits<qint32>::min()
            && conteggio <= std::numeric_limits<qint32>::max();
    default:
        return false;
    }
}

} // namespace

ChiaviTenute::Istante ChiaviTenute::istante(Connessione& c)
{
    Istante i;
    i.versione = numeroDi(c, "PRAGMA data_version;");
    i.schema = numeroDi(c, "PRAGMA schema_version;");
    i.cambiamenti = sqlite3_total_changes(c.db);
    i.segnalati = c.chiaviTenute ? c.chiaviTenute->m_segnalati : 0;
    return i;
}

bool ChiaviTenute::prendi(Connessione& c, const QString& sorgente, ListaChiavi& chiavi)
{
    ChiaviTenute* io = c.chiaviTenute.get();
    if (!io)
        return false;
    const auto voce = io->m_voci.find(sorgente);
    if (voce == io->m_voci.end())
        return false;
    const auto lascia = [&] {
        if (voce->second.inAscolto)
            --io->m_inAscolto;
        io->m_voci.erase(voce);
        return false;
    };
    Istante ora;
    bool valida = false;
    try {
        ora = istante(c);
        // Every change of this connection was reported, and no one else wrote.
        const Voce& v = voce->second;
        valida = v.inAscolto && !io->m_annullata && ora.versione == v.istante.versione
            && ora.schema == v.istante.schema
            && ora.cambiamenti - v.istante.cambiamenti == ora.segnalati - v.istante.segnalati
            && io->aggiorna(c, voce->second)
            // Nor while its rows were looked up again: the list is one state of the file.
            && (v.toccate.empty() || numeroDi(c, "PRAGMA data_version;") == ora.versione);
    } catch (...) {
        lascia();
        throw;
    }
    if (!valida || !voce->second.inAscolto)
        return lascia();
    voce->second.toccate.clear();
    voce->second.istante = ora;
    chiavi = voce->second.chiavi;
    return true;
}

void ChiaviTenute::tieni(Connessione& c, const QString& sorgente, const OrigineChiavi& origine,
    const ListaChiavi& chiavi, const Istante& prima)
{
    // A short list costs less to read again than to follow: the settings row, a small table.
    if (chiavi.size() < righeDaTenere)
        return;
    // With an index the engine may walk in the index's order, which a row's key alone does
    // not place.
    {
        Istruzione indici(c,
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                           "COLLATE NOCASE"));
        const QByteArray nome = origine.tabella.toUtf8();
        sqlite3_bind_text(
            indici.maniglia(), 1, nome.constData(), int(nome.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(indici.maniglia());
        if (rc != SQLITE_DONE)
            return;
    }
    if (origine.senzaOrdine.isEmpty()) {
        for (std::size_t i = 1; i < chiavi.size(); ++i)
            if (chiavi[i - 1] >= chiavi[i])
                return;
    }
    ChiaviTenute& io = di(c);
    if (io.m_annullata) {
        // A transaction rolled back: nothing kept before it holds.
        io.m_voci.clear();
        io.m_inAscolto = 0;
        io.m_annullata = false;
    }
    const auto esistente = io.m_voci.find(sorgente);
    if (esistente != io.m_voci.end()) {
        if (esistente->second.inAscolto)
            --io.m_inAscolto;
        io.m_voci.erase(esistente);
    }
    Voce voce;
    voce.origine = origine;
    voce.tabellaUtf8 = origine.tabella.toUtf8();
    voce.chiavi = chiavi;
    voce.istante = prima;
    io.m_voci.insert_or_assign(sorgente, std::move(voce));
    ++io.m_inAscolto;
}

ChiaviTenute& ChiaviTenute::di(Connessione& c)
{
    if (!c.chiaviTenute) {
        c.chiaviTenute = std::make_shared<ChiaviTenute>();
        sqlite3_update_hook(c.db, &ChiaviTenute::segnala, c.chiaviTenute.get());
        sqlite3_rollback_hook(c.db, &ChiaviTenute::annullata, c.chiaviTenute.get());
    }
    return *c.chiaviTenute;
}

std::shared_ptr<TracciaRighe> ChiaviTenute::traccia(Connessione& c, const QString& tabella)
{
    ChiaviTenute& io = di(c);
    auto t = std::make_shared<TracciaRighe>();
    t->tabellaUtf8 = tabella.toUtf8();
    t->istante = istante(c);
    std::erase_if(io.m_tracce, [](const std::weak_ptr<TracciaRighe>& w) { return w.expired(); });
    io.m_tracce.push_back(t);
    return t;
}

std::optional<std::vector<qint64>> ChiaviTenute::cambiate(Connessione& c, TracciaRighe& t)
{
    if (!t.seguita)
        return std::nullopt;
    const Istante ora = istante(c);
    // Every change of this connection was reported, and no one else wrote.
    if (ora.versione != t.istante.versione || ora.schema != t.istante.schema
        || ora.cambiamenti - t.istante.cambiamenti != ora.segnalati - t.istante.segnalati)
        return std::nullopt;
    std::vector<qint64> righe = t.toccate;
    std::sort(righe.begin(), righe.end());
    righe.erase(std::unique(righe.begin(), righe.end()), righe.end());
    return righe;
}

void ChiaviTenute::segnala(void* io, int, const char* base, const char* tabella, sqlite3_int64 riga)
{
    auto& t = *static_cast<ChiaviTenute*>(io);
    ++t.m_segnalati;
    if (std::strcmp(base, "main") != 0)
        return;
    for (const std::weak_ptr<TracciaRighe>& w : t.m_tracce) {
        const std::shared_ptr<TracciaRighe> traccia = w.lock();
        if (!traccia || !traccia->seguita
            || qstricmp(traccia->tabellaUtf8.constData(), tabella) != 0)
            continue;
        if (traccia->toccate.size() >= righeDaTracciare) {
            traccia->seguita = false;
            traccia->toccate = {};
        } else {
            traccia->toccate.push_back(riga);
        }
    }
    if (t.m_inAscolto == 0)
        return;
    for (auto& [sorgente, voce] : t.m_voci) {
        if (!voce.inAscolto || qstricmp(voce.tabellaUtf8.constData(), tabella) != 0)
            continue;
        if (voce.toccate.size() >= righeDaSeguire) {
            voce.inAscolto = false;
            voce.toccate = {};
            --t.m_inAscolto;
        } else {
            voce.toccate.push_back(riga);
        }
    }
}

void ChiaviTenute::annullata(void* io)
{
    auto& t = *static_cast<ChiaviTenute*>(io);
    t.m_annullata = true;
    for (const std::weak_ptr<TracciaRighe>& w : t.m_tracce) {
        if (const std::shared_ptr<TracciaRighe> traccia = w.lock()) {
            traccia->seguita = false;
            traccia->toccate = {};
        }
    }
}

bool ChiaviTenute::aggiorna(Connessione& c, Voce& voce)
{
    std::vector<qint64>& toccate = voce.toccate;
    if (toccate.empty())
        return true;
    std::sort(toccate.begin(), toccate.end());
    toccate.erase(std::unique(toccate.begin(), toccate.end()), toccate.end());
    ListaChiavi& chiavi = voce.chiavi;
    const QString tabella = identificatore(voce.origine.tabella);

    if (voce.origine.senzaOrdine.isEmpty()) {
        // A table's keys in rowid order: each changed row is where its key puts it, if it
        // is still in the table.
        Istruzione esiste(c, QStringLiteral("SELECT 1 FROM %1 WHERE _rowid_ = ?1").arg(tabella));
        for (const qint64 riga : toccate) {
            const bool nelFile = trova(c, esiste.maniglia(), riga);
            std::size_t da = 0, a = chiavi.size();
            while (da < a) {
                const std::size_t mezzo = da + (a - da) / 2;
                if (chiavi[mezzo] < riga)
                    da = mezzo + 1;
                else
                    a = mezzo;
            }
            const bool inLista = da < chiavi.size() && chiavi[da] == riga;
            if (nelFile && !inLista)
                chiavi.inserisci(da, riga);
            else if (!nelFile && inLista)
                chiavi.togli(da);
        }
        return true;
    }

    // A view sorted on its day count, ties in rowid order: each changed row leaves the list,
    // then goes back where its count puts it if it is still in the view.
    for (std::size_t i = chiavi.size(); i-- > 0;) {
        if (std::binary_search(toccate.begin(), toccate.end(), chiavi[i]))
            chiavi.togli(i);
    }
    Istruzione nellaVista(c,
        QStringLiteral("SELECT %1, %2 FROM (%3) WHERE %1 = ?1")
            .arg(voce.origine.colonnaChiave, voce.origine.colonnaConteggio,
                voce.origine.senzaOrdine));
    Istruzione conteggio(c,
        QStringLiteral("SELECT %1 FROM %2 WHERE _rowid_ = ?1")
            .arg(voce.origine.colonnaConteggio, tabella));
    for (const qint64 riga : toccate) {
        if (!trova(c, nellaVista.maniglia(), riga))
            continue;
        qint64 suo = 0;
        if (!conteggioDi(nellaVista.maniglia(), 1, suo))
            return false;
        std::size_t da = 0, a = chiavi.size();
        while (da < a) {
            const std::size_t mezzo = da + (a - da) / 2;
            const qint64 altra = chiavi[mezzo];
            qint64 altro = 0;
            if (!trova(c, conteggio.maniglia(), altra)
                || !conteggioDi(conteggio.maniglia(), 0, altro))
                return false;
            if (altro < suo || (altro == suo && altra < riga))
                da = mezzo + 1;
            else
                a = mezzo;
        }
        chiavi.inserisci(da, riga);
    }
    return true;
}

} // namespace Store::detail
