#include "calendario/fusi_orari.h"

#include "os/sistema.h"

#include <libical/ical.h>

#include <QDir>

namespace Calendario {

QString impostaFusiOrari()
{
#ifdef _WIN32
    const Os::Percorso cartella = Os::eseguibile().parent_path() / L"zoneinfo";
    const auto perFopen = Os::voceSeguita(cartella).tipo == Os::Tipo::Cartella
        ? Os::percorsoPerFopen(cartella)
        : std::nullopt;
    // A name that can open nothing, so that libical looks in no folder above the program's.
    set_zone_directory(perFopen ? perFopen->c_str() : ":");
    return perFopen ? QString()
                    : QDir::toNativeSeparators(QString::fromStdWString(cartella.wstring()));
#else
    return {};
#endif
}

} // namespace Calendario
