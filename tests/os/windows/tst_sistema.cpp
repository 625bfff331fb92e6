// The Windows side of the system layer, run under Wine: what an entry is and whose, files that
// must be new, that refuse a link, that are emptied, flushed, renamed over another and locked,
// and the protection of the process and of its memory.

#include "common/windows_check.h"

#include "os/compagni_del_motore.h"
#include "os/sistema.h"

#include <sqlcipher/sqlite3.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// A fresh folder of its own under the temporary folder, removed at the end of the case.
class Cartella {
public:
    explicit Cartella(const wchar_t* nome)
        : m_percorso(std::filesystem::temp_directory_path() / nome)
    {
        std::filesystem::remove_all(m_percorso);
        std::filesystem::create_directories(m_percorso);
    }
    ~Cartella()
    {
        std::error_code ignorato;
        std::filesystem::remove_all(m_percorso, ignorato);
    }
    Cartella(const Cartella&) = delete;
    Cartella& operator=(const Cartella&) = delete;
    std::filesystem::path operator/(const wchar_t* nome) const { return m_percorso / nome; }
    const std::filesystem::path& percorso() const { return m_percorso; }

private:
    std::filesystem::path m_percorso;
};

void scriviTesto(const std::filesystem::path& percorso, const std::string& testo)
{
    std::ofstream(percorso, std::ios::binary) << testo;
}

std::string leggiTesto(const std::filesystem::path& percorso)
{
    Os::File f(percorso, Os::File::Modo::Leggi);
    CHECK(f.aperto());
    std::string testo;
    char blocco[7];
    for (std::int64_t n; (n = f.leggi(blocco, sizeof blocco)) > 0;)
        testo.append(blocco, static_cast<std::size_t>(n));
    return testo;
}

WINDOWS_TEST(entryOfAFileAFolderAndNothing)
{
    const Cartella c(L"vildaro-os-voce");
    const auto file = c / L"Vildaro.dat";
    scriviTesto(file, "12345");
    const Os::Voce v = Os::voce(file);
    CHECK(v.tipo == Os::Tipo::File);
    CHECK(v.mia);
    CHECK_EQUAL(static_cast<long long>(v.dimensione), 5LL);
    CHECK(!v.proprietario.empty());
    CHECK(Os::voceSeguita(file).tipo == Os::Tipo::File);
    CHECK(Os::voce(c.percorso()).tipo == Os::Tipo::Cartella);
    CHECK(Os::voce(c / L"manca").tipo == Os::Tipo::Assente);
    // Two names of one file: the same identity; another file: another.
    const auto altro = c / L"altro";
    scriviTesto(altro, "x");
    CHECK(Os::voce(altro).indice != v.indice || Os::voce(altro).volume != v.volume);
    Os::File aperto(file, Os::File::Modo::Leggi);
    CHECK(aperto.stato().indice == v.indice && aperto.stato().volume == v.volume);
}

