#pragma once

// Module SetupModule of Setup, the window-less installer of the program's shortcuts: the group
// "Vildaro" in the user's program menu with the normal start and the two modes, the program's
// description for software centres beside it, and the two mode shortcuts in the installer's own
// folder, beside the program.

#include <filesystem>
#include <string_view>

namespace SetupModule {

// The program the shortcuts start, in the installer's own folder.
#ifdef _WIN32
inline constexpr std::string_view nomeEseguibile = "Vildaro.exe";
#else
inline constexpr std::string_view nomeEseguibile = "Vildaro";
#endif

// The program's AppStream description, beside the program in the Linux package; its launchable
// is the group's entry "Vildaro".
inline constexpr std::string_view nomeMetainfo = "org.vildaro.Vildaro.metainfo.xml";

inline constexpr std::string_view nomeGruppo = "Vildaro";
inline constexpr std::string_view nomeNuovo = "Vildaro - Nuovo";
inline constexpr std::string_view nomeModifica = "Vildaro - Modifica";

// The full path of the user's Programs folder, also kept in PercorsoPrograms.
std::filesystem::path DirPrograms();
extern std::filesystem::path PercorsoPrograms;

// Makes every shortcut, each step with its failure ignored so that the next still runs. Shows
// nothing. Returns the exit status: 0 when every shortcut was written, 1 otherwise.
int Main(const std::filesystem::path& cartellaInstallatore);

} // namespace SetupModule
