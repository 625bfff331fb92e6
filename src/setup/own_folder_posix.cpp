/*
 * Reads the kernel's link to the running executable and drops the file name; a failed read gives
 * an empty path.
 */
#include "setup/own_folder.h"

#include <system_error>

namespace SetupModule {

std::filesystem::path cartellaEseguibile()
{
    std::error_code error;
    const std::filesystem::path eseguibile = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : eseguibile.parent_path();
}

} // namespace SetupModule
