#include "common/puntatore_di_sistema.h"

#include "common/sotto_wine.h"

QString puntatoreSenzaMovimenti()
{
    // Wine's null display driver, on which the tests run there without an X server, keeps the
    // pointer where it is.
    if (sottoWine())
        return QStringLiteral("Wine's null display driver moves no pointer: QCursor::setPos "
                              "reaches no window as a mouse move");
    return QString();
}
