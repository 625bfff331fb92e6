/*
 * Reads the current day from the system clock, in local time.
 */
#include "base/orologio.h"

namespace Base {

QDate dataDiSistema()
{
    return QDate::currentDate();
}

} // namespace Base
