// The system layer's calls, on both systems (under Wine for Windows): what an entry is and whose,
// rights, renames and removals, the atomic write, the protection of the process and of its
// memory, what the system says of the program itself, the name that a C library opens, and the
// channel of the end requests.
// Where the systems answer differently, each case says what each one must answer.

#include "common/avvisi_attesi.h"

#include "os/sistema.h"

#include "voci_di_prova.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#ifndef Q_OS_WIN
#include <csignal>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

#ifdef Q_OS_WIN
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
    QVERIFY(::WriteConsoleInputW(ingresso, eventi.data(), DWORD(eventi.size()), &scritti));
    QCOMPARE(scritti, DWORD(eventi.size()));
}
#endif

QStringList nellaCartella(const QTemporaryDir& c)
{
    return QDir(c.path()).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
}

} // namespace

class TstSistema : public QObject {
    Q_OBJECT

private slots:
    void init() { soloAvvisiAttesi(); }

    void entryOfAFileAFolderAndNothing()
    {
        QTemporaryDir c;
        const auto file = percorsoIn(c, QStringLiteral("Vildaro.dat"));
        scriviTesto(file, "12345");
#ifndef Q_OS_WIN
        QVERIFY(::chmod(file.c_str(), 0640) == 0);
#endif
        const Os::Voce v = Os::voce(file);
        QVERIFY(v.tipo == Os::Tipo::File);
        QVERIFY(v.mia);
        QCOMPARE(v.dimensione, 5);
#ifdef Q_OS_WIN
        // Made with the folder's inherited rights: the users' group or Everyone may read it.
        QVERIFY(v.permessi & 077u);
        QVERIFY(!v.proprietario.empty());
#else
        QCOMPARE(v.permessi, 0640u);
        QCOMPARE(v.proprietario, std::to_string(::geteuid()));
#endif
        QVERIFY(Os::voceSeguita(file).tipo == Os::Tipo::File);
        QVERIFY(Os::voce(percorsoIn(c, QString())).tipo == Os::Tipo::Cartella);
        QVERIFY(Os::voce(percorsoIn(c, QStringLiteral("manca"))).tipo == Os::Tipo::Assente);
        // Two names of one file: the same identity; another file: another.
        const auto altro = percorsoIn(c, QStringLiteral("altro"));
        scriviTesto(altro, "x");
        const Os::Voce w = Os::voce(altro);
        QVERIFY(w.indice != v.indice || w.volume != v.volume);
        Os::File aperto(file, Os::File::Modo::Leggi);
        QCOMPARE(aperto.stato().indice, v.indice);
        QCOMPARE(aperto.stato().volume, v.volume);
    }

    // Reading is not writing: a folder that others may only read is no folder where they could
    // replace the database; one they may write is.
    void folderIsOpenToOthersOnlyWhenTheyMayWrite()
    {
        QTemporaryDir c;
        const auto cartella = percorsoIn(c, QString());
#ifdef Q_OS_WIN
        // The temporary folder's inherited rights (under Wine the Unix mode 0755).
#else
        QVERIFY(::chmod(cartella.c_str(), 0755) == 0);
#endif
        const Os::Voce v = Os::voceSeguita(cartella);
        QVERIFY(v.tipo == Os::Tipo::Cartella);
        QVERIFY(v.mia);
        QCOMPARE(v.permessi & 022u, 0u);
        QVERIFY(!Os::altriScrivonoIn(cartella));
        QVERIFY(Os::puoCreareIn(cartella));
#ifndef Q_OS_WIN
        QVERIFY(::chmod(cartella.c_str(), 0777) == 0);
        QVERIFY(Os::altriScrivonoIn(cartella));
        QVERIFY(::chmod(cartella.c_str(), 0700) == 0);
#endif
    }

