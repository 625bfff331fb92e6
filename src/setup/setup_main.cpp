// Setup: makes the program's shortcuts and ends, with no window and no output but the one warning
// that the desktop will not start what it wrote.

#include "os/sistema.h"
#include "setup/setup_module.h"
#include "shortcut/logon.h"

#include <cstdio>

int main()
{
    try {
        const std::filesystem::path cartella = Os::eseguibile().parent_path();
        if (cartella.empty())
            return 1;
        const int stato = SetupModule::Main(cartella);
        const std::string avviso
            = shortcut::shortcutWarning(cartella / std::string(SetupModule::nomeEseguibile));
        if (!avviso.empty())
            std::fprintf(stderr, "Setup: %s\n", avviso.c_str());
        return stato;
    } catch (...) {
        return 1;
    }
}
