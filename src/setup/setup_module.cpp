#include "setup/setup_module.h"

#include "shortcut/logon.h"
#include "shortcut/shortcut.h"

#include <string>
#include <system_error>
#include <vector>

namespace SetupModule {

std::filesystem::path PercorsoPrograms;

std::filesystem::path DirPrograms()
{
    PercorsoPrograms = shortcut::programsFolder();
    return PercorsoPrograms;
}

int Main(const std::filesystem::path& cartellaInstallatore)
{
    bool tuttoScritto = true;
    // Setup reports nothing: a step that fails leaves its shortcut unmade and the exit status 1.
    const auto passo = [&tuttoScritto](const auto& azione) {
        try {
            azione();
        } catch (...) {
            tuttoScritto = false;
        }
    };

    const std::filesystem::path bersaglio = cartellaInstallatore / std::string(nomeEseguibile);
    const std::filesystem::path icona = shortcut::programIcon(bersaglio);
    const auto crea = [&](const std::filesystem::path& cartella, std::string_view nome,
                          std::vector<std::string> argomenti) {
        passo([&] {
            shortcut::create(
                { cartella, std::string(nome), bersaglio, std::move(argomenti), icona });
        });
    };

    // A second run finds the group folder made: that is no failure, and the shortcuts are
    // written again over the old ones.
    passo([] { shortcut::createGroup(nomeGruppo); });
    const std::filesystem::path gruppo = DirPrograms() / std::string(nomeGruppo);
    crea(gruppo, nomeNuovo, { "/new" });
    crea(gruppo, nomeModifica, { "/edit" });
    crea(gruppo, nomeGruppo, {});
    passo([&icona] {
        shortcut::showGroupInMenu(nomeGruppo,
            { std::string(nomeNuovo), std::string(nomeModifica), std::string(nomeGruppo) }, icona);
    });
    // Only a folder that carries the description (the Linux package, an installation) gives it.
    const std::filesystem::path metainfo = cartellaInstallatore / std::string(nomeMetainfo);
    std::error_code nessuno;
    if (std::filesystem::exists(metainfo, nessuno))
        passo([&metainfo] { shortcut::describeProgram(metainfo); });

    crea(cartellaInstallatore, nomeNuovo, { "/new" });
    crea(cartellaInstallatore, nomeModifica, { "/edit" });
    return tuttoScritto ? 0 : 1;
}

} // namespace SetupModule
