/*
 * The two commands behind the tool's calendar export and import, each turning its outcome into a
 * Resoconto. Export checks the target's name, opens the database, builds the whole calendar in
 * memory, closes the database and only then touches the file. Import goes the other way: the file
 * is checked and read in full before the database is opened. The helpers signal refusals by
 * throwing; the two commands catch the archive and calendar errors they expect and turn them into
 * a message with status 1.
 */
#include "calendario/comandi_calendario.h"

#include "base/sistema_qt.h"
#include "base/virgolette.h"
#include "calendario/calendario.h"
#include "store/database.h"
#include "store/impostazione_password.h"
#include "store/schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Calendario {

namespace {

using Base::virgolette;

// The existence check comes first, so that a wrong folder ends in a message naming the path,
// before the password is looked up or an opening is tried.
Store::Database apri(const QString& percorsoDb)
{
    if (!Base::esisteVoce(percorsoDb))
        throw Store::ErroreDiArchivio(
            QStringLiteral("Il database %1 non esiste.").arg(Base::virgolette(percorsoDb)));
    return Store::OpenDatabase(
        percorsoDb, false, false, Store::stringaDiConnessione(Store::leggiPassword(percorsoDb)));
}

// What tells this database apart in the events' UIDs, the same at every export: the salt at the
// head of the encrypted file, which it keeps for its whole life and which holds nothing secret.
QString identitàDi(const QString& percorsoDb)
{
    QFile f(percorsoDb);
    QByteArray sale;
    if (f.open(QIODevice::ReadOnly))
        sale = f.read(16);
    // Fewer than 16 bytes means the file did not open or is shorter than that; the keychain
    // entry's name, derived from the same path, then stands in for the salt.
    if (sale.size() < 16)
        sale = Store::vocePortachiavi(percorsoDb).toUtf8();
    // The hash has 64 hexadecimal digits, of which the first 16 are kept. Changing the input or
    // the length would change the UIDs, and events exported earlier would no longer carry the same
    // ones.
    return QString::fromLatin1(
        QCryptographicHash::hash(sale, QCryptographicHash::Sha256).toHex().left(16));
}

// The database, its engine's companions and its key file are never an export's target.
bool fileDelDatabase(const QString& file, const QString& percorsoDb)
{
    const QFileInfo bersaglio(file);
    const QFileInfo db(percorsoDb);
    // Both folders are compared in canonical form, so a relative path or a linked folder that
    // leads to the database's folder still counts as that folder. A folder that does not exist
    // gives an empty path and matches nothing.
    const QString cartella = bersaglio.absoluteDir().canonicalPath();
    if (cartella.isEmpty() || cartella != db.absoluteDir().canonicalPath())
        return false;
    const QString nome = bersaglio.fileName();
    // The prefix covers whatever is named after the database: for one called a.db, both
    // a.db-journal and a.db.ics are refused.
    return nome.startsWith(db.fileName()) || nome == QString::fromLatin1(Store::nomeFileChiave);
}

void scriviFile(const QString& file, const QByteArray& dati, bool sovrascrivi)
{
    // It throws on every call, so the checks below need no return: code after one of them runs
    // only when that check has passed.
    const auto rifiuta = [&](const QString& motivo) {
        throw Store::ErroreDiArchivio(QStringLiteral("Impossibile scrivere il file %1: %2.")
                                          .arg(Base::virgolette(file), motivo));
    };
    // The appointments would go wherever a link leads, and a file there would be lost: neither
    // without being told.
    const Os::Voce esistente = Os::voce(Base::percorsoOs(file));
    if (esistente.tipo == Os::Tipo::Collegamento)
        rifiuta(QStringLiteral("è un collegamento simbolico, e l'esportazione non viene scritta "
                               "attraverso un collegamento: scegliere un altro nome"));
    if (esistente.tipo != Os::Tipo::Assente && esistente.tipo != Os::Tipo::File)
        rifiuta(QStringLiteral("non è un file"));
    if (esistente.tipo == Os::Tipo::File && !sovrascrivi)
        rifiuta(QStringLiteral("esiste già e non viene sostituito: scegliere un altro nome, "
                               "oppure ripetere il comando con --sovrascrivi per sostituirlo"));
    // Noted before the write, because after the commit a file exists in either case and a new one
    // could not be told from a replaced one.
    const bool nuovo = esistente.tipo == Os::Tipo::Assente;
    // QSaveFile writes to a temporary file and puts it in place at commit, so a write that fails
    // partway leaves an existing export as it was.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(dati) != dati.size() || !f.commit()) {
        // QSaveFile names no cause for a disk with no room ("Unknown error").
        const QString cartella = QFileInfo(file).absolutePath();
        const std::int64_t libero = Os::spazioLibero(Base::percorsoOs(cartella));
        // A negative figure is not read as a full disk. The 64 KiB margin allows for space used
        // beyond the data itself: for an export of 1,000,000 bytes, anything under 1,065,536 free
        // is reported as full.
        if (libero >= 0 && libero < dati.size() + 65536)
            rifiuta(QStringLiteral("il disco della cartella %1 è pieno: liberare spazio e "
                                   "riprovare")
                        .arg(Base::virgolette(cartella)));
        rifiuta(f.errorString());
    }
    // The appointments leave the encrypted file here: only their owner reads the copy.
    if (nuovo)
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

Resoconto esportaCartella(const QString& cartella, const QString& file, bool sovrascrivi)
{
    Resoconto r;
    const QString percorsoDb = Store::percorsoDatabase(cartella);
    try {
        // Tested before anything is opened, and whatever `sovrascrivi` says: permission to replace
        // a file does not extend to the database's own.
        if (!file.isEmpty() && fileDelDatabase(file, percorsoDb)) {
            r.errori.append(QStringLiteral("%1 è un file del database: l'esportazione va in un "
                                           "altro file.")
                                .arg(Base::virgolette(file)));
            r.stato = 1;
            return r;
        }
        Store::Database db = apri(percorsoDb);
        Esportazione e = esporta(db, identitàDi(percorsoDb));
        db.Close();
        // The notes go to the error output while the status stays 0, so a non-empty `errori` does
        // not by itself mean failure. If the write then fails, its message follows the notes.
        r.errori = e.note;
        if (file.isEmpty()) {
            // No line is added to `uscita` here, so the calendar is the only content meant for
            // output.
            r.calendario = e.ics;
        } else {
            scriviFile(file, e.ics, sovrascrivi);
            r.uscita.append(QStringLiteral("%1 eventi esportati in %2.")
                                .arg(e.eventi)
                                .arg(Base::virgolette(file)));
        }
    } catch (const Store::ErroreDiArchivio& e) {
        r.errori.append(e.messaggio());
        r.stato = 1;
    }
    return r;
}

Resoconto importaCartella(
    const QString& cartella, const QString& file, bool prova, const QDate& oggi, bool anchePassati)
{
    Resoconto r;
    // Fills the shared Resoconto and returns a copy, so a caller must write `return rifiuta(...)`;
    // calling it alone would let the import go on.
    const auto rifiuta = [&](const QString& motivo) {
        r.errori.append(QStringLiteral("%1: %2 Nulla è stato importato: il database non è "
                                       "stato cambiato.")
                            .arg(Base::virgolette(file), motivo));
        r.stato = 1;
        return r;
    };
    const QFileInfo info(file);
    if (!info.isFile())
        return rifiuta(QStringLiteral("il file non c'è o non è un file."));
    const auto megabyte
        = [](qint64 byte) { return QString::number(double(byte) / (1024 * 1024), 'f', 1); };
    if (info.size() > dimensioneMassima)
        return rifiuta(QStringLiteral("il file è di %1 MB, più dei %2 MB che un calendario da "
                                      "importare può avere.")
                           .arg(megabyte(info.size()), megabyte(dimensioneMassima)));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return rifiuta(QStringLiteral("il file non si legge (%1).").arg(f.errorString()));
    // One byte more than the limit is asked for, because the file may have grown since its size
    // was taken. With the limit at 20,971,520 bytes, a result of 20,971,521 shows there is too
    // much, while a file of exactly the limit passes.
    const QByteArray dati = f.read(dimensioneMassima + 1);
    if (dati.size() > dimensioneMassima)
        return rifiuta(QStringLiteral("il file è più grande dei %1 MB che un calendario da "
                                      "importare può avere.")
                           .arg(megabyte(dimensioneMassima)));
    try {
        Store::Database db = apri(Store::percorsoDatabase(cartella));
        const Importazione i = importa(db, dati, oggi, prova, anchePassati);
        db.Close();
        // Set last, once the import and the closing are done, so a refusal never carries a
        // summary.
        r.uscita = riepilogo(i, prova);
    } catch (const ErroreCalendario& e) {
        return rifiuta(e.messaggio());
    } catch (const Store::ErroreDiArchivio& e) {
        return rifiuta(e.messaggio());
    }
    return r;
}

} // namespace Calendario
