/*
 * Sets up a folder with a test database and its password, then lets a test change and inspect it.
 * The paths derive from m_dir, and crea() comes before the methods that open the database. No
 * connection is kept: righe() and impostaPolitica() open it anew on each call.
 */
#include "common/cartella_programma.h"

#include "common/connessione_esterna.h"
#include "common/database_di_prova.h"
#include "common/file_di_prova.h"

#include "store/impostazione_password.h"
#include "store/schema.h"

#include <QFile>

QString CartellaProgramma::database() const
{
    return Store::percorsoDatabase(m_dir.path());
}

QString CartellaProgramma::fileChiave() const
{
    return Store::percorsoFileChiave(database());
}

void CartellaProgramma::crea()
{
    creaDatabaseDiProva(database(), password());
#ifdef Q_OS_WIN
    // Windows keeps it in its Credential Manager, where an installation keeps it.
    Store::salvaPassword(database(), password());
#else
    scriviChiave(password());
#endif
}

void CartellaProgramma::scriviChiave(const QString& chiave) const
{
    QFile f(fileChiave());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the key file");
    // Done before the write, so the key is not in the file while others may still have access to
    // it.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write(chiave.toUtf8());
}

void CartellaProgramma::impostaPolitica(int elimina, int giorni) const
{
    // The Database from apri() is a temporary gone after this statement, so the Recordset has to
    // outlive it.
    Store::Recordset config = apri().OpenRecordset(QStringLiteral("Config"));
    config.MoveFirst();
    config.Edit();
    config.Collect(QStringLiteral("Elimina"), elimina);
    config.Collect(QStringLiteral("giorni"), giorni);
    config.Update();
}

void CartellaProgramma::eseguiSql(const char* sql) const
{
    sqlDiretto(database(), password(), sql);
}

int CartellaProgramma::righe() const
{
    return apri().OpenRecordset(QStringLiteral("Impegni")).RecordCount();
}

QByteArray CartellaProgramma::contenuto() const
{
    // Without the :: the name would find this method, which takes no argument.
    return ::contenuto(database());
}

Store::Database CartellaProgramma::apri() const
{
    return Store::OpenDatabase(database(), false, false, Store::stringaDiConnessione(password()));
}
