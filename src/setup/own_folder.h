#pragma once

#include <filesystem>

namespace SetupModule {

// The folder of the running executable, empty when the system does not say.
std::filesystem::path cartellaEseguibile();

} // namespace SetupModule
