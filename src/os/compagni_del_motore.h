#pragma once

// The database engine opens the files it keeps beside the database (its log, its index) by
// itself. This makes the engine's own open of every path that `eUnCompagno` names refuse a link
// and anything but a regular file of the current user, so that a companion planted between the
// store's check and the engine's open is refused too. Once per process; false where this
// system's engine cannot be hooked.

namespace Os {

bool proteggiCompagniDelMotore(bool (*eUnCompagno)(const char* percorso));

} // namespace Os
