#pragma once

#include <QString>
#include <QStringList>

namespace Store {

// The file beside the program that holds every appointment and the settings row.
inline constexpr char nomeFileDatabase[] = "Vildaro.dat";

// The two tables and their fields, named as the file names them.
namespace Tabella {
inline const QString Impegni = QStringLiteral("Impegni");
inline const QString Config = QStringLiteral("Config");
} // namespace Tabella

namespace Campo {
// Impegni
inline const QString IdImpegni = QStringLiteral("ID Impegni");
inline const QString Data = QStringLiteral("Data");
inline const QString OraInizio = QStringLiteral("OraInizio");
inline const QString OraFine = QStringLiteral("OraFine");
inline const QString Descrizione = QStringLiteral("Descrizione");
inline const QString Anticipo = QStringLiteral("Anticipo");
inline const QString Differenza = QStringLiteral("Differenza");
// How the appointment repeats (base/ripetizione.h); NULL for an appointment that does not.
// Added to the files made before it at their first open (aggiornaSchema).
inline const QString Ripetizione = QStringLiteral("Ripetizione");
// Config
inline const QString Elimina = QStringLiteral("Elimina");
inline const QString giorni = QStringLiteral("giorni");
inline const QString Startup = QStringLiteral("Startup");
} // namespace Campo

// Every field the program reads of each table.
inline const QStringList campiImpegni = { Campo::IdImpegni, Campo::Data, Campo::OraInizio,
    Campo::OraFine, Campo::Descrizione, Campo::Anticipo, Campo::Differenza, Campo::Ripetizione };
inline const QStringList campiConfig = { Campo::Elimina, Campo::giorni, Campo::Startup };

// `cartella` + "/Vildaro.dat".
QString percorsoDatabase(const QString& cartella);

// The connect string that OpenDatabase takes.
QString stringaDiConnessione(const QString& password);

// The two views, run exactly as written; both are Store::TipoVista::perDifferenza.
inline constexpr char queryTutti[] = "SELECT ALL * FROM Impegni ORDER BY Differenza ASC;";
inline constexpr char queryInScadenza[]
    = "SELECT ALL * FROM Impegni WHERE Differenza < Anticipo+1 ORDER BY Differenza ASC;";

// Makes a new encrypted database with both tables and the settings row
// (Elimina 0, giorni 1, Startup 0). Refuses when `percorso` exists. The file is
// built under a temporary name in the same folder and moved into place only
// when complete, so an interrupted run leaves no half-made database behind.
// Only the installation tool and the tests call this: the program never
// creates the file.
void creaDatabase(const QString& percorso, const QString& password);

// The two halves of creaDatabase, for a caller that must store the password
// setting in between. costruisciDatabase builds the whole database at
// `provvisorio`, a name that must not exist yet (made 0600), and has it on
// disk when it returns; on failure it removes what it made. mettiAlSuoPosto
// moves it to `percorso`, never over an existing file, and has the move on disk.
void costruisciDatabase(const QString& provvisorio, const QString& password);
void mettiAlSuoPosto(const QString& provvisorio, const QString& percorso);

// Removes a database file and the engine's companions beside it.
void togliFileDatabase(const QString& percorso);

} // namespace Store
