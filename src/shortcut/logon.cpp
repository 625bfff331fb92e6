/*
 * Adds and deletes the program's logon shortcut by looking up the Startup folder on each call and
 * passing it to the general create and remove.
 */
#include "shortcut/logon.h"

#include "shortcut/shortcut.h"

#include <system_error>

namespace shortcut {

std::filesystem::path DirStartup(std::filesystem::path& PercorsoStartup)
{
    PercorsoStartup = startupFolder();
    return PercorsoStartup.filename();
}

void creaCollegamentoAvvio(const std::filesystem::path& eseguibile)
{
    std::filesystem::path percorso;
    DirStartup(percorso);
    // Without this test, create would refuse the empty folder as not absolute, with
    // std::invalid_argument.
    if (percorso.empty()) {
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
            "the system names no Startup folder");
    }
    create({ percorso, std::string(nomeCollegamentoAvvio), eseguibile, {},
        iconaProgramma(eseguibile) });
}

void rimuoviCollegamentoAvvio() noexcept
{
    // DirStartup may throw, and an exception leaving a noexcept function would terminate the
    // program.
    try {
        std::filesystem::path percorso;
        DirStartup(percorso);
        if (!percorso.empty()) {
            remove(percorso, nomeCollegamentoAvvio);
        }
    } catch (...) {
        // The removal ignores every failure, a full memory included.
    }
}

} // namespace shortcut
