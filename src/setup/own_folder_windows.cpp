/*
 * Accepts every folder name on Windows, so main's UTF-8 refusal never triggers.
 */
#include "setup/own_folder.h"

namespace SetupModule {

bool nomeScrivibile(const std::filesystem::path&)
{
    return true;
}

} // namespace SetupModule
