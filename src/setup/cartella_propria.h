#pragma once

#include <filesystem>

namespace SetupModule {

// Whether a shortcut can name the folder: a desktop entry is UTF-8 text, and a folder whose name
// is not would be named as another. Every name can on Windows.
bool nomeScrivibile(const std::filesystem::path& cartella);

} // namespace SetupModule
