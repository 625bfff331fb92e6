/*
 * Works on keychain entries directly, under the service name the store uses, and waits for each
 * job to end. The functions that read, write and delete build a job on their own stack, run it
 * through esegui() and only then take the result from it. The others derive a case's folder and an
 * entry's key, and lock the keyring through a child process.
 */
#include "common/portachiavi_di_prova.h"

#include <QFile>

QString cartellaDelCaso(const QTemporaryDir& radice)
{
    // Only the data tag has its spaces replaced: function "apre" with row "con chiave" gives
    // "aprecon_chiave".
    return radice.filePath(QString::fromLatin1(QTest::currentTestFunction())
        + QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'_'));
}

namespace {

// Runs a job of the keychain library to its end, at most 30 s.
void esegui(QKeychain::Job& job, const QString& chiave)
{
    // The job lives on the caller's stack and is read after it finishes, so it must not delete
    // itself.
    job.setAutoDelete(false);
    job.setKey(chiave);
    QEventLoop ciclo;
    QObject::connect(&job, &QKeychain::Job::finished, &ciclo, &QEventLoop::quit);
    QTimer::singleShot(30'000, &ciclo, &QEventLoop::quit);
    job.start();
    ciclo.exec();
}

} // namespace

VoceDiretta leggiVoce(const QString& chiave)
{
    QKeychain::ReadPasswordJob job(QString::fromLatin1(Store::servizioPortachiavi));
    esegui(job, chiave);
    return { job.error(), job.textData() };
}

bool scriviVoce(const QString& chiave, const QString& testo)
{
    QKeychain::WritePasswordJob job(QString::fromLatin1(Store::servizioPortachiavi));
    job.setTextData(testo);
    esegui(job, chiave);
    return job.error() == QKeychain::NoError;
}

bool togliVoce(const QString& chiave)
{
    QKeychain::DeletePasswordJob job(QString::fromLatin1(Store::servizioPortachiavi));
    esegui(job, chiave);
    // An entry that was not there counts as removed, so a test can call this without checking
    // first.
    return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

QString voceDelSaleDi(const QString& database)
{
    QFile f(database);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QStringLiteral("sale:") + QString::fromLatin1(f.read(16).toHex());
}

bool bloccaPortachiavi()
{
    QProcess invio;
    invio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With --print-reply dbus-send waits for the answer, so an error reply shows in its exit code.
    invio.start(QStringLiteral("dbus-send"),
        { QStringLiteral("--session"), QStringLiteral("--print-reply"),
            QStringLiteral("--dest=org.freedesktop.secrets"),
            QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service.Lock"),
            QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login") });
    return invio.waitForFinished(30'000) && invio.exitStatus() == QProcess::NormalExit
        && invio.exitCode() == 0;
}
