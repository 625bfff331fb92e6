#pragma once

// Where libical finds the time zones that a calendar names without defining them. Here it reads
// the system's zoneinfo. Windows has none that libical reads, so the Windows package ships
// libical's own zone files in a folder "zoneinfo" beside the program; unless told where, libical
// would look for such a folder in every folder above the program's, which others may own.

#include <QString>

namespace Calendario {

// Points libical at the program's own zone files; call it at start, before any calendar is
// read. Returns the folder when libical cannot read zones from it (missing, or a name that
// libical's 8-bit file names cannot give), for the caller to say so; an empty text otherwise.
QString impostaFusiOrari();

} // namespace Calendario
