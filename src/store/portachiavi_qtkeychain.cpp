#include "store/portachiavi.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "base/sistema_qt.h"
#include "base/virgolette.h"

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

// Without a bus that can be reached without starting one (Os::busDiSessione), the keychain
// library would have D-Bus start a bus of its own (dbus-launch), whose keyring daemon then stays
// behind, locked, after a long wait for nothing: every call answers this instead.
Risposta senzaBus()
{
    Risposta r;
    r.esito = Esito::Assente;
    r.messaggio = QStringLiteral("non c'è un bus di sessione D-Bus, e il programma non ne avvia "
                                 "uno");
    return r;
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
    if (!Os::busDiSessione())
        return senzaBus();
    return esegui(new QKeychain::ReadPasswordJob(servizio), voce, conDati);
}

Risposta scrivi(const QString& servizio, const QString& voce, const QString& password)
{
    if (!Os::busDiSessione())
        return senzaBus();
    auto* job = new QKeychain::WritePasswordJob(servizio);
    job->setTextData(password);
    return esegui(job, voce, false);
}

Risposta togli(const QString& servizio, const QString& voce)
{
    if (!Os::busDiSessione())
        return senzaBus();
    return esegui(new QKeychain::DeletePasswordJob(servizio), voce, false);
}

bool puoNascondereVoci()
{
    if (!Os::busDiSessione())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return true;
    const QString nome = QStringLiteral("org.freedesktop.secrets");
    // Plain messages, not interfaces: an interface is introspected first, and its description
    // kept for the life of the connection.
    // The keychain library keeps its entries in the default collection.
    QDBusMessage domanda
        = QDBusMessage::createMethodCall(nome, QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    domanda << QStringLiteral("default");
    const QDBusReply<QDBusObjectPath> predefinita = bus.call(domanda, QDBus::Block, attesaMs);
    if (!predefinita.isValid())
        // No Secret Service on the bus (another keychain backend answers, or none): nothing it
        // could hide.
        return predefinita.error().type() != QDBusError::ServiceUnknown;
    if (predefinita.value().path() == QStringLiteral("/"))
        return false;
    domanda = QDBusMessage::createMethodCall(nome, predefinita.value().path(),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    domanda << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusReply<QDBusVariant> bloccata = bus.call(domanda, QDBus::Block, attesaMs);
    return !bloccata.isValid() || bloccata.value().variant().toBool();
}

bool richiedeApplicazione()
{
    return true;
}

QString nome()
{
    return QStringLiteral("il portachiavi del desktop");
}

QString delNome()
{
    return QStringLiteral("del portachiavi del desktop");
}

QString nelNome()
{
    return QStringLiteral("nel portachiavi del desktop");
}

QString descriviVoce(const QString& servizio, const QString& voce)
{
    return QStringLiteral("servizio %1, voce %2")
        .arg(Base::virgolette(servizio), Base::virgolette(voce));
}

} // namespace Store::Portachiavi