    void openFileIsMadePrivate()
    {
        QTemporaryDir c;
        QFile f(c.filePath(QStringLiteral("chiave")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        const auto percorso = percorsoIn(c, QStringLiteral("chiave"));
#ifndef Q_OS_WIN
        // On Windows the folder's inherited rights let others read it already.
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
#endif
        QVERIFY(Os::voce(percorso).permessi & 077u);
        QVERIFY(Os::rendiPrivato(f.handle(), percorso));
        QVERIFY(Os::sincronizza(f.handle()));
        const Os::Voce v = Os::voce(percorso);
        QVERIFY(v.mia);
#ifdef Q_OS_WIN
        // Wine (8.0) accepts a file's new access list and keeps the old one.
        if (v.permessi & 077u)
            QSKIP("the system kept the file's old access list");
#endif
        QCOMPARE(v.permessi, 0600u);
    }

    void replaceTakesTheFilesPlaceAndRemoveRemovesIt()
    {
        QTemporaryDir c;
        const auto vecchio = percorsoIn(c, QStringLiteral("Vildaro.key"));
        const auto provvisorio = percorsoIn(c, QStringLiteral(".Vildaro.key-nuovo"));
        scriviTesto(vecchio, "vecchia");
        scriviTesto(provvisorio, "nuova");
        QVERIFY(Os::sostituisci(provvisorio, vecchio));
        QCOMPARE(leggiTesto(vecchio), QByteArray("nuova"));
        QVERIFY(Os::voce(provvisorio).tipo == Os::Tipo::Assente);
        Os::sincronizzaCartella(percorsoIn(c, QString()));
        QVERIFY(Os::togli(vecchio));
        QVERIFY(Os::voce(vecchio).tipo == Os::Tipo::Assente);
        QVERIFY(!Os::togli(vecchio));
        QVERIFY(!Os::ultimoErrore().empty());
#ifndef Q_OS_WIN
        QCOMPARE(QString::fromStdString(Os::ultimoErrore()),
            QString::fromLocal8Bit(std::strerror(ENOENT)));
#endif
    }

    // What stands at the name before, and what the folder holds after: the new bytes whole, the
    // rights asked for (an owner-only file keeps all its owner bits under any umask), nothing
    // hidden left beside it, and a link replaced, its target untouched.
    void atomicWriteReplacesWhateverStandsThere_data()
    {
        QTest::addColumn<QByteArray>("prima");
        QTest::addColumn<QByteArray>("contenuto");
        QTest::addColumn<unsigned>("permessi");
        QTest::addColumn<unsigned>("umask");
        QTest::addColumn<unsigned>("attesi");
        QTest::newRow("nothing there")
            << QByteArray() << QByteArray("segreto") << 0600u << 022u << 0600u;
        QTest::newRow("an old file")
            << QByteArray("vecchio") << QByteArray("nuovo") << 0600u << 022u << 0600u;
        QTest::newRow("a link") << QByteArray("link") << QByteArray("nuovo") << 0600u << 022u
                                << 0600u;
        QTest::newRow("empty bytes")
            << QByteArray("vecchio") << QByteArray() << 0600u << 022u << 0600u;
#ifndef Q_OS_WIN
        // Windows has no umask.
        QTest::newRow("owner only under a strict umask")
            << QByteArray() << QByteArray("segreto") << 0600u << 0277u << 0600u;
        QTest::newRow("shared rights less the umask")
            << QByteArray() << QByteArray("[Desktop Entry]") << 0755u << 027u << 0750u;
#endif
    }

    void atomicWriteReplacesWhateverStandsThere()
    {
        QFETCH(QByteArray, prima);
        QFETCH(QByteArray, contenuto);
        QFETCH(unsigned, permessi);
        QFETCH(unsigned, umask);
        QFETCH(unsigned, attesi);
        QTemporaryDir c;
        const auto file = percorsoIn(c, QStringLiteral("Vildaro.key"));
        const auto bersaglio = percorsoIn(c, QStringLiteral("altrove"));
        if (prima == "link") {
            scriviTesto(bersaglio, "intatto");
            if (!creaCollegamento(bersaglio, file))
                QSKIP("the system made no symbolic link that can be read back");
        } else if (!prima.isEmpty()) {
            scriviTesto(file, prima);
        }
#ifdef Q_OS_WIN
        Q_UNUSED(umask);
        const Os::EsitoScrittura esito = Os::scriviAtomicamente(
            file, contenuto.constData(), static_cast<std::size_t>(contenuto.size()), permessi);
#else
        const mode_t primaUmask = ::umask(static_cast<mode_t>(umask));
        const Os::EsitoScrittura esito = Os::scriviAtomicamente(
            file, contenuto.constData(), static_cast<std::size_t>(contenuto.size()), permessi);
        ::umask(primaUmask);
#endif
        QVERIFY2(bool(esito), esito.motivo.c_str());
        QVERIFY(Os::voce(file).tipo == Os::Tipo::File);
        QCOMPARE(leggiTesto(file), contenuto);
#ifdef Q_OS_WIN
        Q_UNUSED(attesi);
#else
        QCOMPARE(Os::voce(file).permessi, attesi);
#endif
        QStringList attesiNellaCartella { QStringLiteral("Vildaro.key") };
        if (prima == "link") {
            QCOMPARE(leggiTesto(bersaglio), QByteArray("intatto"));
            attesiNellaCartella.prepend(QStringLiteral("altrove"));
        }
        QCOMPARE(nellaCartella(c), attesiNellaCartella);
    }

    // A write that cannot end leaves the name as it was and nothing beside it, and says which
    // step failed.
    void atomicWriteThatFailsLeavesTheNameAsItWas()
    {
        QTemporaryDir c;
        const QByteArray nuovo("nuovo");

        const auto senzaCartella = percorsoIn(c, QStringLiteral("manca/Vildaro.key"));
        Os::EsitoScrittura esito
            = Os::scriviAtomicamente(senzaCartella, nuovo.constData(), 5, 0600);
        QVERIFY(esito.fallito == Os::EsitoScrittura::Passo::Crea);
        QVERIFY(!esito.motivo.empty());
#ifndef Q_OS_WIN
        QCOMPARE(
            QString::fromLocal8Bit(esito.motivo), QString::fromLocal8Bit(std::strerror(ENOENT)));
#endif

        // A folder that holds something cannot be renamed over.
        const auto cartella = percorsoIn(c, QStringLiteral("Vildaro.key"));
        QVERIFY(QDir(c.path()).mkdir(QStringLiteral("Vildaro.key")));
        scriviTesto(percorsoIn(c, QStringLiteral("Vildaro.key/dentro")), "intatto");
        esito = Os::scriviAtomicamente(cartella, nuovo.constData(), 5, 0600);
        QVERIFY(esito.fallito == Os::EsitoScrittura::Passo::Sostituisci);
        QVERIFY(!esito.motivo.empty());
        QVERIFY(Os::voce(cartella).tipo == Os::Tipo::Cartella);
        QCOMPARE(
            leggiTesto(percorsoIn(c, QStringLiteral("Vildaro.key/dentro"))), QByteArray("intatto"));
        QCOMPARE(nellaCartella(c), QStringList { QStringLiteral("Vildaro.key") });
    }

    void memoryIsWipedAndTheProcessProtected()
    {
        char segreto[] = "password";
        Os::cancellaMemoria(segreto, sizeof segreto);
        for (const char carattere : segreto)
            QCOMPARE(carattere, '\0');
        QVERIFY(Os::proteggiProcesso());
#ifdef Q_OS_LINUX
        // No core, and no other process of the user may attach or read the memory.
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
#endif
#ifndef Q_OS_WIN
        rlimit limite {};
        QVERIFY(::getrlimit(RLIMIT_CORE, &limite) == 0);
        QCOMPARE(limite.rlim_cur, rlim_t(0));
#endif
    }

    // Bytes typed on a terminal come in the locale's encoding: they reach the program as the
    // same text in UTF-8, and bytes that are no text of that encoding are refused. Windows gives
    // them back as they are: its console is read as UTF-16 (rigaDalConsole).
    void terminalBytesInTheLocalesEncoding_data()
    {
        QTest::addColumn<QByteArray>("digitati");
        QTest::addColumn<QByteArray>("codifica");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<QByteArray>("attesi");
#ifdef Q_OS_WIN
        QTest::newRow("the bytes as they are")
            << QByteArray("p\xe0ss \xa4") << QByteArray("ISO-8859-15") << true
            << QByteArray("p\xe0ss \xa4");
#else
        QTest::newRow("Latin-9, accents and the euro")
            << QByteArray("p\xe0ss \xe8 \xa4") << QByteArray("ISO-8859-15") << true
            << QStringLiteral("pàss è €").toUtf8();
        QTest::newRow("UTF-8 stays as it is") << QByteArray("p\xc3\xa0ss") << QByteArray("UTF-8")
                                              << true << QStringLiteral("pàss").toUtf8();
        QTest::newRow("not text of ASCII")
            << QByteArray("p\xe0ss") << QByteArray("ANSI_X3.4-1968") << false << QByteArray();
#endif
    }

    void terminalBytesInTheLocalesEncoding()
    {
        QFETCH(QByteArray, digitati);
        QFETCH(QByteArray, codifica);
        QFETCH(bool, valido);
        QFETCH(QByteArray, attesi);
        const std::optional<std::string> testo
            = Os::testoDelTerminale(digitati.toStdString(), codifica.constData());
        QCOMPARE(testo.has_value(), valido);
        if (valido)
            QCOMPARE(QByteArray::fromStdString(*testo), attesi);
    }

    // A line typed in a console whose code page is 850 (an Italian cmd) arrives as the console's
    // own text: the accented letters whole, the euro sign (which 850 lacks) too; a line longer
    // than allowed is refused rather than cut. A POSIX terminal gives bytes instead.
    void consoleLineArrivesAsTyped()
    {
#ifdef Q_OS_WIN
        DWORD modo = 0;
        if (!::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &modo)) {
            ::FreeConsole();
            if (!::AllocConsole())
                QSKIP("no console can be made here");
        }
        const HANDLE ingresso = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        QVERIFY(ingresso != INVALID_HANDLE_VALUE);
        const HANDLE prima = ::GetStdHandle(STD_INPUT_HANDLE);
        QVERIFY(::SetStdHandle(STD_INPUT_HANDLE, ingresso));
        const auto rimetti = qScopeGuard([&] {
            ::FlushConsoleInputBuffer(ingresso);
            ::SetStdHandle(STD_INPUT_HANDLE, prima);
            ::CloseHandle(ingresso);
        });
        QVERIFY(::SetConsoleCP(850));
        QVERIFY(::SetConsoleMode(ingresso, ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT));
        QVERIFY(Os::ingressoDaTerminale());

        digitaNelConsole(ingresso, L"pàss wòrd €ÈÙ\r");
        const std::optional<std::wstring> riga = Os::rigaDalConsole(100);
        QVERIFY(riga.has_value());
        QCOMPARE(QString::fromStdWString(*riga), QStringLiteral("pàss wòrd €ÈÙ"));

        digitaNelConsole(ingresso, std::wstring(300, L'è') + L"\r");
        QVERIFY(!Os::rigaDalConsole(100).has_value());
#else
        QVERIFY(!Os::rigaDalConsole(100).has_value());
#endif
    }

    void ownProgramAndHomeComeFromTheSystem()
    {
        QCOMPARE(QFileInfo(Base::testoDelPercorso(Os::eseguibile())).canonicalFilePath(),
            QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        const Os::Percorso casa = Os::cartellaPersonale();
        QVERIFY(casa.is_absolute());
        QVERIFY(QFileInfo(Base::testoDelPercorso(casa)).isDir());
#ifndef Q_OS_WIN
        // The account's home, not what the environment says: the shortcut library falls back on
        // it exactly when HOME says nothing.
        const passwd* utente = ::getpwuid(::getuid());
        QVERIFY(utente != nullptr);
        QCOMPARE(Base::testoDelPercorso(casa), QString::fromLocal8Bit(utente->pw_dir));
        QTemporaryDir altrove;
        const QByteArray prima = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(altrove.path()));
        const Os::Percorso conHome = Os::cartellaPersonale();
        qunsetenv("HOME");
        const Os::Percorso senzaHome = Os::cartellaPersonale();
        qputenv("HOME", prima);
        QCOMPARE(conHome, casa);
        QCOMPARE(senzaHome, casa);
#endif
    }

    // A C library's fopen() opens the file by the name the layer gives, whatever the letters of
    // its folder: on Windows an accented one as it is in the ANSI code page, one with letters
    // outside that code page by its short name.
    void pathForFopenOpensTheFileWhateverItsLetters_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::newRow("accented") << QStringLiteral("fusi di Zoë è");
        QTest::newRow("outside the code page") << QStringLiteral("fusi ĀŁ 中文");
    }
    void pathForFopenOpensTheFileWhateverItsLetters()
    {
        QFETCH(QString, nome);
        QTemporaryDir base;
        const QString cartella = base.filePath(nome);
        QVERIFY(QDir().mkpath(cartella));
        QFile scritto(cartella + QStringLiteral("/zones.tab"));
        QVERIFY(scritto.open(QIODevice::WriteOnly));
        scritto.write("Europe/Rome");
        scritto.close();
        const std::optional<std::string> perFopen
            = Os::percorsoPerFopen(Base::percorsoOs(cartella));
        QVERIFY(perFopen.has_value());
        FILE* f = std::fopen((*perFopen + "/zones.tab").c_str(), "rb");
        QVERIFY(f != nullptr);
        const auto chiudi = qScopeGuard([&] { std::fclose(f); });
        char letto[16] = {};
        QCOMPARE(std::fread(letto, 1, sizeof letto - 1, f), std::size_t(11));
        QCOMPARE(QByteArray(letto), QByteArray("Europe/Rome"));
    }