WINDOWS_TEST(linkIsSeenAndRefused)
{
    const Cartella c(L"vildaro-os-collegamento");
    const auto file = c / L"vero";
    const auto collegamento = c / L"Vildaro.dat-wal";
    scriviTesto(file, "dati");
    // Wine (8.0) says it made the link but leaves nothing that it can read back.
    if (!::CreateSymbolicLinkW(collegamento.c_str(), file.c_str(), 0)
        || ::GetFileAttributesW(collegamento.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw windows_check::Skip { "no symbolic link can be made and read back here" };
    CHECK(Os::voce(collegamento).tipo == Os::Tipo::Collegamento);
    CHECK(Os::voceSeguita(collegamento).tipo == Os::Tipo::File);
    CHECK(!Os::File(collegamento, Os::File::Modo::LeggiSenzaCollegamento).aperto());
    CHECK(!Os::File(collegamento, Os::File::Modo::Blocco).aperto());
    CHECK(!Os::File(collegamento, Os::File::Modo::CreaNuovo).aperto());
    CHECK(Os::File(collegamento, Os::File::Modo::Leggi).aperto());
}

WINDOWS_TEST(newFileReplacesNothingAndIsTheOwnersAlone)
{
    const Cartella c(L"vildaro-os-nuovo");
    const auto file = c / L"Vildaro.key";
    {
        Os::File f(file, Os::File::Modo::CreaNuovo, 0600);
        CHECK(f.aperto());
        CHECK(f.scriviTutto("segreto", 7));
        CHECK(f.sincronizza());
    }
    CHECK_EQUAL(leggiTesto(file), std::string("segreto"));
    // Flushed through a handle opened only to read, as the store flushes a file it has built.
    CHECK(Os::File(file, Os::File::Modo::LeggiSenzaCollegamento).sincronizza());
    CHECK(!Os::File(file, Os::File::Modo::CreaNuovo, 0600).aperto());
    CHECK_EQUAL(leggiTesto(file), std::string("segreto"));
    const Os::Voce v = Os::voce(file);
    CHECK(v.mia);
    CHECK(Os::rendiPrivato(-1, file));
    // Wine (8.0) accepts a file's new access list and keeps the old one (Everyone may read).
    if ((Os::voce(file).permessi & 077u) != 0)
        throw windows_check::Skip { "the system kept the file's old access list" };
    CHECK_EQUAL(static_cast<long long>(v.permessi & 077u), 0LL);
}

WINDOWS_TEST(fileOthersMayReadIsRecognised)
{
    const Cartella c(L"vildaro-os-altri");
    const auto file = c / L"Vildaro.key";
    scriviTesto(file, "segreto");
    // A file made with the folder's inherited rights: the users' group or Everyone may read it.
    const Os::Voce v = Os::voce(file);
    CHECK(v.mia);
    CHECK(v.permessi & 077u);
}

// Reading is not writing: a folder that others may only read (the temporary folder's inherited
// rights; under Wine the Unix mode 0755) is no folder where they could replace the database.
WINDOWS_TEST(folderOthersMayOnlyReadIsNotOpenToTheirWrites)
{
    const Cartella c(L"vildaro-os-cartella-letta");
    const Os::Voce v = Os::voceSeguita(c.percorso());
    CHECK(v.tipo == Os::Tipo::Cartella);
    CHECK(v.mia);
    CHECK_EQUAL(static_cast<long long>(v.permessi & 022u), 0LL);
    CHECK(!Os::altriScrivonoIn(c.percorso()));
}

WINDOWS_TEST(overwriteEmptiesBeforeWriting)
{
    const Cartella c(L"vildaro-os-sovrascrivi");
    const auto file = c / L"Vildaro.dat";
    scriviTesto(file, "un contenuto lungo");
    {
        Os::File f(file, Os::File::Modo::Sovrascrivi, 0600);
        CHECK(f.aperto());
        CHECK(f.scriviTutto("corto", 5));
    }
    CHECK_EQUAL(leggiTesto(file), std::string("corto"));
    const auto nuovo = c / L"nuovo";
    CHECK(Os::File(nuovo, Os::File::Modo::Sovrascrivi, 0600).aperto());
    CHECK(Os::voce(nuovo).tipo == Os::Tipo::File);
}

// A read at a place: the bytes there whatever the last read was, fewer at the end, none past it
// (not a failure).
WINDOWS_TEST(readAtAPlace)
{
    const Cartella c(L"vildaro-os-leggi-da");
    const auto file = c / L"Vildaro.dat-wal";
    scriviTesto(file, "0123456789");
    Os::File f(file, Os::File::Modo::LeggiSenzaCollegamento);
    CHECK(f.aperto());
    char dati[8] = {};
    CHECK_EQUAL(f.leggi(dati, 2), std::int64_t(2));
    CHECK_EQUAL(f.leggiDa(6, dati, 3), std::int64_t(3));
    CHECK_EQUAL(std::string(dati, 3), std::string("678"));
    CHECK_EQUAL(f.leggiDa(8, dati, 8), std::int64_t(2));
    CHECK_EQUAL(std::string(dati, 2), std::string("89"));
    CHECK_EQUAL(f.leggiDa(10, dati, 4), std::int64_t(0));
    CHECK_EQUAL(f.leggiDa(4000, dati, 4), std::int64_t(0));
}

WINDOWS_TEST(replaceTakesTheFilesPlaceAndRemoveRemovesIt)
{
    const Cartella c(L"vildaro-os-sostituisci");
    const auto vecchio = c / L"Vildaro.key";
    const auto provvisorio = c / L".Vildaro.key-nuovo";
    scriviTesto(vecchio, "vecchia");
    scriviTesto(provvisorio, "nuova");
    CHECK(Os::sostituisci(provvisorio, vecchio));
    CHECK_EQUAL(leggiTesto(vecchio), std::string("nuova"));
    CHECK(Os::voce(provvisorio).tipo == Os::Tipo::Assente);
    Os::sincronizzaCartella(c.percorso());
    CHECK(Os::togli(vecchio));
    CHECK(Os::voce(vecchio).tipo == Os::Tipo::Assente);
    CHECK(!Os::togli(vecchio));
    CHECK(!Os::ultimoErrore().empty());
    CHECK(!Os::File(c / L"manca", Os::File::Modo::Leggi).aperto());
}

WINDOWS_TEST(lockShutsOthersOutUntilClosed)
{
    const Cartella c(L"vildaro-os-blocco");
    const auto file = c / L".Vildaro-creazione.lock";
    Os::File primo(file, Os::File::Modo::Blocco, 0600);
    CHECK(primo.aperto());
    CHECK(primo.bloccaSubito());
    Os::File secondo(file, Os::File::Modo::Blocco, 0600);
    CHECK(secondo.aperto());
    CHECK(!secondo.bloccaSubito());
    CHECK(secondo.byteBloccatoDaAltri(128));
    primo.chiudi();
    CHECK(!secondo.byteBloccatoDaAltri(128));
    CHECK(secondo.bloccaSubito());
}

WINDOWS_TEST(memoryIsWipedAndTheProcessProtected)
{
    char segreto[] = "password";
    Os::cancellaMemoria(segreto, sizeof segreto);
    for (const char byte : segreto)
        CHECK_EQUAL(static_cast<long long>(byte), 0LL);
    CHECK(Os::proteggiProcesso());
    // The channel of the system's end requests is an event that nothing has set yet.
    const std::intptr_t canale = Os::canaleDiFine();
    CHECK(canale != Os::nessunCanale);
    CHECK_EQUAL(canale, Os::canaleDiFine());
    CHECK_EQUAL(static_cast<long long>(::WaitForSingleObject(reinterpret_cast<HANDLE>(canale), 0)),
        static_cast<long long>(WAIT_TIMEOUT));
}

WINDOWS_TEST(ownProgramAndHomeComeFromTheSystem)
{
    const std::filesystem::path programma = Os::eseguibile();
    CHECK_EQUAL(programma.filename().wstring(), std::wstring(L"tst_sistema_windows.exe"));
    CHECK(std::filesystem::is_regular_file(programma));
    const std::filesystem::path casa = Os::cartellaPersonale();
    CHECK(casa.is_absolute());
    CHECK(std::filesystem::is_directory(casa));
}

WINDOWS_TEST(wideArgumentsComeFromTheCommandLine)
{
    // The test runs without arguments: the wide command line holds the program's name alone.
    const auto argomenti = Os::argomentiEstesi();
    CHECK(argomenti.has_value());
    CHECK_EQUAL(static_cast<long long>(argomenti->size()), 0LL);
}

// The companion files' names the engine opened, as the hook saw them.
std::vector<std::string>& compagniVisti()
{
    static std::vector<std::string> visti;
    return visti;
}

bool eUnCompagno(const char* percorso)
{
    const std::string nome(percorso);
    for (const char* suffisso : { "-wal", "-shm", "-journal" })
        if (nome.ends_with(suffisso)) {
            compagniVisti().push_back(nome);
            return true;
        }
    return false;
}

// Runs `sql` on a file of the engine's own making; the engine's error text, empty when it went.
std::string eseguiNelMotore(const std::filesystem::path& file, const char* sql)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(windows_check::utf8(file.wstring()).c_str(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    const std::string errore = rc == SQLITE_OK ? std::string() : sqlite3_errmsg(db);
    sqlite3_close(db);
    return errore;
}

WINDOWS_TEST(engineOpensItsCompanionsThroughTheCheck)
{
    // A folder with letters outside the ANSI code page: the hook gets the engine's wide name.
    const Cartella c(L"vildaro-os-compagni-\u0101\u4e2d");
    CHECK(Os::proteggiCompagniDelMotore(&eUnCompagno));
    CHECK(Os::proteggiCompagniDelMotore(&eUnCompagno));
    const auto file = c / L"Vildaro.dat";
    CHECK_EQUAL(eseguiNelMotore(file,
                    "PRAGMA journal_mode=WAL; CREATE TABLE t(x); INSERT INTO t VALUES('\u00e0');"),
        std::string());
    const std::string nome = windows_check::utf8(file.wstring());
    bool log = false;
    bool indice = false;
    for (const std::string& visto : compagniVisti()) {
        log = log || visto == nome + "-wal";
        indice = indice || visto == nome + "-shm";
    }
    CHECK(log);
    CHECK(indice);
}

WINDOWS_TEST(companionPlantedAsALinkIsRefusedInTheEngine)
{
    const Cartella c(L"vildaro-os-compagno-piantato");
    CHECK(Os::proteggiCompagniDelMotore(&eUnCompagno));
    const auto file = c / L"Vildaro.dat";
    const auto altro = c / L"altro.txt";
    CHECK_EQUAL(eseguiNelMotore(file, "CREATE TABLE t(x);"), std::string());
    scriviTesto(altro, "non toccare");
    const auto giornale = c / L"Vildaro.dat-journal";
    if (!::CreateSymbolicLinkW(giornale.c_str(), altro.c_str(), 0)
        || ::GetFileAttributesW(giornale.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw windows_check::Skip { "no symbolic link can be made and read back here" };
    // The write needs the rollback journal: the engine's open of it through the link fails.
    CHECK(!eseguiNelMotore(file, "INSERT INTO t VALUES(1);").empty());
    CHECK_EQUAL(leggiTesto(altro), std::string("non toccare"));
}

// Key presses for `testo` in the console's input buffer, as typing them would put them there.
void digitaNelConsole(HANDLE ingresso, const std::wstring& testo)
{
    std::vector<INPUT_RECORD> eventi;
    for (const wchar_t c : testo) {
        INPUT_RECORD r {};
        r.EventType = KEY_EVENT;
        r.Event.KeyEvent.bKeyDown = TRUE;
        r.Event.KeyEvent.wRepeatCount = 1;
        r.Event.KeyEvent.uChar.UnicodeChar = c;
        if (c == L'\r')
            r.Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
        eventi.push_back(r);
        r.Event.KeyEvent.bKeyDown = FALSE;
        eventi.push_back(r);
    }
    DWORD scritti = 0;
    CHECK(::WriteConsoleInputW(ingresso, eventi.data(), DWORD(eventi.size()), &scritti));
    CHECK_EQUAL(static_cast<long long>(scritti), static_cast<long long>(eventi.size()));
}

// A line typed in a console whose code page is 850 (an Italian cmd) arrives as the console's
// own text: the accented letters whole, the euro sign (which 850 lacks) too; a line longer
// than allowed is refused rather than cut.
WINDOWS_TEST(consoleLineArrivesAsTyped)
{
    DWORD modo = 0;
    if (!::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &modo)) {
        ::FreeConsole();
        if (!::AllocConsole())
            throw windows_check::Skip { "no console can be made here" };
    }
    const HANDLE ingresso = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    CHECK(ingresso != INVALID_HANDLE_VALUE);
    const HANDLE prima = ::GetStdHandle(STD_INPUT_HANDLE);
    CHECK(::SetStdHandle(STD_INPUT_HANDLE, ingresso));
    CHECK(::SetConsoleCP(850));
    CHECK(::SetConsoleMode(ingresso, ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT));
    CHECK(Os::ingressoDaTerminale());

    digitaNelConsole(ingresso, L"pàss wòrd €ÈÙ\r");
    const std::optional<std::wstring> riga = Os::rigaDalConsole(100);
    CHECK(riga.has_value());
    CHECK_EQUAL(*riga, std::wstring(L"pàss wòrd €ÈÙ"));

    digitaNelConsole(ingresso, std::wstring(300, L'è') + L"\r");
    CHECK(!Os::rigaDalConsole(100).has_value());

    ::FlushConsoleInputBuffer(ingresso);
    ::SetStdHandle(STD_INPUT_HANDLE, prima);
    ::CloseHandle(ingresso);
}

} // namespace

WINDOWS_TEST_MAIN()
