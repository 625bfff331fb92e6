#include "common/sotto_wine.h"

#ifdef _WIN32
#include <windows.h>
#endif

bool sottoWine()
{
#ifdef _WIN32
    // Wine's ntdll has an entry of its own that Windows' lacks.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}
