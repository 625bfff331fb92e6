#include "os/sistema.h"

#include <random>

// What an open file does alike on every system: it closes itself when it goes and moves its
// handle along; and the one atomic write, made of the calls each system answers.

namespace Os {

File::~File()
{
    chiudi();
}

File::File(File&& altro) noexcept
    : m_maniglia(altro.m_maniglia)
{
    altro.m_maniglia = chiuso;
}

File& File::operator=(File&& altro) noexcept
{
    if (this != &altro) {
        chiudi();
        m_maniglia = altro.m_maniglia;
        altro.m_maniglia = chiuso;
    }
    return *this;
}

EsitoScrittura scriviAtomicamente(
    const Percorso& file, const void* dati, std::size_t quanti, unsigned permessi)
{
    using Passo = EsitoScrittura::Passo;
    static constexpr char lettere[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device caso;
    Percorso provvisorio;
    File f;
    for (int tentativo = 0; tentativo < 100 && !f.aperto(); ++tentativo) {
        // Hidden, and with a name no desktop or tool reads as a file of its own meanwhile.
        std::string coda = "-";
        for (int i = 0; i < 6; ++i)
            coda += lettere[caso() % (sizeof lettere - 1)];
        Percorso nome(".");
        nome += file.filename();
        nome += coda;
        provvisorio = file.parent_path() / nome;
        f = File(provvisorio, File::Modo::CreaNuovo, permessi);
        if (!f.aperto()) {
            EsitoScrittura esito { Passo::Crea, ultimoErrore() };
            // Only a name that is taken is tried again.
            if (voce(provvisorio).tipo == Tipo::Assente)
                return esito;
        }
    }
    if (!f.aperto())
        return { Passo::Crea, "no free temporary name" };

    if (!f.scriviTutto(dati, quanti) || !f.sincronizza()) {
        EsitoScrittura esito { Passo::Scrivi, ultimoErrore() };
        f.chiudi();
        togli(provvisorio);
        return esito;
    }
    f.chiudi();
    if (!sostituisci(provvisorio, file)) {
        EsitoScrittura esito { Passo::Sostituisci, ultimoErrore() };
        togli(provvisorio);
        return esito;
    }
    // The new file is in place; the rename survives a power cut only once the folder is on disk.
    sincronizzaCartella(file.has_parent_path() ? file.parent_path() : Percorso("."));
    return {};
}

} // namespace Os
