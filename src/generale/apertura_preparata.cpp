/*
 * Opens the database and makes the first pass on a separate thread, keeping any failure for the
 * caller to collect. The open fills m_db, then preparaPasso fills m_passo while m_db is still
 * held. attendi must return before passoDel or chiudi is called, because it joins the thread that
 * writes those members.
 */
#include "generale/apertura_preparata.h"

#include "store/memoria_riservata.h"

#include <utility>

namespace Generale {

namespace {

void preparaPasso(
    PassoPreparato& passo, const QString& percorso, const QString& connessione, const QDate& giorno)
{
    passo.giorno = giorno;
    try {
        const Maniglie m = passo.maniglie();
        apriDatabase(m, percorso, connessione);
        passo.conRighe = passo.impegni.RecordCount() >= 1;
        if (passo.conRighe) {
            aggiornaConteggi(m, giorno);
            passo.abilitaMostraTutti = scegliVista(m, false);
        }
    } catch (...) {
        passo.errore = std::current_exception();
    }
    passo.fatto = true;
}

} // namespace

AperturaPreparata::AperturaPreparata(
    const QString& percorso, QString connessione, const QDate& giorno)
{
    // The connect string moves to the thread, which wipes it once both opens are over.
    m_filo = std::thread([this, percorso, connessione = std::move(connessione), giorno]() mutable {
        try {
            m_db = Store::OpenDatabase(percorso, false, false, std::as_const(connessione));
            preparaPasso(m_passo, percorso, connessione, giorno);
        } catch (...) {
            m_errore = std::current_exception();
        }
        Store::cancella(connessione);
        m_finita = true;
    });
}

AperturaPreparata::AperturaPreparata(std::exception_ptr errore)
    : m_errore(std::move(errore))
    , m_finita(true)
{
}

AperturaPreparata::~AperturaPreparata()
{
    // Destroying a std::thread that is still joinable would end the process.
    if (m_filo.joinable())
        m_filo.join();
}

bool AperturaPreparata::finitaSenzaRighe() const
{
    // m_finita is read first: while it is false the && stops there, and the plain members the
    // thread may still be writing are not touched.
    return m_finita && !m_errore && m_passo.fatto && !m_passo.errore && !m_passo.conRighe;
}

void AperturaPreparata::attendi()
{
    if (m_filo.joinable())
        m_filo.join();
    if (m_errore)
        std::rethrow_exception(m_errore);
}

PassoPreparato* AperturaPreparata::passoDel(const QDate& giorno)
{
    // A pass made for 3 March is not given out on 4 March: the caller gets null.
    return m_passo.fatto && m_passo.giorno == giorno ? &m_passo : nullptr;
}

void AperturaPreparata::chiudi()
{
    m_db.Close();
}

} // namespace Generale
