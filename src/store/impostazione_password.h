#pragma once

#include <QString>

namespace Store {

// The database password is a setting of the installation. It lives in the
// desktop's secret store (service "Vildaro", one entry per database, named by
// the database's own identity: the salt its first 16 bytes hold, which no other
// database shares and which stays when the folder is moved or renamed) or,
// where no secret store answers, in a key file beside the database that only
// its owner may read. Entries of earlier versions are named by the file's full
// path; they are still read, and copied under the identity the first time.
//
// Reading: a key file beside the database wins, since the installation chose
// it; otherwise the secret store's entry for the identity, then the one for the
// path. Saving: an existing key file is rewritten; otherwise the secret store
// when it answers (under the identity when the file has one, else under the
// path), the key file when none does.
//
// Secret store jobs run in a local event loop, so a QCoreApplication must
// exist, and are given a bounded time, so a prompt waiting to unlock the
// keyring never hangs the caller. No message ever holds the password.

inline constexpr char servizioPortachiavi[] = "Vildaro";
inline constexpr char nomeFileChiave[] = "Vildaro.key";

enum class DovePassword { Portachiavi, FileChiave };

// "Vildaro.key" in the database's folder.
QString percorsoFileChiave(const QString& percorsoDb);

// The secret store entry's key: the database's full path, its folder resolved
// the way the program finds its own folder, so the tool and the program agree.
QString vocePortachiavi(const QString& percorsoDb);

// The salt at the head of the encrypted file at `percorso`: its identity. Empty when the file
// cannot be read, is shorter than one page's salt or starts as a plain SQLite file. Read
// before this process opens the file: on POSIX, closing another descriptor of a file drops
// every lock the process holds on it.
QByteArray saleDelFile(const QString& percorso);

// The secret store entry's key for a database whose identity is `sale`.
QString voceDelSale(const QByteArray& sale);

// The folder of `percorsoDb` written so that it can be pasted into a command line as one word:
// between single quotes here, double quotes on Windows.
QString cartellaPerIlComando(const QString& percorsoDb);

// The password for `percorsoDb`. Raises ErroreDiArchivio naming the file when there is no
// setting, when the key file may be read by group or others, cannot be read or
// is empty, or when the secret store fails or does not answer in time. "Not
// found" in the secret store is only ever reported, never acted upon: a locked
// keyring reads the same way. `da`, when given, receives where it came from.
QString leggiPassword(const QString& percorsoDb, DovePassword* da = nullptr);

struct PasswordSalvata {
    DovePassword dove;
    // With Portachiavi: the entry's key.
    QString voce;
    // With FileChiave: why not the secret store (the key file was already
    // there, or what the secret store answered). Empty otherwise.
    QString motivo;
};

// Stores `password` as the setting for `percorsoDb`. The key file is written
// atomically with mode 0600 and holds the password exactly, with no newline.
// A locked or refusing secret store, or one that does not answer in time,
// raises ErroreDiArchivio instead of falling back to a file: the installation then
// unlocks it or chooses the key file by making one. An empty password, or one
// with a line break or NUL, is refused. The identity is read from `fileDelDatabase` when given
// (a database still under construction elsewhere), from `percorsoDb` otherwise.
PasswordSalvata salvaPassword(
    const QString& percorsoDb, const QString& password, const QString& fileDelDatabase = {});

// Removes the secret store's entry for the identity `sale`, if any: the database that had it is
// gone. Raises ErroreDiArchivio when the store refuses.
void togliVoceDelSale(const QByteArray& sale);

// The password settings that exist for `percorsoDb`, looked up without acting on
// any: the key file (whatever kind of entry stands at its name) and the secret
// store's entry. A secret store that is not there has no entry; one that
// refuses or does not answer in time raises ErroreDiArchivio, since nobody can then
// tell whether a setting exists.
struct ImpostazioniEsistenti {
    bool fileChiave = false;
    bool portachiavi = false;
    bool almenoUna() const { return fileChiave || portachiavi; }
};
ImpostazioniEsistenti cercaImpostazioni(const QString& percorsoDb);

// Removes the setting that leggiPassword would read: the key file when there
// is one, otherwise the secret store's entries for the file's identity and for
// its path. Raises ErroreDiArchivio when it cannot.
void togliPassword(const QString& percorsoDb);

// Removes the secret store's entry named by the path alone (of an earlier version, or replaced).
void togliVoceDelPercorso(const QString& percorsoDb);

// A new password from the system's cryptographic source: 24 characters over
// letters, digits, ASCII punctuation and Italian accented letters, with at least
// one of each kind, never a blank or a line break.
QString generaPassword();

} // namespace Store
