#include "store/copia_di_recupero.h"

#include "store/errori.h"
#include "store/sistema_qt.h"
#include "store/virgolette.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Store::detail {

namespace {

// The engine's lock byte that every connection to a WAL database holds a
// shared lock on while it has the file open.
constexpr std::int64_t byteDiPresenza = 128;

bool registroConPagine(const QString& registro)
{
    const Os::Voce st = Os::voce(percorsoOs(registro));
    return st.tipo == Os::Tipo::File && st.dimensione > 0;
}

// Whether some connection, of any program (this one included), has the file
// open. When the system cannot tell, the log is left to whoever may hold it.
bool apertoDaQualcuno(const QString& percorso)
{
    Os::File shm(
        percorsoOs(percorso + QStringLiteral("-shm")), Os::File::Modo::LeggiSenzaCollegamento);
    if (!shm.aperto())
        return false; // every connection keeps an index file
    return shm.byteBloccatoDaAltri(byteDiPresenza);
}

// `da` copied to `a`, a new file, with its bytes on disk.
bool copia(const QString& da, const QString& a, QString& motivo)
{
    Os::File sorgente(percorsoOs(da), Os::File::Modo::Leggi);
    Os::File destinazione;
    const Os::Voce st = sorgente.aperto() ? sorgente.stato() : Os::Voce {};
    if (st.tipo != Os::Tipo::Assente)
        destinazione = Os::File(percorsoOs(a), Os::File::Modo::CreaNuovo, st.permessi & 0600);
    if (!sorgente.aperto() || !destinazione.aperto()) {
        motivo = erroreDiSistema();
        return false;
    }
    char blocco[65536];
    for (;;) {
        const std::int64_t letti = sorgente.leggi(blocco, sizeof blocco);
        if (letti < 0 || (letti > 0 && !destinazione.scriviTutto(blocco, std::size_t(letti)))) {
            motivo = erroreDiSistema();
            return false;
        }
        if (letti == 0)
            break;
    }
    if (!destinazione.sincronizza()) {
        motivo = erroreDiSistema();
        return false;
    }
    return true;
}

// The bytes of `da` written over `a` in place: `a` may be a link into a
// synced folder, which must stay a link. Made again with `da`'s mode when the
// engine removed it.
void sovrascrivi(const QString& da, const QString& a)
{
    Os::File sorgente(percorsoOs(da), Os::File::Modo::Leggi);
    const Os::Voce st = sorgente.aperto() ? sorgente.stato() : Os::Voce {};
    if (st.tipo == Os::Tipo::Assente)
        return;
    Os::File destinazione(percorsoOs(a), Os::File::Modo::Sovrascrivi, st.permessi & 0777);
    if (!destinazione.aperto())
        return;
    char blocco[65536];
    std::int64_t letti;
    while ((letti = sorgente.leggi(blocco, sizeof blocco)) > 0)
        if (!destinazione.scriviTutto(blocco, std::size_t(letti)))
            return;
    destinazione.sincronizza();
}

bool stessiByte(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd())
        if (fa.read(65536) != fb.read(65536))
            return false;
    return true;
}

// An earlier copy of exactly this file and this log, if there is one.
std::optional<CopiaDiRecupero> copiaGiaFatta(const QFileInfo& info)
{
    const QDir cartella = info.absoluteDir();
    const QString registro = info.filePath() + QStringLiteral("-wal");
    const QStringList nomi = cartella.entryList(
        { QStringLiteral("%1-recupero-*.%2").arg(info.completeBaseName(), info.suffix()) },
        QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString& nome : nomi) {
        const CopiaDiRecupero c { cartella.filePath(nome),
            cartella.filePath(nome) + QStringLiteral("-wal") };
        if (stessiByte(c.registro, registro) && stessiByte(c.file, info.filePath()))
            return c;
    }
    return std::nullopt;
}

} // namespace

std::optional<CopiaDiRecupero> copiaSeDaRecuperare(const QString& percorso)
{
    const QString registro = percorso + QStringLiteral("-wal");
    if (!registroConPagine(registro) || apertoDaQualcuno(percorso))
        return std::nullopt;

    const QFileInfo info(percorso);
    // A start that failed on the same pair kept it already: once is enough.
    if (auto uguale = copiaGiaFatta(info))
        return uguale;
    const QString quando
        = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    CopiaDiRecupero c;
    for (int n = 1;; ++n) {
        const QString nome
            = QStringLiteral("%1-recupero-%2%3.%4")
                  .arg(info.completeBaseName(), quando,
                      n == 1 ? QString() : QStringLiteral("-%1").arg(n), info.suffix());
        c.file = info.absoluteDir().filePath(nome);
        c.registro = c.file + QStringLiteral("-wal");
        if (!QFileInfo::exists(c.file) && !QFileInfo::exists(c.registro))
            break;
    }
    QString motivo;
    if (!copia(percorso, c.file, motivo) || !copia(registro, c.registro, motivo)) {
        QFile::remove(c.file);
        QFile::remove(c.registro);
        throw ErroreDiArchivio(
            QStringLiteral("Impossibile aprire il database %1: il registro %2 lasciato da "
                           "un'esecuzione interrotta va ricopiato nel file, ma prima non si "
                           "riesce a farne una copia accanto (%3); nulla è stato cambiato.")
                .arg(virgolette(percorso), virgolette(registro), motivo));
    }
    // The new names are on disk only once the folder is.
    Os::sincronizzaCartella(percorsoOs(info.absolutePath()));
    return c;
}

void rimetti(const CopiaDiRecupero& copia, const QString& percorso)
{
    sovrascrivi(copia.file, percorso);
    sovrascrivi(copia.registro, percorso + QStringLiteral("-wal"));
    QFile::remove(percorso + QStringLiteral("-shm"));
}

QString doveSonoLeCopie(const CopiaDiRecupero& copia, const QString& percorso)
{
    return QStringLiteral("Il registro %1 lasciato da un'esecuzione interrotta non si è potuto "
                          "ricopiare nel file, che resta com'era; una copia del file e del "
                          "registro è in %2 e %3.")
        .arg(virgolette(percorso + QStringLiteral("-wal")), virgolette(copia.file),
            virgolette(copia.registro));
}

} // namespace Store::detail
