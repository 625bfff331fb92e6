#include "store/recordset.h"

#include "base/testo_data.h"
#include "store/stato_cursore.h"

#include <QDate>

#include <algorithm>
#include <utility>

namespace Store {

using detail::Buffer;
using detail::Genere;
using detail::StatoCursore;

namespace {

[[noreturn]] void fallisci(const StatoCursore& s, const QString& motivo)
{
    detail::fallisci(*s.connessione, motivo);
}

QString sorgente(const StatoCursore& s)
{
    return s.tabella ? QStringLiteral("«%1»").arg(s.nomeTabella) : QStringLiteral("della vista");
}

bool suRiga(const StatoCursore& s)
{
    return s.posizione >= 0 && s.posizione < s.righe();
}

// The current row's position; raises without one.
int rigaCorrente(const StatoCursore& s)
{
    if (!suRiga(s))
        fallisci(s, QStringLiteral("nessun record corrente nel cursore %1").arg(sorgente(s)));
    if (s.eliminate[std::size_t(s.posizione)])
        fallisci(s,
            QStringLiteral("il record corrente del cursore %1 è stato eliminato").arg(sorgente(s)));
    return s.posizione;
}

[[noreturn]] void rigaPersa(const StatoCursore& s)
{
    fallisci(s,
        QStringLiteral("il record non esiste più nel file (eliminato da un altro "
                       "programma?)"));
}

// The current row's cells, read from the file if need be.
const detail::Cella* celleCorrenti(StatoCursore& s)
{
    const detail::Cella* celle = s.riga(rigaCorrente(s));
    if (!celle)
        rigaPersa(s);
    return celle;
}

// A mistake of the caller, not of the file: no skip rule may take it for a failed step.
[[noreturn]] void sbaglioDelProgramma(const QString& cosa)
{
    throw ErroreDiProgrammazione(cosa.toStdString());
}

int colonna(const StatoCursore& s, const QString& nome)
{
    const int i = s.indiceColonna(nome);
    if (i < 0)
        sbaglioDelProgramma(
            QStringLiteral("the cursor %1 has no field \"%2\"").arg(sorgente(s), nome));
    return i;
}

void richiediRighe(const StatoCursore& s)
{
    if (s.vive == 0)
        fallisci(s, QStringLiteral("il cursore %1 non ha record").arg(sorgente(s)));
}

void richiediTabella(const StatoCursore& s)
{
    if (!s.tabella)
        fallisci(s, QStringLiteral("i record di una vista si possono solo leggere"));
}

// One step over live rows; stops on the marker past either end.
int passo(const StatoCursore& s, int da, int direzione)
{
    int p = da + direzione;
    while (p >= 0 && p < s.righe() && s.eliminate[std::size_t(p)])
        p += direzione;
    return std::clamp(p, -1, s.righe());
}

// What a field takes, converted to what the file keeps for it.
QVariant perIlFile(const StatoCursore& s, int i, const QVariant& valore)
{
    if (valore.isNull())
        return {};
    const QString& nome = s.colonne[i];
    switch (s.generi[i]) {
    case Genere::Data: {
        // The text the user typed names a day only together with today (dataDaTesto): the
        // caller, who reads the program's clock, makes the date.
        if (valore.metaType().id() != QMetaType::QDate)
            sbaglioDelProgramma(QStringLiteral("the field Data takes a QDate"));
        if (!valore.toDate().isValid())
            fallisci(s, QStringLiteral("data non valida per il campo «%1»").arg(nome));
        return Base::testoIso(valore.toDate());
    }
    case Genere::Intero: {
        bool ok = false;
        const qint64 numero = valore.metaType().id() == QMetaType::QString
            ? valore.toString().trimmed().toLongLong(&ok)
            : valore.toLongLong(&ok);
        if (!ok)
            fallisci(s,
                QStringLiteral("il valore «%1» del campo «%2» non è un numero intero")
                    .arg(valore.toString(), nome));
        return numero;
    }
    case Genere::Testo:
        return valore.toString();
    }
    return {};
}

// Whether a value of the buffer goes to the file as text.
bool eTesto(const QVariant& v)
{
    return !v.isNull() && v.metaType().id() != QMetaType::LongLong;
}

// Binds the buffer's value `v`; a text as `testo`, its UTF-8, which must outlive the step.
void lega(const detail::Connessione& c, sqlite3_stmt* st, int indice, const QVariant& v,
    const QByteArray& testo)
{
    int rc = SQLITE_OK;
    if (v.isNull()) {
        rc = sqlite3_bind_null(st, indice);
    } else if (v.metaType().id() == QMetaType::LongLong) {
        rc = sqlite3_bind_int64(st, indice, v.toLongLong());
    } else {
        // A text too long for the engine comes back as SQLITE_TOOBIG, not cut.
        rc = sqlite3_bind_text64(st, indice, testo.constData(), sqlite3_uint64(testo.size()),
            SQLITE_STATIC, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK)
        detail::fallisci(c, rc);
}

void eseguiScrittura(const detail::Connessione& c, sqlite3_stmt* st)
{
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE)
        detail::fallisci(c, rc);
    // A write that touched no row (one deleted by another program) changed
    // nothing, and leaves the files as they were.
    if (sqlite3_changes(c.db) > 0)
        detail::riportaNelFile(c);
}

// A row that another program deleted since the cursor opened changes
// nothing, which must not pass for a write.
void richiediRigaToccata(const StatoCursore& s)
{
    if (sqlite3_changes(s.connessione->db) != 1)
        rigaPersa(s);
}

QVariant letto(StatoCursore& s, int i)
{
    // The key is known without reading the row: finding a row by its key
    // walks the cursor without reading the file.
    if (i == s.colonnaChiave && !s.intera) {
        rigaCorrente(s);
        return QVariant(s.chiavi[std::size_t(s.posizione)]);
    }
    const detail::Cella& cella = celleCorrenti(s)[i];
    if (s.generi[i] != Genere::Data)
        return s.valore(cella);
    // A walk reads every row's date: a stored text is parsed from its bytes
    // without becoming a QString first.
    if (cella.tipo == detail::Cella::Nulla)
        return {};
    const QDate data = cella.tipo == detail::Cella::Testo
        ? Base::dataDaIso(s.byteDi(cella))
        : Base::dataDaIso(s.valore(cella).toString());
    return data.isValid() ? QVariant(data) : QVariant();
}

QString sqlAggiornamento(const StatoCursore& s)
{
    QStringList assegnazioni;
    for (int i = 0; i < s.colonne.size(); ++i) {
        if (s.toccati[i])
            assegnazioni.append(detail::identificatore(s.colonne[i]) + QStringLiteral(" = ?"));
    }
    return QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_ = ?")
        .arg(detail::identificatore(s.nomeTabella), assegnazioni.join(u','));
}

void scriviModifica(StatoCursore& s)
{
    const int riga = s.posizione;
    if (s.campiToccati.empty())
        return;

    // The refresh pass rewrites every row the same way: the statement is built
    // and prepared once per set of columns, not once per row.
    auto& trovato = s.ultimoAggiornamento;
    if (trovato == s.aggiornamenti.end() || trovato->first != s.toccati) {
        trovato = s.aggiornamenti.find(s.toccati);
        if (trovato == s.aggiornamenti.end())
            trovato
                = s.aggiornamenti
                      .emplace(s.toccati, detail::Istruzione(*s.connessione, sqlAggiornamento(s)))
                      .first;
    }
    sqlite3_stmt* st = trovato->second.maniglia();
    const QList<QVariant>& valori = s.valoriBuffer;
    const QList<QByteArray>& testi = s.testiBuffer;
    int indice = 1;
    for (const int i : s.campiToccati)
        lega(*s.connessione, st, indice++, valori[i], testi[i]);
    if (sqlite3_bind_int64(st, indice, s.chiavi[std::size_t(riga)]) != SQLITE_OK)
        detail::fallisci(*s.connessione, sqlite3_errcode(s.connessione->db));
    eseguiScrittura(*s.connessione, st);
    richiediRigaToccata(s);
    s.scritte.append(s.chiavi[std::size_t(riga)]);
    for (const int i : s.campiToccati)
        s.imposta(riga, i, valori[i], &testi[i]);
}

void scriviNuovo(StatoCursore& s)
{
    QStringList nomi;
    QList<int> scritte;
    for (int i = 0; i < s.colonne.size(); ++i) {
        if (s.toccati[i]) {
            scritte.append(i);
            nomi.append(detail::identificatore(s.colonne[i]));
        }
    }
    const QString sql = scritte.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(detail::identificatore(s.nomeTabella))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(detail::identificatore(s.nomeTabella), nomi.join(u','),
                  QStringList(scritte.size(), QStringLiteral("?")).join(u','));
    detail::Istruzione st(*s.connessione, sql);
    int indice = 1;
    for (int i : scritte)
        lega(*s.connessione, st.maniglia(), indice++, s.valoriBuffer[i], s.testiBuffer[i]);
    eseguiScrittura(*s.connessione, st.maniglia());

    // The new row joins the cursor at its end; the current row stays the
    // one it was (also when that is the end marker). Its values are read
    // back from the file when the cursor moves onto it.
    const qint64 rowid = sqlite3_last_insert_rowid(s.connessione->db);
    s.scritte.append(rowid);
    const bool allaFine = s.posizione == s.righe();
    s.chiavi.push_back(rowid);
    s.eliminate.push_back(false);
    if (allaFine)
        s.posizione = s.righe();
    ++s.vive;
}

} // namespace

FieldRef::FieldRef(std::shared_ptr<StatoCursore> stato, QString nome)
    : m_stato(std::move(stato))
    , m_nome(std::move(nome))
{
}

QVariant FieldRef::Value() const
{
    auto& s = *m_stato;
    if (m_colonna < 0)
        m_colonna = colonna(s, m_nome);
    return letto(s, m_colonna);
}

Recordset::Recordset(std::shared_ptr<StatoCursore> stato)
    : m_stato(std::move(stato))
{
}

StatoCursore& Recordset::stato() const
{
    if (!m_stato)
        throw ErroreDiArchivio(QStringLiteral("Errore nel database: il cursore non è aperto."));
    return *m_stato;
}

FieldRef Recordset::Fields(const QString& nome) const
{
    stato();
    return FieldRef(m_stato, nome);
}

void Recordset::richiediCampi(const QStringList& nomi) const
{
    const auto& s = stato();
    const QString dove = s.tabella ? QStringLiteral("nella tabella «%1»").arg(s.nomeTabella)
                                   : QStringLiteral("nella vista");
    for (const QString& nome : nomi)
        if (s.indiceColonna(nome) < 0)
            fallisci(s,
                QStringLiteral("%1 manca il campo «%2»: il file non è un database di Vildaro "
                               "completo")
                    .arg(dove, nome));
}

void Recordset::MoveFirst()
{
    auto& s = stato();
    richiediRighe(s);
    s.posizione = passo(s, -1, +1);
}

void Recordset::MoveLast()
{
    auto& s = stato();
    richiediRighe(s);
    s.posizione = passo(s, s.righe(), -1);
}

void Recordset::MoveNext()
{
    Move(1);
}

void Recordset::MovePrevious()
{
    Move(-1);
}

void Recordset::Move(int righe)
{
    auto& s = stato();
    // A cursor whose rows were all deleted through it still moves onto its
    // markers, so a walk that purged everything ends normally.
    if (s.chiavi.empty())
        richiediRighe(s);
    const int direzione = righe < 0 ? -1 : 1;
    for (int n = std::abs(righe); n > 0; --n) {
        const int prossima = passo(s, s.posizione, direzione);
        if (prossima == s.posizione)
            break; // already on the marker
        s.posizione = prossima;
        if (!suRiga(s))
            break;
    }
}

bool Recordset::Bof() const
{
    const auto& s = stato();
    return s.vive == 0 || s.posizione < 0;
}

bool Recordset::Eof() const
{
    const auto& s = stato();
    return s.vive == 0 || s.posizione >= s.righe();
}

int Recordset::RecordCount() const
{
    return stato().vive;
}

QVariant Recordset::Value(const QString& nome) const
{
    auto& s = stato();
    const int i = colonna(s, nome);
    return letto(s, i);
}

void Recordset::Edit()
{
    auto& s = stato();
    richiediTabella(s);
    rigaCorrente(s); // raises without a current row
    // Only the fields assigned before Update are written, so the buffer
    // holds just those: nothing of the row is copied, and the buffer's
    // memory is reused from row to row of a walk.
    s.buffer = Buffer::Modifica;
    if (s.toccati.size() != s.colonne.size()) {
        s.valoriBuffer.resize(s.colonne.size());
        s.testiBuffer.resize(s.colonne.size());
        s.toccati.fill(false, s.colonne.size());
    } else {
        for (const int i : s.campiToccati)
            s.toccati[i] = false;
    }
    s.campiToccati.clear();
}

void Recordset::AddNew()
{
    auto& s = stato();
    richiediTabella(s);
    s.buffer = Buffer::Nuovo;
    s.valoriBuffer.fill(QVariant(), s.colonne.size());
    s.testiBuffer.resize(s.colonne.size());
    s.toccati.fill(false, s.colonne.size());
    s.campiToccati.clear();
}

void Recordset::Collect(const QString& nome, const QVariant& valore)
{
    auto& s = stato();
    if (s.buffer == Buffer::Nessuno)
        sbaglioDelProgramma(QStringLiteral("Collect without Edit or AddNew"));
    const int i = colonna(s, nome);
    if (i == s.colonnaChiave)
        sbaglioDelProgramma(
            QStringLiteral("the key field \"%1\" is assigned by the store").arg(s.colonne[i]));
    QVariant& v = s.valoriBuffer[i];
    v = perIlFile(s, i, valore);
    s.testiBuffer[i] = eTesto(v) ? v.toString().toUtf8() : QByteArray();
    if (!std::as_const(s.toccati)[i]) {
        s.toccati[i] = true;
        s.campiToccati.insert(std::upper_bound(s.campiToccati.begin(), s.campiToccati.end(), i), i);
    }
}

void Recordset::Update()
{
    auto& s = stato();
    const Buffer buffer = std::exchange(s.buffer, Buffer::Nessuno);
    switch (buffer) {
    case Buffer::Nessuno:
        sbaglioDelProgramma(QStringLiteral("Update without Edit or AddNew"));
    case Buffer::Modifica:
        rigaCorrente(s);
        scriviModifica(s);
        break;
    case Buffer::Nuovo:
        scriviNuovo(s);
        break;
    }
}

QList<qint64> Recordset::righeScritte() const
{
    return stato().scritte;
}

void Recordset::CancelUpdate()
{
    stato().buffer = Buffer::Nessuno;
}

void Recordset::Delete()
{
    auto& s = stato();
    richiediTabella(s);
    const int riga = rigaCorrente(s);
    if (!s.eliminazione)
        s.eliminazione = detail::Istruzione(*s.connessione,
            QStringLiteral("DELETE FROM %1 WHERE _rowid_ = ?")
                .arg(detail::identificatore(s.nomeTabella)));
    sqlite3_stmt* st = s.eliminazione.maniglia();
    if (sqlite3_bind_int64(st, 1, s.chiavi[std::size_t(riga)]) != SQLITE_OK)
        detail::fallisci(*s.connessione, sqlite3_errcode(s.connessione->db));
    eseguiScrittura(*s.connessione, st);
    richiediRigaToccata(s);
    s.scritte.append(s.chiavi[std::size_t(riga)]);
    s.eliminate[std::size_t(riga)] = true;
    s.buffer = Buffer::Nessuno;
    --s.vive;
}

} // namespace Store
