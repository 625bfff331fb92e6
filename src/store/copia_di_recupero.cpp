#include "store/copia_di_recupero.h"

#include "store/store_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Store::detail {

namespace {

// The engine's lock byte that every connection to a WAL database holds a
// shared lock on while it has the file open.
constexpr off_t byteDiPresenza = 128;

QString virgolette(const QString& testo)
{
    return QStringLiteral("«%1»").arg(testo);
}

struct Descrittore {
    int fd = -1;
    ~Descrittore()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool registroConPagine(const QString& registro)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(registro).constData(), &st) == 0 && S_ISREG(st.st_mode)
        && st.st_size > 0;
}

// Whether some connection, of any program (this one included), has the file
// open. An open-file-description lock is asked about, so that no lock of this
// process is touched and none of them is mistaken for the asker's own.
bool apertoDaQualcuno(const QString& path)
{
    Descrittore shm;
    shm.fd = ::open(QFile::encodeName(path + QStringLiteral("-shm")).constData(),
        O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (shm.fd < 0)
        return false; // every connection keeps an index file
    struct flock domanda { };
    domanda.l_type = F_WRLCK;
    domanda.l_whence = SEEK_SET;
    domanda.l_start = byteDiPresenza;
    domanda.l_len = 1;
    if (::fcntl(shm.fd, F_OFD_GETLK, &domanda) != 0)
        return true; // cannot tell: leave the log to whoever may hold it
    return domanda.l_type != F_UNLCK;
}

// `da` copied to `a`, a new file, with its bytes on disk.
bool copia(const QString& da, const QString& a, QString& motivo)
{
    Descrittore sorgente, destinazione;
    struct stat st { };
    sorgente.fd = ::open(QFile::encodeName(da).constData(), O_RDONLY | O_CLOEXEC);
    if (sorgente.fd >= 0 && ::fstat(sorgente.fd, &st) == 0)
        destinazione.fd = ::open(QFile::encodeName(a).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, st.st_mode & 0600);
    if (sorgente.fd < 0 || destinazione.fd < 0) {
        motivo = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    char blocco[65536];
    for (;;) {
        const ssize_t letti = ::read(sorgente.fd, blocco, sizeof blocco);
        if (letti < 0 && errno == EINTR)
            continue;
        if (letti < 0) {
            motivo = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (letti == 0)
            break;
        for (ssize_t scritti = 0; scritti < letti;) {
            const ssize_t n = ::write(destinazione.fd, blocco + scritti, size_t(letti - scritti));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                motivo = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            scritti += n;
        }
    }
    if (::fsync(destinazione.fd) != 0) {
        motivo = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

// The bytes of `da` written over `a` in place: `a` may be a link into a
// synced folder, which must stay a link. Made again with `da`'s mode when the
// engine removed it.
void sovrascrivi(const QString& da, const QString& a)
{
    Descrittore sorgente, destinazione;
    struct stat st { };
    sorgente.fd = ::open(QFile::encodeName(da).constData(), O_RDONLY | O_CLOEXEC);
    if (sorgente.fd < 0 || ::fstat(sorgente.fd, &st) != 0)
        return;
    destinazione.fd = ::open(QFile::encodeName(a).constData(),
        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777);
    if (destinazione.fd < 0)
        return;
    char blocco[65536];
    ssize_t letti;
    while ((letti = ::read(sorgente.fd, blocco, sizeof blocco)) > 0)
        if (::write(destinazione.fd, blocco, size_t(letti)) != letti)
            return;
    ::fsync(destinazione.fd);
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

std::optional<CopiaDiRecupero> copiaSeDaRecuperare(const QString& path)
{
    const QString registro = path + QStringLiteral("-wal");
    if (!registroConPagine(registro) || apertoDaQualcuno(path))
        return std::nullopt;

    const QFileInfo info(path);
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
    if (!copia(path, c.file, motivo) || !copia(registro, c.registro, motivo)) {
        QFile::remove(c.file);
        QFile::remove(c.registro);
        throw StoreError(
            QStringLiteral("Impossibile aprire il database %1: il registro %2 lasciato da "
                           "un'esecuzione interrotta va ricopiato nel file, ma prima non si "
                           "riesce a farne una copia accanto (%3); nulla è stato cambiato.")
                .arg(virgolette(path), virgolette(registro), motivo));
    }
    // The new names are on disk only once the folder is.
    Descrittore cartella;
    cartella.fd = ::open(
        QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (cartella.fd >= 0)
        ::fsync(cartella.fd);
    return c;
}

void rimetti(const CopiaDiRecupero& copia, const QString& path)
{
    sovrascrivi(copia.file, path);
    sovrascrivi(copia.registro, path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

QString doveSonoLeCopie(const CopiaDiRecupero& copia, const QString& path)
{
    return QStringLiteral("Il registro %1 lasciato da un'esecuzione interrotta non si è potuto "
                          "ricopiare nel file, che resta com'era; una copia del file e del "
                          "registro è in %2 e %3.")
        .arg(virgolette(path + QStringLiteral("-wal")), virgolette(copia.file),
            virgolette(copia.registro));
}

} // namespace Store::detail
