#include "store/impostazione_password.h"

#include "base/sistema_qt.h"
#include "base/virgolette.h"
#include "store/errori.h"
#include "store/memoria_riservata.h"
#include "store/portachiavi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <sqlcipher/sqlite3.h>

namespace Store {

namespace {

// A password is a line of text; anything bigger is not a key file.
constexpr qint64 dimensioneMassimaFileChiave = 4096;

[[noreturn]] void rifiutaLettura(const QString& percorsoDb, const QString& motivo)
{
    throw ErroreDiArchivio(QStringLiteral("Impossibile leggere la password del database %1: %2.")
                               .arg(Base::virgolette(percorsoDb), motivo));
}

[[noreturn]] void rifiutaSalvataggio(const QString& percorsoDb, const QString& motivo)
{
    throw ErroreDiArchivio(QStringLiteral("Impossibile salvare la password del database %1: %2.")
                               .arg(Base::virgolette(percorsoDb), motivo));
}

// ---- the secret store ------------------------------------------------------

using Portachiavi::Esito;

QString servizio()
{
    return QString::fromLatin1(servizioPortachiavi);
}

void richiediApplicazione(const QString& percorsoDb, bool lettura)
{
    if (!Portachiavi::richiedeApplicazione() || QCoreApplication::instance())
        return;
    const QString motivo = (Portachiavi::nome()
        + QStringLiteral(" richiede "
                         "un'applicazione Qt avviata"));
    lettura ? rifiutaLettura(percorsoDb, motivo) : rifiutaSalvataggio(percorsoDb, motivo);
}

QString tempoScaduto()
{
    return (Portachiavi::nome()
        + QStringLiteral(" non ha risposto entro %1 secondi "
                         "(forse attende di essere sbloccato)"))
        .arg(Portachiavi::attesaMs / 1000);
}

// ---- the key file ------------------------------------------------------------

QString leggiFileChiave(const QString& percorsoDb, const QString& percorso)
{
    const auto rifiuta = [&](const QString& motivo) {
        rifiutaLettura(
            percorsoDb, QStringLiteral("il file %1 %2").arg(Base::virgolette(percorso), motivo));
    };

    // Os::File::Modo::Leggi never waits: a FIFO in its place must not hang the program.
    Os::File f(Base::percorsoOs(percorso), Os::File::Modo::Leggi);
    if (!f.aperto())
        rifiuta(QStringLiteral("non si può leggere (%1)").arg(Base::erroreDiSistema()));
    // The checks look at the file that was opened, not at a name that may
    // have changed in between.
    const Os::Voce st = f.stato();
    if (st.tipo == Os::Tipo::Assente)
        rifiuta(QStringLiteral("non si può leggere (%1)").arg(Base::erroreDiSistema()));
    if (st.tipo != Os::Tipo::File)
        rifiuta(QStringLiteral("non è un file normale"));
    // Whoever owns the file chose the password in it.
    if (!st.mia)
        rifiuta(QStringLiteral("appartiene a un altro utente (uid %1): deve appartenere a chi "
                               "usa il programma")
                    .arg(QString::fromStdString(st.proprietario)));
    if ((st.permessi & 077) != 0)
        rifiuta(QStringLiteral("è accessibile anche ad altri utenti (permessi %1): deve "
                               "poterlo leggere solo il proprietario, «chmod 600 %2»")
                    .arg(QString::number(st.permessi, 8).rightJustified(4, u'0'), percorso));
    if (st.dimensione > dimensioneMassimaFileChiave)
        rifiuta(QStringLiteral("è troppo grande per contenere una password"));

    ByteRiservati letto;
    QByteArray& contenuto = letto.dati();
    contenuto.reserve(dimensioneMassimaFileChiave + 512);
    ByteRiservati pezzo(QByteArray(512, '\0'));
    for (;;) {
        const std::int64_t letti = f.leggi(pezzo.dati().data(), 512);
        if (letti < 0)
            rifiuta(QStringLiteral("non si può leggere (%1)").arg(Base::erroreDiSistema()));
        if (letti == 0)
            break;
        contenuto.append(pezzo.constData(), letti);
        if (contenuto.size() > dimensioneMassimaFileChiave)
            rifiuta(QStringLiteral("è troppo grande per contenere una password"));
    }

    // Editors like to end a file with a newline; a password never ends
    // with one.
    if (contenuto.endsWith('\n'))
        contenuto.chop(1);
    if (contenuto.isEmpty())
        rifiuta(QStringLiteral("è vuoto"));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString password = utf8(contenuto);
    if (utf8.hasError())
        rifiuta(QStringLiteral("non è testo UTF-8"));
    return password;
}

void scriviFileChiave(const QString& percorsoDb, const QString& percorso, const QString& password)
{
    const auto rifiuta = [&](const QString& motivo) {
        rifiutaSalvataggio(
            percorsoDb, QStringLiteral("il file %1 %2").arg(Base::virgolette(percorso), motivo));
    };
    const QDir cartella = QFileInfo(percorso).absoluteDir();
    if (!cartella.exists())
        rifiuta(QStringLiteral("non si può scrivere: la cartella non esiste"));

    // Written under a temporary name and renamed over the old one, so the
    // setting is either the old password or the new, never half of one. The
    // file is its owner's alone before anything is written.
    const ByteRiservati contenuto(password.toUtf8());
    const Os::EsitoScrittura esito = Os::scriviAtomicamente(Base::percorsoOs(percorso),
        contenuto.constData(), static_cast<std::size_t>(contenuto.size()), 0600);
    if (esito)
        return;
    const QString motivo = QString::fromLocal8Bit(esito.motivo);
    if (esito.fallito == Os::EsitoScrittura::Passo::Sostituisci)
        rifiuta(QStringLiteral("non si può mettere al suo posto (%1)").arg(motivo));
    rifiuta(QStringLiteral("non si può scrivere (%1)").arg(motivo));
}

void verificaPassword(const QString& percorsoDb, const QString& password)
{
    if (password.isEmpty())
        rifiutaSalvataggio(percorsoDb, QStringLiteral("la password è vuota"));
    // The key file holds one line; set-password reads one line.
    if (password.contains(u'\n') || password.contains(u'\r') || password.contains(QChar(0)))
        rifiutaSalvataggio(
            percorsoDb, QStringLiteral("la password non può contenere a capo o NUL"));
}

// What to do when no setting opens the database: the file came from elsewhere (a copy taken to
// a new computer, a backup) or its setting is gone; its recovery key brings it back.
QString senzaImpostazione(const QString& percorsoDb, const QString& dettagli)
{
    return QStringLiteral("questo database è stato creato altrove oppure la sua impostazione "
                          "della password non c'è più: eseguire «VildaroDb set-password %1» e "
                          "digitare la sua chiave di recupero (%2)")
        .arg(cartellaPerIlComando(percorsoDb), dettagli);
}

} // namespace

QByteArray saleDelFile(const QString& percorso)
{
    // Only a regular file: opening a FIFO would wait for a writer. Through the engine, whose
    // own descriptors of a file keep this process's locks on it when one of them closes.
    const Os::Voce st = Os::voceSeguita(Base::percorsoOs(percorso));
    if (st.tipo != Os::Tipo::File || st.dimensione < 512)
        return {};
    sqlite3* db = nullptr;
    QByteArray sale;
    if (sqlite3_open_v2(Base::percorsoPerIlMotore(percorso).constData(), &db,
            SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
        == SQLITE_OK) {
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file
            && file->pMethods) {
            QByteArray letti(16, '\0');
            if (file->pMethods->xRead(file, letti.data(), int(letti.size()), 0) == SQLITE_OK)
                sale = letti;
        }
    }
    sqlite3_close_v2(db);
    static constexpr char inChiaro[] = "SQLite format 3";
    if (sale == QByteArrayView(inChiaro, sizeof inChiaro))
        return {};
    return sale;
}

QString voceDelSale(const QByteArray& sale)
{
    return QStringLiteral("sale:") + QString::fromLatin1(sale.toHex());
}

QString cartellaPerIlComando(const QString& percorsoDb)
{
    const QString cartella = QDir::toNativeSeparators(QFileInfo(percorsoDb).absolutePath());
#ifdef Q_OS_WIN
    // No Windows name holds a double quote.
    return u'"' + cartella + u'"';
#else
    QString dentro = cartella;
    dentro.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + dentro + u'\'';
#endif
}

QString percorsoFileChiave(const QString& percorsoDb)
{
    return QFileInfo(percorsoDb).absoluteDir().filePath(QString::fromLatin1(nomeFileChiave));
}

QString vocePortachiavi(const QString& percorsoDb)
{
    const QFileInfo db(percorsoDb);
    QString cartella = QFileInfo(db.absolutePath()).canonicalFilePath();
    if (cartella.isEmpty())
        cartella = QDir::cleanPath(db.absolutePath());
    return QDir(cartella).filePath(db.fileName());
}

QString leggiPassword(const QString& percorsoDb, DovePassword* da)
{
    const QString fileChiave = percorsoFileChiave(percorsoDb);
    // A key file the installation put there wins over the secret store, even
    // a dangling link or one we may not read.
    if (Base::esisteVoce(fileChiave)) {
        QString password = leggiFileChiave(percorsoDb, fileChiave);
        if (da)
            *da = DovePassword::FileChiave;
        return password;
    }

    richiediApplicazione(percorsoDb, true);
    const QByteArray sale = saleDelFile(percorsoDb);
    const QString voceSale = sale.isEmpty() ? QString() : voceDelSale(sale);
    QString voce = vocePortachiavi(percorsoDb);
    Portachiavi::Risposta r;
    if (!voceSale.isEmpty()) {
        r = Portachiavi::leggi(servizio(), voceSale, true);
        if (r.esito == Esito::NonTrovata) {
            // An entry of an earlier version, under the path: copied under the identity, so
            // that the database opens once its folder is moved or renamed. The old entry stays
            // for whatever still looks for it; a copy that fails is tried again next time.
            Portachiavi::Risposta perPercorso = Portachiavi::leggi(servizio(), voce, true);
            if (perPercorso.esito == Esito::Fatto && !perPercorso.nonTesto
                && !perPercorso.dati.isEmpty())
                Portachiavi::scrivi(servizio(), voceSale, perPercorso.dati);
            if (perPercorso.esito != Esito::NonTrovata)
                r = std::move(perPercorso);
        } else {
            voce = voceSale;
        }
    } else {
        r = Portachiavi::leggi(servizio(), voce, true);
    }

    const QString senzaFile = QStringLiteral("accanto al database non c'è il file %1 e ")
                                  .arg(Base::virgolette(fileChiave));
    switch (r.esito) {
    case Esito::TempoScaduto:
        rifiutaLettura(percorsoDb, senzaFile + tempoScaduto());
    case Esito::Fatto:
        if (r.nonTesto)
            rifiutaLettura(percorsoDb,
                (QStringLiteral("la voce %1 ") + Portachiavi::delNome()
                    + QStringLiteral(" non è testo UTF-8"))
                    .arg(Base::virgolette(voce)));
        if (r.dati.isEmpty())
            rifiutaLettura(percorsoDb,
                (QStringLiteral("la voce %1 ") + Portachiavi::delNome()
                    + QStringLiteral(" è vuota"))
                    .arg(Base::virgolette(voce)));
        if (da)
            *da = DovePassword::Portachiavi;
        return r.dati;
    case Esito::NonTrovata:
        // A locked keyring answers the same way: this is never a reason to
        // make a new password.
        rifiutaLettura(percorsoDb,
            senzaImpostazione(percorsoDb,
                senzaFile
                    + (Portachiavi::nome()
                        + QStringLiteral(" non ha la voce %1 del "
                                         "servizio %2; se il portachiavi è bloccato, basta "
                                         "sbloccarlo"))
                          .arg(Base::virgolette(voceSale.isEmpty() ? voce : voceSale),
                              Base::virgolette(servizio()))));
    case Esito::Negato:
        rifiutaLettura(percorsoDb,
            senzaFile
                + (Portachiavi::nome()
                    + QStringLiteral(" è bloccato o ha negato "
                                     "l'accesso (%1)"))
                      .arg(r.messaggio));
    case Esito::Assente:
        rifiutaLettura(percorsoDb,
            senzaImpostazione(percorsoDb,
                senzaFile
                    + (Portachiavi::nome() + QStringLiteral(" non risponde: %1"))
                          .arg(r.messaggio)));
    case Esito::Altro:
        break;
    }
    rifiutaLettura(percorsoDb,
        senzaFile + (Portachiavi::nome() + QStringLiteral(" non risponde (%1)")).arg(r.messaggio));
}

PasswordSalvata salvaPassword(
    const QString& percorsoDb, const QString& password, const QString& fileDelDatabase)
{
    verificaPassword(percorsoDb, password);
    const QString fileChiave = percorsoFileChiave(percorsoDb);
    if (Base::esisteVoce(fileChiave)) {
        scriviFileChiave(percorsoDb, fileChiave, password);
        return { DovePassword::FileChiave, QString(),
            QStringLiteral("il file %1 c'era già e ha la precedenza sul portachiavi")
                .arg(Base::virgolette(fileChiave)) };
    }

    richiediApplicazione(percorsoDb, false);
    const QByteArray sale = saleDelFile(fileDelDatabase.isEmpty() ? percorsoDb : fileDelDatabase);
    const QString voce = sale.isEmpty() ? vocePortachiavi(percorsoDb) : voceDelSale(sale);
    const Portachiavi::Risposta r = Portachiavi::scrivi(servizio(), voce, password);

    // Only a secret store that is not there sends the password to a file; one
    // that is there but locked, refusing or slow is reported, so that nobody
    // ends up with a plain file they did not choose.
    switch (r.esito) {
    case Esito::TempoScaduto:
        rifiutaSalvataggio(percorsoDb, tempoScaduto());
    case Esito::Fatto:
        return { DovePassword::Portachiavi, voce, QString() };
    case Esito::Assente:
        scriviFileChiave(percorsoDb, fileChiave, password);
        return { DovePassword::FileChiave, QString(),
            (Portachiavi::nome() + QStringLiteral(" non risponde (%1)")).arg(r.messaggio) };
    case Esito::Negato:
        rifiutaSalvataggio(percorsoDb,
            (Portachiavi::nome()
                + QStringLiteral(" è bloccato o ha negato "
                                 "l'accesso (%1): sbloccarlo e riprovare"))
                .arg(r.messaggio));
    case Esito::NonTrovata:
    case Esito::Altro:
        break;
    }
    rifiutaSalvataggio(percorsoDb,
        (Portachiavi::nome() + QStringLiteral(" ha rifiutato la voce (%1)")).arg(r.messaggio));
}

ImpostazioniEsistenti cercaImpostazioni(const QString& percorsoDb)
{
    ImpostazioniEsistenti trovate;
    trovate.fileChiave = Base::esisteVoce(percorsoFileChiave(percorsoDb));
    richiediApplicazione(percorsoDb, true);
    const Portachiavi::Risposta r
        = Portachiavi::leggi(servizio(), vocePortachiavi(percorsoDb), false);
    switch (r.esito) {
    case Esito::TempoScaduto:
        rifiutaLettura(percorsoDb, tempoScaduto());
    case Esito::Fatto:
        trovate.portachiavi = true;
        break;
    case Esito::NonTrovata:
        // A locked keyring answers "not found" for what it holds: whether the entry is there is
        // not known, and a new password must not take its place.
        if (Portachiavi::puoNascondereVoci())
            rifiutaLettura(percorsoDb,
                QStringLiteral(
                    "il portachiavi del desktop è bloccato, e non si può sapere se ha "
                    "già la voce %1. Sbloccarlo (per esempio con l'applicazione "
                    "«Password e chiavi») e ripetere il comando; oppure, per tenere "
                    "la password nel file %2, ripetere il comando senza il "
                    "portachiavi: «env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR VildaroDb …»")
                    .arg(Base::virgolette(vocePortachiavi(percorsoDb)),
                        Base::virgolette(percorsoFileChiave(percorsoDb))));
        break;
    case Esito::Assente:
        break;
    case Esito::Negato:
    case Esito::Altro:
        rifiutaLettura(percorsoDb,
            (Portachiavi::nome()
                + QStringLiteral(" è bloccato o ha negato l'accesso (%1): "
                                 "sbloccarlo e ripetere il comando, oppure ripeterlo senza il "
                                 "portachiavi («env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR "
                                 "VildaroDb …») perché "
                                 "la password vada nel file %2"))
                .arg(r.messaggio, Base::virgolette(percorsoFileChiave(percorsoDb))));
    }
    return trovate;
}

void togliPassword(const QString& percorsoDb)
{
    const QString fileChiave = percorsoFileChiave(percorsoDb);
    const auto rifiuta = [&](const QString& motivo) {
        throw ErroreDiArchivio(
            QStringLiteral("Impossibile togliere la password del database %1: %2.")
                .arg(Base::virgolette(percorsoDb), motivo));
    };
    if (Base::esisteVoce(fileChiave)) {
        if (!Os::togli(Base::percorsoOs(fileChiave)))
            rifiuta(QStringLiteral("il file %1 non si può togliere (%2)")
                        .arg(Base::virgolette(fileChiave), Base::erroreDiSistema()));
        return;
    }
    richiediApplicazione(percorsoDb, false);
    // Both entries a read may find: the one named by the file's identity, and the path's.
    QStringList voci;
    if (const QByteArray sale = saleDelFile(percorsoDb); !sale.isEmpty())
        voci.append(voceDelSale(sale));
    voci.append(vocePortachiavi(percorsoDb));
    for (const QString& voce : voci) {
        const Portachiavi::Risposta r = Portachiavi::togli(servizio(), voce);
        if (r.esito == Esito::TempoScaduto)
            rifiuta(tempoScaduto());
        if (r.esito != Esito::Fatto && r.esito != Esito::NonTrovata)
            rifiuta((Portachiavi::nome() + QStringLiteral(" ha rifiutato (%1)")).arg(r.messaggio));
    }
}

namespace {

// One entry removed; one that is not there, or a store that is not there, is no failure.
void togliVoce(const QString& voce)
{
    const Portachiavi::Risposta r = Portachiavi::togli(servizio(), voce);
    if (r.esito == Esito::Fatto || r.esito == Esito::NonTrovata || r.esito == Esito::Assente)
        return;
    throw ErroreDiArchivio((QStringLiteral("Impossibile togliere la voce %1 ")
        + Portachiavi::delNome() + QStringLiteral(": %2."))
                               .arg(Base::virgolette(voce),
                                   r.esito == Esito::TempoScaduto ? tempoScaduto() : r.messaggio));
}

} // namespace

void togliVoceDelPercorso(const QString& percorsoDb)
{
    togliVoce(vocePortachiavi(percorsoDb));
}

void togliVoceDelSale(const QByteArray& sale)
{
    togliVoce(voceDelSale(sale));
}

QString generaPassword()
{
    static const QString lettere
        = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    static const QString cifre = QStringLiteral("0123456789");
    // No quotes, backslash or backquote: the password may be pasted into a
    // shell or a config file when an installation is handed over.
    static const QString punteggiatura = QStringLiteral("!#$%&()*+,-./:;<=>?@[]^_{|}~");
    static const QString accentate = QStringLiteral("àèéìòóùÀÈÉÌÒÙ");
    static const QString tutte = lettere + cifre + punteggiatura + accentate;
    constexpr int lunghezza = 24;

    QRandomGenerator* fonte = QRandomGenerator::system();
    const auto scegli = [fonte](const QString& da) {
        return da.at(static_cast<qsizetype>(fonte->bounded(static_cast<quint32>(da.size()))));
    };

    QString password;
    password.reserve(lunghezza);
    for (const QString* tipo : { &lettere, &cifre, &punteggiatura, &accentate })
        password.append(scegli(*tipo));
    while (password.size() < lunghezza)
        password.append(scegli(tutte));
    // The four fixed kinds must not always stand in the first four places.
    for (qsizetype i = password.size() - 1; i > 0; --i) {
        const auto j = static_cast<qsizetype>(fonte->bounded(static_cast<quint32>(i + 1)));
        std::swap(password[i], password[j]);
    }
    return password;
}

} // namespace Store
