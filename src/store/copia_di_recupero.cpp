#include "store/copia_di_recupero.h"

#include "base/sistema_qt.h"
#include "base/virgolette.h"
#include "store/errori.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace Store::detail {

namespace {

// The engine's lock byte that every connection to a WAL database holds a
// shared lock on while it has the file open.
constexpr std::int64_t byteDiPresenza = 128;

// The log's words, read in the order its header names.
std::uint32_t parola(const unsigned char* p, bool grandeFine)
{
    return grandeFine ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16
            | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3])
                      : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16
            | std::uint32_t(p[1]) << 8 | std::uint32_t(p[0]);
}

std::uint32_t grandeFine32(const unsigned char* p)
{
    return parola(p, true);
}

// The engine's running checksum of a log, carried on over `n` bytes (a multiple of 8).
void somma(
    const unsigned char* p, std::size_t n, bool grandeFine, std::uint32_t& s0, std::uint32_t& s1)
{
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        s0 += parola(p + i, grandeFine) + s1;
        s1 += parola(p + i + 4, grandeFine) + s0;
    }
}

bool leggiTutto(Os::File& f, unsigned char* dove, std::size_t quanti)
{
    std::size_t letti = 0;
    while (letti < quanti) {
        const std::int64_t n = f.leggi(dove + letti, quanti - letti);
        if (n <= 0)
            return false;
        letti += std::size_t(n);
    }
    return true;
}

// Whether `registro` holds, at `posizione`, the same `quanti` bytes as `file` at `inFile`.
bool stessiByteA(Os::File& registro, std::int64_t posizione, Os::File& file, std::int64_t inFile,
    std::vector<unsigned char>& a, std::vector<unsigned char>& b)
{
    const std::size_t quanti = a.size();
    return registro.leggiDa(posizione, a.data(), quanti) == std::int64_t(quanti)
        && file.leggiDa(inFile, b.data(), quanti) == std::int64_t(quanti) && a == b;
}

// Whether a -wal holds a whole committed transaction that the main file `percorso` lacks: the
// only thing the engine folds into the file is a frame that names the file's size after a
// commit, with the log's salts and a checksum that follows on from the header and every frame
// before it, and the frames before it. A log of frames without a commit (a transaction that
// never ended) or of frames a later reset made stale changes nothing. Nor does a log whose
// commits the file already holds: the program leaves its log in place after each commit has
// gone into the file, so that a run that ends without closing the file leaves one. The engine
// copies each page's newest frame as it is, and sets the file to the size the last commit
// names: when every such page is in the file byte for byte, at that size, folding it in again
// changes nothing. A log that cannot be read counts as holding one: the copy then says why it
// cannot be made.
bool registroConCommit(const QString& registro, const QString& percorso)
{
    const Os::Voce st = Os::voce(Base::percorsoOs(registro));
    if (st.tipo != Os::Tipo::File || st.dimensione == 0)
        return false;
    Os::File f(Base::percorsoOs(registro), Os::File::Modo::LeggiSenzaCollegamento);
    if (!f.aperto())
        return true;
    unsigned char testa[32];
    if (!leggiTutto(f, testa, sizeof testa))
        return false;
    const std::uint32_t magia = grandeFine32(testa);
    if ((magia & ~1u) != 0x377f0682u)
        return false;
    const bool grandeFine = (magia & 1u) != 0;
    const std::uint32_t pagina = grandeFine32(testa + 8);
    if (pagina < 512 || pagina > 65536 || (pagina & (pagina - 1)) != 0)
        return false;
    std::uint32_t s0 = 0, s1 = 0;
    somma(testa, 24, grandeFine, s0, s1);
    if (s0 != grandeFine32(testa + 24) || s1 != grandeFine32(testa + 28))
        return false;
    // Each page's newest frame (where its bytes start in the log), up to the last commit.
    std::map<std::uint32_t, std::int64_t> piuNuovi, dellaTransazione;
    std::uint32_t pagineDelFile = 0;
    std::vector<unsigned char> quadro(24 + std::size_t(pagina));
    for (std::int64_t dove = sizeof testa; leggiTutto(f, quadro.data(), quadro.size());
         dove += std::int64_t(quadro.size())) {
        if (std::memcmp(quadro.data() + 8, testa + 16, 8) != 0)
            break;
        somma(quadro.data(), 8, grandeFine, s0, s1);
        somma(quadro.data() + 24, pagina, grandeFine, s0, s1);
        if (s0 != grandeFine32(quadro.data() + 16) || s1 != grandeFine32(quadro.data() + 20))
            break;
        dellaTransazione[grandeFine32(quadro.data())] = dove + 24;
        if (const std::uint32_t dopo = grandeFine32(quadro.data() + 4); dopo != 0) {
            pagineDelFile = dopo;
            for (const auto& [numero, inizio] : dellaTransazione)
                piuNuovi[numero] = inizio;
            dellaTransazione.clear();
        }
    }
    if (pagineDelFile == 0)
        return false;

    Os::File file(Base::percorsoOs(percorso), Os::File::Modo::LeggiSenzaCollegamento);
    if (!file.aperto()
        || Os::voce(Base::percorsoOs(percorso)).dimensione != std::int64_t(pagineDelFile) * pagina)
        return true;
    std::vector<unsigned char> nelRegistro(pagina), nelFile(pagina);
    for (const auto& [numero, inizio] : piuNuovi) {
        // The engine copies no page past the size the commit names.
        if (numero > pagineDelFile)
            continue;
        if (numero == 0
            || !stessiByteA(
                f, inizio, file, std::int64_t(numero - 1) * pagina, nelRegistro, nelFile))
            return true;
    }
    return false;
}

