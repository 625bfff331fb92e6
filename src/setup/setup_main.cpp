// Setup: makes the program's shortcuts and ends, with no window and no output but the one warning
// that the desktop will not start what it wrote.

#include "os/sistema.h"
#include "setup/cartella_propria.h"
#include "setup/setup_module.h"
#include "shortcut/logon.h"

#include <cstdio>

int main()
{
    try {
        const std::filesystem::path cartella = Os::eseguibile().parent_path();
        if (cartella.empty()) {
            std::fprintf(stderr,
                "Setup: il sistema non dice in quale cartella si trova Setup; "
                "nessun collegamento è stato creato.\n");
            return 1;
        }
        if (!SetupModule::nomeScrivibile(cartella)) {
            std::fprintf(stderr,
                "Setup: il nome della cartella %s non è un testo UTF-8 valido, e un collegamento "
                "nominerebbe un'altra cartella; nessun collegamento è stato creato. Dare alla "
                "cartella un nome valido e avviare di nuovo Setup.\n",
                cartella.string().c_str());
            return 1;
        }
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
