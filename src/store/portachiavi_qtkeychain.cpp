#include "store/portachiavi.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace Store::Portachiavi {

namespace {

Esito esito(QKeychain::Error errore)
{
    switch (errore) {
    case QKeychain::NoError:
        return Esito::Fatto;
    case QKeychain::EntryNotFound:
        return Esito::NonTrovata;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        return Esito::Assente;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return Esito::Negato;
    default:
        return Esito::Altro;
    }
}

// Runs one job to its end or to the time limit. A job that is still running at the limit is
// left to finish and delete itself: the keychain library still holds it in its callbacks.
Risposta esegui(QKeychain::Job* job, const QString& voce, bool leggiDati)
{
    std::unique_ptr<QKeychain::Job> proprieta(job);
    Risposta r;
    r.esito = Esito::TempoScaduto;
    job->setKey(voce);
    job->setAutoDelete(false);
    // Never the library's plain-text settings file in place of a secret store.
    job->setInsecureFallback(false);

    QEventLoop ciclo;
    QObject::connect(job, &QKeychain::Job::finished, &ciclo, [&](QKeychain::Job* fatto) {
        r.esito = esito(fatto->error());
        r.messaggio = fatto->errorString();
        if (leggiDati && r.esito == Esito::Fatto)
            r.dati = static_cast<QKeychain::ReadPasswordJob*>(fatto)->textData();
        ciclo.quit();
    });
    QTimer::singleShot(attesaMs, &ciclo, &QEventLoop::quit);
    job->start();
    ciclo.exec();

    if (r.esito == Esito::TempoScaduto) {
        job->setAutoDelete(true);
        proprieta.release();
    }
    return r;
}

} // namespace

Risposta leggi(const QString& servizio, const QString& voce, bool conDati)
{
    return esegui(new QKeychain::ReadPasswordJob(servizio), voce, conDati);
}

Risposta scrivi(const QString& servizio, const QString& voce, const QString& password)
{
    auto* job = new QKeychain::WritePasswordJob(servizio);
    job->setTextData(password);
    return esegui(job, voce, false);
}

Risposta togli(const QString& servizio, const QString& voce)
{
    return esegui(new QKeychain::DeletePasswordJob(servizio), voce, false);
}

bool richiedeApplicazione()
{
    return true;
}

} // namespace Store::Portachiavi
