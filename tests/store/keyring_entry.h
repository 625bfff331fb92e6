#pragma once

// Reads a secret store entry the way any other Secret Service client does,
// without going through the store's own code, so tests see what was really
// stored and under which name.

#include "store/password_setting.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <qt6keychain/keychain.h>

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
