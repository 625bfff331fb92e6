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
    if (percorso.empty()) {
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
            "the system names no Startup folder");
    }
    create({ percorso, std::string(nomeCollegamentoAvvio), eseguibile, {},
        iconaProgramma(eseguibile) });
}

std::string avvisoCollegamenti(const std::filesystem::path& eseguibile)
{
#ifdef _WIN32
    (void)eseguibile;
    return {};
#else
    const std::u8string testo = eseguibile.u8string();
    const std::string percorso(testo.begin(), testo.end());
    if (percorso.find('%') == std::string::npos)
        return {};
    return "Il percorso del programma «" + percorso
        + "» contiene il carattere «%»: i desktop che avviano i collegamenti con GLib (GNOME tra "
          "gli altri) li rifiutano, e Vildaro non si avvierà da essi né all'accesso. Spostare il "
          "programma in una cartella senza «%» e ripetere l'installazione.";
#endif
}

void rimuoviCollegamentoAvvio() noexcept
{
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
