#include "common/puntatore_di_sistema.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

QString puntatoreSenzaMovimenti()
{
#ifdef Q_OS_WIN
    // Wine's ntdll has an entry of its own that Windows' lacks. Its null display driver, on which
    // the tests run there without an X server, keeps the pointer where it is: QCursor::setPos
    // reaches no window as a mouse move.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (ntdll && ::GetProcAddress(ntdll, "wine_get_version"))
        return QStringLiteral("Wine's null display driver moves no pointer: QCursor::setPos "
                              "reaches no window as a mouse move");
#endif
    return QString();
}
