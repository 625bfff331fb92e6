// Setup: makes the program's shortcuts and ends, with no window and no output.

#include "setup/own_folder.h"
#include "setup/setup_module.h"

int main()
{
    try {
        const std::filesystem::path cartella = SetupModule::cartellaEseguibile();
        return cartella.empty() ? 1 : SetupModule::Main(cartella);
    } catch (...) {
        return 1;
    }
}
