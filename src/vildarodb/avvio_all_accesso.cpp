/*
 * Switches the program's start at logon on or off for one folder. It opens the database there with
 * the stored password, writes the choice to the settings row and closes it, then makes or removes
 * the shortcut to match. A missing database or a shortcut that cannot be made is reported and
 * returns 1; exceptions from reading the password or the database pass to the caller.
 */
#include "vildarodb/avvio_all_accesso.h"

#include "base/sistema_qt.h"
#include "base/virgolette.h"
#include "shortcut/logon.h"
#include "store/database.h"
#include "store/errori.h"
#include "store/impostazione_password.h"
#include "store/schema.h"
#include "vildarodb/comandi.h"

#include <QDir>

#include <exception>
#include <filesystem>

namespace VildaroDb {

namespace {

#ifdef _WIN32
constexpr auto nomeProgramma = QLatin1String("Vildaro.exe");
#else
constexpr auto nomeProgramma = QLatin1String("Vildaro");
#endif

} // namespace

int impostaAvvioAllAccesso(const QString& cartella, bool attivo)
{
    const QString percorsoDb = Store::percorsoDatabase(cartella);
    if (!Base::esisteVoce(percorsoDb)) {
        scrivi(
            true, QStringLiteral("Il database %1 non esiste.").arg(Base::virgolette(percorsoDb)));
        return 1;
    }
    // The setting first, as the dialog stores its row before it follows the choice: a link
    // that cannot be made leaves the choice stored and says why.
    {
        Store::Database db = Store::OpenDatabase(percorsoDb, false, false,
            Store::stringaDiConnessione(Store::leggiPassword(percorsoDb)));
        Store::Recordset config = db.OpenRecordset(Store::Tabella::Config);
        config.richiediCampi(Store::campiConfig);
        config.MoveFirst();
        // Only Startup is assigned between Edit and Update; Elimina and giorni are not set here.
        config.Edit();
        config.Collect(Store::Campo::Startup, attivo ? 1 : 0);
        config.Update();
        db.Close();
    }
    if (!attivo) {
        shortcut::removeLogonShortcut();
        scrivi(false, QStringLiteral("Vildaro non si avvia più all'accesso."));
        return 0;
    }
    // The path is made absolute because the shortcut is followed later, from another working
    // directory, where a relative `cartella` would lead elsewhere.
    const QString programma = QDir(QDir(cartella).absolutePath()).filePath(nomeProgramma);
    try {
        shortcut::createLogonShortcut(
            std::filesystem::path(QDir::toNativeSeparators(programma).toStdU16String()));
    } catch (const std::exception& e) {
        // The startup folder is looked up only to name it in the message.
        std::filesystem::path startup;
        shortcut::DirStartup(startup);
        scrivi(true,
            QStringLiteral("Impossibile creare il collegamento «Vildaro» in «%1»: %2")
                .arg(QDir::toNativeSeparators(QString::fromStdU16String(startup.u16string())),
                    QString::fromLocal8Bit(e.what())));
        return 1;
    }
    scrivi(false,
        QStringLiteral("Vildaro si avvia all'accesso: %1 all'avvio della sessione.")
            .arg(Base::virgolette(QDir::toNativeSeparators(programma))));
    return 0;
}

} // namespace VildaroDb