// Whether a -journal is one the engine rolls back at the first read: not empty, its header not
// zeroed. One that cannot be read counts as hot, as above.
bool giornaleCaldo(const QString& giornale)
{
    const Os::Voce st = Os::voce(Base::percorsoOs(giornale));
    if (st.tipo != Os::Tipo::File || st.dimensione == 0)
        return false;
    Os::File f(Base::percorsoOs(giornale), Os::File::Modo::LeggiSenzaCollegamento);
    unsigned char primo = 0;
    return !f.aperto() || !leggiTutto(f, &primo, 1) || primo != 0;
}

// The engine's lock bytes on the database file itself: pending, reserved, and the first of the
// shared range, which a connection in rollback mode holds while it reads or writes.
constexpr std::int64_t bytesDiBlocco[] = { 0x40000000, 0x40000001, 0x40000002 };

// Whether some connection, of any program, has the file open. When the system cannot tell, the
// log is left to whoever may hold it. Never asked while this process holds the file: closing the
// descriptors opened here would drop this process's own locks.
bool apertoDaQualcuno(const QString& percorso)
{
    // In WAL mode every connection keeps a shared lock on a byte of the index file.
    Os::File shm(Base::percorsoOs(percorso + QStringLiteral("-shm")),
        Os::File::Modo::LeggiSenzaCollegamento);
    if (shm.aperto() && shm.byteBloccatoDaAltri(byteDiPresenza))
        return true;
    Os::File file(Base::percorsoOs(percorso), Os::File::Modo::LeggiSenzaCollegamento);
    if (!file.aperto())
        return false;
    for (const std::int64_t byte : bytesDiBlocco)
        if (file.byteBloccatoDaAltri(byte))
            return true;
    return false;
}

// `da` copied to `a`, a new file, with its bytes on disk.
bool copia(const QString& da, const QString& a, QString& motivo)
{
    Os::File sorgente(Base::percorsoOs(da), Os::File::Modo::Leggi);
    Os::File destinazione;
    const Os::Voce st = sorgente.aperto() ? sorgente.stato() : Os::Voce {};
    if (st.tipo != Os::Tipo::Assente)
        destinazione = Os::File(Base::percorsoOs(a), Os::File::Modo::CreaNuovo, st.permessi & 0600);
    if (!sorgente.aperto() || !destinazione.aperto()) {
        motivo = Base::erroreDiSistema();
        return false;
    }
    char pezzo[65536];
    for (;;) {
        const std::int64_t letti = sorgente.leggi(pezzo, sizeof pezzo);
        if (letti < 0 || (letti > 0 && !destinazione.scriviTutto(pezzo, std::size_t(letti)))) {
            motivo = Base::erroreDiSistema();
            return false;
        }
        if (letti == 0)
            break;
    }
    if (!destinazione.sincronizza()) {
        motivo = Base::erroreDiSistema();
        return false;
    }
    return true;
}

