#include "store/memoria_riservata.h"

#include "os/sistema.h"

namespace Store {

bool proteggiMemoria()
{
    return Os::proteggiProcesso();
}

void cancella(QByteArray& dati)
{
    // Shared bytes still serve another holder, which wipes them in its turn.
    if (!dati.isEmpty() && dati.isDetached())
        Os::cancellaMemoria(dati.data(), static_cast<size_t>(dati.size()));
    dati.clear();
}

void cancella(QString& testo)
{
    if (!testo.isEmpty() && testo.isDetached())
        Os::cancellaMemoria(testo.data(), static_cast<size_t>(testo.size()) * sizeof(QChar));
    testo.clear();
}

} // namespace Store
