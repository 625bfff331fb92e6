#include "setup/own_folder.h"

#include <string>

#include <windows.h>

namespace SetupModule {

std::filesystem::path cartellaEseguibile()
{
    // The path may be longer than MAX_PATH: grow the buffer until it fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size
            = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (size == 0) {
            return {};
        }
        if (size < buffer.size()) {
            buffer.resize(size);
            return std::filesystem::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool nomeScrivibile(const std::filesystem::path&)
{
    return true;
}

} // namespace SetupModule