// The bytes of `da` written over `a` in place: `a` may be a link into a
// synced folder, which must stay a link. Made again with `da`'s mode when the
// engine removed it.
void sovrascrivi(const QString& da, const QString& a)
{
    Os::File sorgente(Base::percorsoOs(da), Os::File::Modo::Leggi);
    const Os::Voce st = sorgente.aperto() ? sorgente.stato() : Os::Voce {};
    if (st.tipo == Os::Tipo::Assente)
        return;
    Os::File destinazione(Base::percorsoOs(a), Os::File::Modo::Sovrascrivi, st.permessi & 0777);
    if (!destinazione.aperto())
        return;
    char pezzo[65536];
    std::int64_t letti;
    while ((letti = sorgente.leggi(pezzo, sizeof pezzo)) > 0)
        if (!destinazione.scriviTutto(pezzo, std::size_t(letti)))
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

// The copies of earlier recoveries beside the file, newest first: by the moment in the name,
// then by the number that tells apart the copies of one second ("…-HHmmss.dat" is the first,
// "…-HHmmss-2.dat" the second), which the names' own order would put the wrong way round.
QStringList copieFatte(const QFileInfo& info)
{
    const QString prefisso = info.completeBaseName() + QStringLiteral("-recupero-");
    const QString suffisso = u'.' + info.suffix();
    QStringList nomi
        = info.absoluteDir().entryList({ prefisso + u'*' + suffisso }, QDir::Files, QDir::Name);
    const auto chiave = [&](const QString& nome) {
        const QString mezzo
            = nome.mid(prefisso.size(), nome.size() - prefisso.size() - suffisso.size());
        const qsizetype trattino = mezzo.indexOf(u'-', qsizetype(sizeof "yyyy-MM-dd-HHmmss") - 1);
        bool numero = false;
        const qlonglong n = trattino < 0 ? 1 : mezzo.mid(trattino + 1).toLongLong(&numero);
        return std::pair { trattino < 0 ? mezzo : mezzo.left(trattino),
            trattino < 0 || numero ? n : 0 };
    };
    std::stable_sort(nomi.begin(), nomi.end(),
        [&](const QString& a, const QString& b) { return chiave(b) < chiave(a); });
    return nomi;
}

// An earlier copy of exactly this file and this log, if there is one.
std::optional<CopiaDiRecupero> copiaGiaFatta(
    const QFileInfo& info, const QString& registro, const QString& suffisso)
{
    const QDir cartella = info.absoluteDir();
    for (const QString& nome : copieFatte(info)) {
        const CopiaDiRecupero c { cartella.filePath(nome), cartella.filePath(nome) + suffisso,
            registro };
        if (stessiByte(c.registro, registro) && stessiByte(c.file, info.filePath()))
            return c;
    }
    return std::nullopt;
}

// Only the newest pairs stay: one per crashed start would in the end fill the disk.
void togliLePiùVecchie(const QFileInfo& info, const CopiaDiRecupero& tenuta)
{
    const QDir cartella = info.absoluteDir();
    int tenute = 1;
    for (const QString& nome : copieFatte(info)) {
        const QString file = cartella.filePath(nome);
        if (file == tenuta.file)
            continue;
        if (tenute < copieTenute) {
            ++tenute;
            continue;
        }
        for (const char* suffisso : { "", "-wal", "-journal" })
            Os::togli(Base::percorsoOs(file + QLatin1String(suffisso)));
    }
}

[[noreturn]] void rifiutaCopia(
    const QString& percorso, const QString& registro, const QString& motivo)
{
    throw ErroreDiArchivio(
        QStringLiteral("Impossibile aprire il database %1: il registro %2 lasciato da "
                       "un'esecuzione interrotta va ricopiato nel file, ma prima non si "
                       "riesce a farne una copia accanto (%3); nulla è stato cambiato.")
            .arg(Base::virgolette(percorso), Base::virgolette(registro), motivo));
}

} // namespace