    // Windows gives the command line in its wide form, every letter of it, as Qt reads it;
    // POSIX's argv already is the system's own form.
    void wideArgumentsComeFromTheCommandLine()
    {
        const auto argomenti = Os::argomentiEstesi();
#ifdef Q_OS_WIN
        QVERIFY(argomenti.has_value());
        QStringList letti;
        for (const std::wstring& a : *argomenti)
            letti.append(QString::fromStdWString(a));
        QCOMPARE(letti, QCoreApplication::arguments().mid(1));
#else
        QVERIFY(!argomenti.has_value());
#endif
    }

    void endRequestReachesTheChannel()
    {
        const std::intptr_t canale = Os::canaleDiFine();
        QVERIFY(canale != Os::nessunCanale);
        QCOMPARE(Os::canaleDiFine(), canale);
#ifdef Q_OS_WIN
        // An event that nothing has set yet: the console's close, the logoff and the shutdown
        // set it, and no test can send those.
        QCOMPARE(::WaitForSingleObject(reinterpret_cast<HANDLE>(canale), 0), DWORD(WAIT_TIMEOUT));
#else
        pollfd attesa { static_cast<int>(canale), POLLIN, 0 };
        QCOMPARE(::poll(&attesa, 1, 0), 0);
        QVERIFY(::raise(SIGHUP) == 0);
        QCOMPARE(::poll(&attesa, 1, 1000), 1);
        Os::svuotaCanaleDiFine(canale);
        QCOMPARE(::poll(&attesa, 1, 0), 0);
#endif
    }
};

QTEST_GUILESS_MAIN(TstSistema)
#include "tst_sistema.moc"
