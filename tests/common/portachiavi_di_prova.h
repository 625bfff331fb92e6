#pragma once

// The secret store as the tests see it. Built without VILDARO_TEST_KEYRING a
// test runs with no D-Bus session, where the secret store cannot answer; with
// it, inside a private session with an unlocked gnome-keyring.

#include "store/impostazione_password.h"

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
QString cartellaDelCaso(const QTemporaryDir& radice);

// Reads an entry the way any other Secret Service client does, without going
// through the store's own code, so tests see what was really stored and under
// which name.
struct VoceDiretta {
    QKeychain::Error errore = QKeychain::OtherError;
    QString testo;
};

VoceDiretta leggiVoce(const QString& chiave);

// Writes an entry as another client would: an entry of an earlier version, say.
bool scriviVoce(const QString& chiave, const QString& testo);

bool togliVoce(const QString& chiave);

// The entry's key for the database file at `database`, from the file's own first 16 bytes (its
// salt), worked out here rather than by the store.
QString voceDelSaleDi(const QString& database);

// Locks the session's login keyring, as when a desktop logon did not unlock it.
// The same daemon stays, so this process's Secret Service session stays valid.
// Nothing unlocks it again without a prompt: the case that does this runs last.
bool bloccaPortachiavi();
