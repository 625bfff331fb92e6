#include "os/sistema.h"

#include <chrono>
#include <random>
#include <system_error>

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

namespace {

constexpr char lettere[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t lunghezzaCoda = 6;

// Whether `nome` is one of the hidden names that scriviAtomicamente gives the temporaries of
// `file`: ".NAME-" and six letters or digits.
bool eProvvisorioDi(const Percorso& nome, const Percorso& file)
{
    const Percorso::string_type prefisso
        = Percorso(".").native() + file.filename().native() + Percorso("-").native();
    const Percorso::string_type& n = nome.native();
    if (n.size() != prefisso.size() + lunghezzaCoda || n.compare(0, prefisso.size(), prefisso) != 0)
        return false;
    for (std::size_t i = prefisso.size(); i < n.size(); ++i) {
        const auto c = n[i];
        const bool alfanumerico
            = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alfanumerico)
            return false;
    }
    return true;
}

// The temporaries of `file` that a writer killed between making and renaming them left: files
// of this user, a minute old at least, that no writer holds (each holds a lock on its own while
// it lives, and the system drops it when the writer dies however it dies).
void togliProvvisoriAbbandonati(const Percorso& file, const Percorso& cartella)
{
    std::error_code errore;
    const auto adesso = std::filesystem::file_time_type::clock::now();
    for (auto it = std::filesystem::directory_iterator(cartella, errore);
         !errore && it != std::filesystem::directory_iterator(); it.increment(errore)) {
        const Percorso& provvisorio = it->path();
        if (!eProvvisorioDi(provvisorio.filename(), file))
            continue;
        const Voce st = voce(provvisorio);
        if (st.tipo != Tipo::File || !st.mia)
            continue;
        std::error_code senzaData;
        const auto scritto = std::filesystem::last_write_time(provvisorio, senzaData);
        if (senzaData || adesso - scritto < std::chrono::minutes(1))
            continue;
        File f(provvisorio, File::Modo::Blocco);
        if (!f.aperto() || !f.bloccaSubito())
            continue;
        // Removed while held where the system allows it, so that no writer can take it between.
        if (!togli(provvisorio)) {
            f.chiudi();
            togli(provvisorio);
        }
    }
}

} // namespace

EsitoScrittura scriviAtomicamente(
    const Percorso& file, const void* dati, std::size_t quanti, unsigned permessi)
{
    using Passo = EsitoScrittura::Passo;
    const Percorso cartella = file.has_parent_path() ? file.parent_path() : Percorso(".");
    togliProvvisoriAbbandonati(file, cartella);
    std::random_device caso;
    Percorso provvisorio;
    File f;
    for (int tentativo = 0; tentativo < 100 && !f.aperto(); ++tentativo) {
        // Hidden, and with a name no desktop or tool reads as a file of its own meanwhile.
        std::string coda = "-";
        for (std::size_t i = 0; i < lunghezzaCoda; ++i)
            coda += lettere[caso() % (sizeof lettere - 1)];
        Percorso nome(".");
        nome += file.filename();
        nome += coda;
        provvisorio = file.parent_path() / nome;
        f = File(provvisorio, File::Modo::CreaNuovo, permessi);
        // Held while it lives: a later writer then never takes it for abandoned.
        if (f.aperto())
            f.bloccaSubito();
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
    sincronizzaCartella(cartella);
    return {};
}

} // namespace Os
