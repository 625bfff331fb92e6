/*
 * Accepts any folder without looking at its path.
 */
#include "setup/cartella_propria.h"

namespace SetupModule {

bool nomeScrivibile(const std::filesystem::path&)
{
    return true;
}

} // namespace SetupModule
