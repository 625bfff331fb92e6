#pragma once

#include <QString>

namespace VildaroDb {

// The logon start of the program in `cartella`, set from outside the program as its settings
// dialog sets it with "Esegui all'avvio": the settings row's Startup field and the logon
// shortcut "Vildaro" to the program of that folder, made or removed together, so that the
// dialog shows what is in force. The installer offers it. Returns the exit status (0 done,
// 1 refused, with the reason on standard error); the file is left as it was when the database
// cannot be opened.
int impostaAvvioAllAccesso(const QString& cartella, bool attivo);

} // namespace VildaroDb