std::optional<CopiaDiRecupero> copiaSeDaRecuperare(const QString& percorso)
{
    // A hot journal goes first: the engine rolls it back before it looks at any log.
    QString suffisso = QStringLiteral("-journal");
    QString registro = percorso + suffisso;
    if (!giornaleCaldo(registro)) {
        suffisso = QStringLiteral("-wal");
        registro = percorso + suffisso;
        if (!registroConCommit(registro, percorso))
            return std::nullopt;
    }
    if (apertoDaQualcuno(percorso))
        return std::nullopt;

    const QFileInfo info(percorso);
    // A start that failed on the same pair kept it already: once is enough.
    if (auto uguale = copiaGiaFatta(info, registro, suffisso))
        return uguale;

    // The engine may grow the file by as much as the log holds while it folds it in.
    const qint64 dimensioneFile = Os::voce(Base::percorsoOs(percorso)).dimensione;
    const qint64 dimensioneRegistro = Os::voce(Base::percorsoOs(registro)).dimensione;
    const qint64 servono = dimensioneFile + 2 * dimensioneRegistro;
    const qint64 liberi = Os::spazioLibero(Base::percorsoOs(info.absolutePath()));
    if (liberi >= 0 && liberi < servono)
        rifiutaCopia(percorso, registro,
            QStringLiteral("il disco della cartella %1 è pieno: servono %2 byte, ne restano %3")
                .arg(Base::virgolette(info.absolutePath()))
                .arg(servono)
                .arg(liberi));

    const QString quando
        = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    CopiaDiRecupero c;
    c.originale = registro;
    for (int n = 1;; ++n) {
        const QString nome
            = QStringLiteral("%1-recupero-%2%3.%4")
                  .arg(info.completeBaseName(), quando,
                      n == 1 ? QString() : QStringLiteral("-%1").arg(n), info.suffix());
        c.file = info.absoluteDir().filePath(nome);
        c.registro = c.file + suffisso;
        if (!Base::esisteVoce(c.file) && !Base::esisteVoce(c.file + QStringLiteral("-wal"))
            && !Base::esisteVoce(c.file + QStringLiteral("-journal")))
            break;
    }
    QString motivo;
    if (!copia(percorso, c.file, motivo) || !copia(registro, c.registro, motivo)) {
        Os::togli(Base::percorsoOs(c.file));
        Os::togli(Base::percorsoOs(c.registro));
        rifiutaCopia(percorso, registro, motivo);
    }
    togliLePiùVecchie(info, c);
    // The new names are on disk only once the folder is.
    Os::sincronizzaCartella(Base::percorsoOs(info.absolutePath()));
    return c;
}

void rimetti(const CopiaDiRecupero& copia, const QString& percorso)
{
    sovrascrivi(copia.file, percorso);
    sovrascrivi(copia.registro, copia.originale);
    Os::togli(Base::percorsoOs(percorso + QStringLiteral("-shm")));
}

QString doveSonoLeCopie(const CopiaDiRecupero& copia, const QString&)
{
    return QStringLiteral("Il registro %1 lasciato da un'esecuzione interrotta non si è potuto "
                          "ricopiare nel file, che resta com'era; una copia del file e del "
                          "registro è in %2 e %3.")
        .arg(Base::virgolette(copia.originale), Base::virgolette(copia.file),
            Base::virgolette(copia.registro));
}

QString avvisoDiRecupero(const CopiaDiRecupero& copia, const QString& percorso)
{
    return QStringLiteral(
        "Il registro %1, lasciato da un'esecuzione interrotta, è stato ricopiato nel database "
        "%2, che ora contiene quello che il registro conteneva.\r\n\r\nIl database e il "
        "registro come erano prima sono in %3 e %4: per tornare a com'erano, chiudere il "
        "programma e copiarli al posto di %2 e di %1.")
        .arg(Base::virgolette(copia.originale), Base::virgolette(percorso),
            Base::virgolette(copia.file), Base::virgolette(copia.registro));
}

} // namespace Store::detail
