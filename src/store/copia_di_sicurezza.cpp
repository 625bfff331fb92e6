// Database::copiaIn, a backup through the engine's online backup, and the recovery notice that
// a program without a window leaves for the next window.

#include "base/sistema_qt.h"
#include "base/virgolette.h"
#include "store/chiave_derivata.h"
#include "store/connessione.h"
#include "store/database.h"
#include "store/memoria_riservata.h"
#include "store/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <cstring>

namespace Store {

namespace {

struct Chiusura {
    sqlite3* db = nullptr;
    ~Chiusura() { sqlite3_close_v2(db); }
};

} // namespace

void Database::copiaIn(const QString& destinazione, const QString& password) const
{
    detail::Connessione& c = connessione();
    const auto rifiuta = [&](const QString& motivo) {
        throw ErroreDiArchivio(
            QStringLiteral("Impossibile scrivere la copia del database %1 in %2: %3.")
                .arg(Base::virgolette(c.percorso), Base::virgolette(destinazione), motivo));
    };

    // Nothing already there is written over or through: a link would lead the copy, which
    // holds every appointment, wherever it points.
    const Os::Voce esistente = Os::voce(Base::percorsoOs(destinazione));
    if (esistente.tipo == Os::Tipo::Collegamento)
        rifiuta(QStringLiteral("al suo posto c'è un collegamento simbolico, e la copia non "
                               "viene scritta attraverso un collegamento: scegliere un altro "
                               "nome"));
    if (esistente.tipo != Os::Tipo::Assente)
        rifiuta(QStringLiteral("il file esiste già e non viene sostituito: scegliere un altro "
                               "nome"));
    const QFileInfo info(destinazione);
    const QString cartella = info.absolutePath();
    if (!QFileInfo(cartella).isDir())
        rifiuta(QStringLiteral("la cartella %1 non esiste").arg(Base::virgolette(cartella)));

    // The copy keeps the database's salt, and so its identity: its key is the one derived for
    // the file, given with the salt so that the new file starts with the same one. The same
    // password opens it, and the same password setting once it is put back in place.
    const QByteArray sale = detail::inizioDelFile(c.db);
    if (sale.size() != detail::lunghezzaSale)
        rifiuta(detail::causa(SQLITE_IOERR));
    ByteRiservati chiave;
    {
        const ByteRiservati testo(password.toUtf8());
        detail::chiaveGrezza(testo.dati(), sale, chiave);
    }
    QByteArray& conSale = chiave.dati();
    conSale.reserve(conSale.size() + 2 * detail::lunghezzaSale);
    conSale.insert(conSale.size() - 1, sale.toHex());

    // Built under a hidden name beside the destination and renamed into place only whole, never
    // over a file that appeared meanwhile.
    QString provvisorio;
    {
        QTemporaryFile nome(QDir(cartella).filePath(QStringLiteral(".Vildaro-copia-XXXXXX.tmp")));
        if (!nome.open())
            rifiuta(nome.errorString());
        provvisorio = nome.fileName();
    }
    {
        const Os::File f(Base::percorsoOs(provvisorio), Os::File::Modo::CreaNuovo, 0600);
        if (!f.aperto())
            rifiuta(Base::erroreDiSistema());
    }
    try {
        {
            Chiusura copia;
            const auto motore = [&](int rc, sqlite3* su) {
                if (rc != SQLITE_OK && rc != SQLITE_DONE)
                    rifiuta(detail::causaSu(su, rc, destinazione));
            };
            motore(sqlite3_open_v2(Base::percorsoPerIlMotore(provvisorio).constData(), &copia.db,
                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
                copia.db);
            motore(sqlite3_key(copia.db, chiave.constData(), chiave.size()), copia.db);
            motore(sqlite3_exec(copia.db, "PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr),
                copia.db);
            // One step over every page: the source's read transaction holds one state of the
            // file for the whole copy, whatever another program writes meanwhile.
            sqlite3_backup* b = sqlite3_backup_init(copia.db, "main", c.db, "main");
            if (!b)
                motore(sqlite3_errcode(copia.db), copia.db);
            const int passo = sqlite3_backup_step(b, -1);
            const int fine = sqlite3_backup_finish(b);
            motore(passo, passo == SQLITE_DONE ? copia.db : c.db);
            motore(fine, copia.db);
        }
        // The copy is opened as the program opens a file, and checked whole.
        {
            const Database verifica
                = OpenDatabase(provvisorio, false, false, stringaDiConnessione(password));
            detail::Istruzione st(
                verifica.connessione(), QStringLiteral("PRAGMA integrity_check;"));
            const int rc = sqlite3_step(st.maniglia());
            const char* esito
                = reinterpret_cast<const char*>(sqlite3_column_text(st.maniglia(), 0));
            if (rc != SQLITE_ROW || !esito || std::strcmp(esito, "ok") != 0)
                rifiuta(detail::causa(SQLITE_CORRUPT));
        }
        Os::File f(Base::percorsoOs(provvisorio), Os::File::Modo::LeggiSenzaCollegamento);
        if (!f.aperto() || !f.sincronizza())
            rifiuta(Base::erroreDiSistema());
        f.chiudi();
        if (!QFile::rename(provvisorio, destinazione))
            rifiuta(QStringLiteral("il file non si può mettere al suo posto (forse un altro "
                                   "programma lo ha appena creato)"));
        Os::sincronizzaCartella(Base::percorsoOs(cartella));
    } catch (const ErroreDiArchivio&) {
        togliFileDatabase(provvisorio);
        throw;
    }
}

namespace {

QString percorsoAvviso(const QString& percorsoDb)
{
    return QFileInfo(percorsoDb)
        .absoluteDir()
        .filePath(QStringLiteral(".Vildaro-avviso-di-recupero"));
}

constexpr std::int64_t avvisoMassimo = 65536;

} // namespace

void lasciaAvvisoDiRecupero(const QString& percorsoDb, const QString& avviso)
{
    const QByteArray testo = avviso.toUtf8();
    Os::scriviAtomicamente(Base::percorsoOs(percorsoAvviso(percorsoDb)), testo.constData(),
        static_cast<std::size_t>(testo.size()), 0600);
}

QString prendiAvvisoLasciato(const QString& percorsoDb)
{
    const Os::Percorso percorso = Base::percorsoOs(percorsoAvviso(percorsoDb));
    if (Os::voce(percorso).tipo == Os::Tipo::Assente)
        return {};
    QByteArray testo;
    {
        Os::File f(percorso, Os::File::Modo::LeggiSenzaCollegamento);
        const Os::Voce st = f.aperto() ? f.stato() : Os::Voce {};
        if (st.tipo == Os::Tipo::File && st.mia && st.dimensione <= avvisoMassimo) {
            testo.resize(static_cast<qsizetype>(st.dimensione));
            if (f.leggiDa(0, testo.data(), static_cast<std::size_t>(testo.size())) != st.dimensione)
                testo.clear();
        }
    }
    // Said once: whatever stood there goes, a file of another user's included, which is not
    // shown.
    Os::togli(percorso);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString avviso = utf8(testo);
    return utf8.hasError() ? QString() : avviso;
}

} // namespace Store
