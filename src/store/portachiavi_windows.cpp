#include "store/portachiavi.h"

#include "base/virgolette.h"
#include "store/memoria_riservata.h"

#include <QDir>
#include <QStringDecoder>

#include <windows.h>

#include <wincred.h>

#include <string>

namespace Store::Portachiavi {

namespace {

// One generic credential per database, named after the service and the database's full path
// ("Vildaro:C:\Programmi\Vildaro\Vildaro.dat"), so that two installations never share one.
std::wstring bersaglio(const QString& servizio, const QString& voce)
{
    return (servizio + u':' + QDir::toNativeSeparators(voce)).toStdWString();
}

QString testoErrore(DWORD codice)
{
    wchar_t* testo = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, codice, 0, reinterpret_cast<wchar_t*>(&testo), 0, nullptr);
    QString messaggio
        = n ? QString::fromWCharArray(testo, static_cast<qsizetype>(n)).trimmed() : QString();
    ::LocalFree(testo);
    if (messaggio.isEmpty())
        messaggio = QStringLiteral("errore %1").arg(codice);
    return QStringLiteral("Gestione credenziali di Windows: %1").arg(messaggio);
}

Risposta fallita(DWORD codice)
{
    Risposta r;
    switch (codice) {
    case ERROR_NOT_FOUND:
        r.esito = Esito::NonTrovata;
        break;
    // The logon session has no credential set (a service account, some remote sessions).
    case ERROR_NO_SUCH_LOGON_SESSION:
        r.esito = Esito::Assente;
        break;
    case ERROR_ACCESS_DENIED:
        r.esito = Esito::Negato;
        break;
    default:
        r.esito = Esito::Altro;
        break;
    }
    r.messaggio = testoErrore(codice);
    return r;
}

} // namespace

Risposta leggi(const QString& servizio, const QString& voce, bool conDati)
{
    const std::wstring nome = bersaglio(servizio, voce);
    PCREDENTIALW credenziale = nullptr;
    if (!::CredReadW(nome.c_str(), CRED_TYPE_GENERIC, 0, &credenziale))
        return fallita(::GetLastError());
    Risposta r;
    r.esito = Esito::Fatto;
    if (conDati && credenziale->CredentialBlobSize > 0) {
        ByteRiservati byte(QByteArray(reinterpret_cast<const char*>(credenziale->CredentialBlob),
            static_cast<qsizetype>(credenziale->CredentialBlobSize)));
        QStringDecoder utf8(QStringDecoder::Utf8);
        r.dati = utf8(byte.dati());
        if (utf8.hasError()) {
            r.nonTesto = true;
            r.dati.fill(QChar(0));
            r.dati.clear();
        }
    }
    ::SecureZeroMemory(credenziale->CredentialBlob, credenziale->CredentialBlobSize);
    ::CredFree(credenziale);
    return r;
}

Risposta scrivi(const QString& servizio, const QString& voce, const QString& password)
{
    std::wstring nome = bersaglio(servizio, voce);
    std::wstring utente = servizio.toStdWString();
    ByteRiservati byte(password.toUtf8());
    if (byte.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE) {
        Risposta r;
        r.messaggio = QStringLiteral("Gestione credenziali di Windows: la password è troppo lunga");
        return r;
    }
    CREDENTIALW credenziale {};
    credenziale.Type = CRED_TYPE_GENERIC;
    credenziale.TargetName = nome.data();
    credenziale.UserName = utente.data();
    credenziale.CredentialBlobSize = static_cast<DWORD>(byte.size());
    credenziale.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(byte.constData()));
    // Kept for this user on this computer only, never carried to other computers.
    credenziale.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!::CredWriteW(&credenziale, 0))
        return fallita(::GetLastError());
    Risposta r;
    r.esito = Esito::Fatto;
    return r;
}

Risposta togli(const QString& servizio, const QString& voce)
{
    const std::wstring nome = bersaglio(servizio, voce);
    if (!::CredDeleteW(nome.c_str(), CRED_TYPE_GENERIC, 0))
        return fallita(::GetLastError());
    Risposta r;
    r.esito = Esito::Fatto;
    return r;
}

bool puoNascondereVoci()
{
    return false;
}

bool richiedeApplicazione()
{
    return false;
}

QString nome()
{
    return QStringLiteral("Gestione credenziali di Windows");
}

QString delNome()
{
    return QStringLiteral("di Gestione credenziali di Windows");
}

QString nelNome()
{
    return QStringLiteral("in Gestione credenziali di Windows");
}

// As the control panel lists it under "Credenziali generiche".
QString descriviVoce(const QString& servizio, const QString& voce)
{
    return QStringLiteral("credenziale generica %1")
        .arg(Base::virgolette(QString::fromStdWString(bersaglio(servizio, voce))));
}

} // namespace Store::Portachiavi
