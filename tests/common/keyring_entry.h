#pragma once

// The secret store as the tests see it. Built without VILDARO_TEST_KEYRING a
// test runs with no D-Bus session, where the secret store cannot answer; with
// it, inside a private session with an unlocked gnome-keyring.

#include "store/password_setting.h"

#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qt6keychain/keychain.h>

#ifdef VILDARO_TEST_KEYRING
constexpr bool conPortachiavi = true;
#else
constexpr bool conPortachiavi = false;
#endif

// A folder of its own under `radice` for the running case and data row: the
// secret store names its entries by the database's path, so entries of two
// cases never meet.
inline QString cartellaDelCaso(const QTemporaryDir& radice)
{
    return radice.filePath(QString::fromLatin1(QTest::currentTestFunction())
        + QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'_'));
}

// Reads an entry the way any other Secret Service client does, without going
// through the store's own code, so tests see what was really stored and under
// which name.
struct VoceDiretta {
    QKeychain::Error errore = QKeychain::OtherError;
    QString testo;
};

inline VoceDiretta leggiVoce(const QString& chiave)
{
    QKeychain::ReadPasswordJob job(QString::fromLatin1(Store::servizioPortachiavi));
    job.setAutoDelete(false);
    job.setKey(chiave);
    QEventLoop ciclo;
    QObject::connect(&job, &QKeychain::Job::finished, &ciclo, &QEventLoop::quit);
    QTimer::singleShot(30'000, &ciclo, &QEventLoop::quit);
    job.start();
    ciclo.exec();
    return { job.error(), job.textData() };
}

// Locks the session's login keyring, as when a desktop logon did not unlock it.
// The same daemon stays, so this process's Secret Service session stays valid.
// Nothing unlocks it again without a prompt: the case that does this runs last.
inline bool bloccaPortachiavi()
{
    QProcess invio;
    invio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    invio.start(QStringLiteral("dbus-send"),
        { QStringLiteral("--session"), QStringLiteral("--print-reply"),
            QStringLiteral("--dest=org.freedesktop.secrets"),
            QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service.Lock"),
            QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login") });
    return invio.waitForFinished(30'000) && invio.exitStatus() == QProcess::NormalExit
        && invio.exitCode() == 0;
}
