#include "store/aggiornamento_schema.h"

#include "store/connessione.h"
#include "store/errori.h"
#include "store/schema.h"

namespace Store::detail {

namespace {

// Whether Impegni is there with every field of the program's but the new one, and whether it
// has that one.
struct Stato {
    bool tabella = false;
    bool campo = false;
};

Stato stato(const Connessione& c)
{
    Istruzione st(c, QStringLiteral("PRAGMA table_info(%1)").arg(identificatore(Tabella::Impegni)));
    Stato s;
    QStringList mancanti = campiImpegni;
    int rc;
    while ((rc = sqlite3_step(st.maniglia())) == SQLITE_ROW) {
        const QString nome = QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(st.maniglia(), 1)));
        mancanti.removeIf(
            [&](const QString& m) { return m.compare(nome, Qt::CaseInsensitive) == 0; });
    }
    if (rc != SQLITE_DONE)
        fallisci(c, rc);
    s.campo = !mancanti.contains(Campo::Ripetizione);
    mancanti.removeAll(Campo::Ripetizione);
    // A table that lacks one of the others is no table of this program's: the open refuses it
    // as it is, and it stays as it was.
    s.tabella = mancanti.isEmpty();
    return s;
}

} // namespace

void aggiornaSchema(const Connessione& c)
{
    if (const Stato s = stato(c); !s.tabella || s.campo)
        return;
    // IMMEDIATE: another program that changes the file meanwhile waits, or this open reports
    // the file as locked; the check is made again under the lock, in case another start of
    // the program has just added the field.
    esegui(c, "BEGIN IMMEDIATE;");
    try {
        if (!stato(c).campo)
            esegui(c,
                QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT;")
                    .arg(identificatore(Tabella::Impegni), identificatore(Campo::Ripetizione))
                    .toUtf8()
                    .constData());
        esegui(c, "COMMIT;");
    } catch (const ErroreDiArchivio&) {
        if (!sqlite3_get_autocommit(c.db))
            sqlite3_exec(c.db, "ROLLBACK;", nullptr, nullptr, nullptr);
        throw;
    }
    riportaNelFile(c);
}

} // namespace Store::detail
