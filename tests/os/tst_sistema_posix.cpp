// The POSIX side of the system layer, with the same cases as its Windows side under Wine plus
// what Wine cannot show: links refused where a link must not be, rights kept on new files, the
// lock byte asked about without touching it, and the channel of SIGHUP.

#include "common/avvisi_attesi.h"

#include "os/sistema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty name gives the folder's own path, since QTemporaryDir::filePath() adds nothing to it.
// encodeName() turns the text into the bytes that Qt itself uses for file names.
Os::Percorso in(const QTemporaryDir& cartella, const char* nome)
{
    return Os::Percorso(
        QFile::encodeName(cartella.filePath(QString::fromLatin1(nome))).toStdString());
}

// The bytes go in through QFile, not through the layer being tested. Each return closes the file,
// so what follows sees it complete. A check that fails here leaves only this helper: the case is
// marked failed, but its next lines still run.
void scriviTesto(const Os::Percorso& percorso, const QByteArray& testo)
{
    QFile f(QString::fromStdString(percorso.string()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(testo), testo.size());
}

// Reads back through Os::File. A file that does not open gives a marker text, not empty bytes,
// because one case expects an empty file and the two must not be confused.
QByteArray leggiTesto(const Os::Percorso& percorso)
{
    Os::File f(percorso, Os::File::Modo::Leggi);
    if (!f.aperto())
        return "(non si apre)";
    QByteArray testo;
    // A small block makes longer texts take several reads: the 15 bytes of "[Desktop Entry]" come
    // as 7, 7 and 1, then 0 ends the loop.
    char blocco[7];
    for (std::int64_t n; (n = f.leggi(blocco, sizeof blocco)) > 0;)
        testo.append(blocco, static_cast<qsizetype>(n));
    return testo;
}

} // namespace

class TstSistemaPosix : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row.
    void init() { soloAvvisiAttesi(); }

    void entryOfAFileAFolderAndNothing()
    {
        QTemporaryDir c;
        const auto file = in(c, "Vildaro.dat");
        scriviTesto(file, "12345");
        // chmod() sets the rights exactly, whatever the umask left at creation. The group's read
        // bit makes them differ from an owner-only file.
        QVERIFY(::chmod(file.c_str(), 0640) == 0);
        const Os::Voce v = Os::voce(file);
        QVERIFY(v.tipo == Os::Tipo::File);
        QVERIFY(v.mia);
        QCOMPARE(v.dimensione, 5);
        QCOMPARE(v.permessi, 0640u);
        // The owner is the user's number as decimal text. A new file belongs to the effective
        // user, hence geteuid().
        QCOMPARE(v.proprietario, std::to_string(::geteuid()));
        QVERIFY(Os::voce(in(c, "")).tipo == Os::Tipo::Cartella);
        QVERIFY(Os::voce(in(c, "manca")).tipo == Os::Tipo::Assente);
        // The identity found through the name and the one found through the open file must agree;
        // that is how a file once looked at can be recognized after opening.
        Os::File aperto(file, Os::File::Modo::Leggi);
        QCOMPARE(aperto.stato().indice, v.indice);
        QCOMPARE(aperto.stato().volume, v.volume);
    }

    // The link points to an ordinary readable file, so each refusal below is owed to the link
    // itself and not to its target.
    void linkIsSeenAndRefused()
    {
        QTemporaryDir c;
        const auto file = in(c, "vero");
        const auto collegamento = in(c, "Vildaro.dat-wal");
        scriviTesto(file, "dati");
        QVERIFY(::symlink(file.c_str(), collegamento.c_str()) == 0);
        QVERIFY(Os::voce(collegamento).tipo == Os::Tipo::Collegamento);
        QVERIFY(Os::voceSeguita(collegamento).tipo == Os::Tipo::File);
        // voce() describes the link, voceSeguita() what it leads to. These three modes refuse the
        // name, while plain Leggi goes through to the target.
        QVERIFY(!Os::File(collegamento, Os::File::Modo::LeggiSenzaCollegamento).aperto());
        QVERIFY(!Os::File(collegamento, Os::File::Modo::Blocco).aperto());
        QVERIFY(!Os::File(collegamento, Os::File::Modo::CreaNuovo).aperto());
        QVERIFY(Os::File(collegamento, Os::File::Modo::Leggi).aperto());
        // Overwriting follows the link, which stays one.
        QVERIFY(Os::File(collegamento, Os::File::Modo::Sovrascrivi).scriviTutto("nuovi", 5));
        QVERIFY(Os::voce(collegamento).tipo == Os::Tipo::Collegamento);
        QCOMPARE(leggiTesto(file), QByteArray("nuovi"));
    }

    // The inner block closes the new file before it is read back. The second creation must then
    // fail and leave the first content whole.
    void newFileReplacesNothingAndHasTheRightsAsked()
    {
        QTemporaryDir c;
        const auto file = in(c, "Vildaro.key");
        {
            Os::File f(file, Os::File::Modo::CreaNuovo, 0600);
            QVERIFY(f.aperto());
            QVERIFY(f.scriviTutto("segreto", 7));
            QVERIFY(f.sincronizza());
        }
        QCOMPARE(leggiTesto(file), QByteArray("segreto"));
        QVERIFY(!Os::File(file, Os::File::Modo::CreaNuovo, 0600).aperto());
        // errno is read after the temporary Os::File is gone, so its destructor must not change
        // the reason that the failed opening left.
        QCOMPARE(errno, EEXIST);
        QCOMPARE(leggiTesto(file), QByteArray("segreto"));
        // Only the bits of group and others are checked: a umask can take bits away from 0600 but
        // never add any, so these are zero under any umask.
        QCOMPARE(Os::voce(file).permessi & 077u, 0u);
    }

    void openFileIsMadePrivate()
    {
        QTemporaryDir c;
        QFile f(c.filePath(QStringLiteral("chiave")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Rights 0604: the bit for others gives the next check something to find, and
        // rendiPrivato() something to take away while the file stays open.
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        const auto percorso = in(c, "chiave");
        QVERIFY(Os::voce(percorso).permessi & 077u);
        QVERIFY(Os::rendiPrivato(f.handle(), percorso));
        QVERIFY(Os::sincronizza(f.handle()));
        QCOMPARE(Os::voce(percorso).permessi, 0600u);
    }

    // The old text is longer than the new one on purpose. Without the emptying, "corto" over "un
    // contenuto lungo" would read "cortontenuto lungo".
    void overwriteEmptiesBeforeWriting()
    {
        QTemporaryDir c;
        const auto file = in(c, "Vildaro.dat");
        scriviTesto(file, "un contenuto lungo");
        {
            Os::File f(file, Os::File::Modo::Sovrascrivi, 0600);
            QVERIFY(f.aperto());
            QVERIFY(f.scriviTutto("corto", 5));
        }
        QCOMPARE(leggiTesto(file), QByteArray("corto"));
        const auto nuovo = in(c, "nuovo");
        // The same mode also creates a file that is missing, and then the rights passed to it
        // apply.
        QVERIFY(Os::File(nuovo, Os::File::Modo::Sovrascrivi, 0600).aperto());
        QCOMPARE(Os::voce(nuovo).permessi, 0600u);
    }

    // A read at a place: the bytes there whatever the last read was, fewer at the end, none past
    // it.
    void readAtAPlace()
    {
        QTemporaryDir c;
        const auto file = in(c, "Vildaro.dat-wal");
        scriviTesto(file, "0123456789");
        Os::File f(file, Os::File::Modo::LeggiSenzaCollegamento);
        QVERIFY(f.aperto());
        char dati[8] = {};
        // This read moves the file's own position to 2; the next one must still start at 6 and
        // give "678".
        QCOMPARE(f.leggi(dati, 2), std::int64_t(2));
        QCOMPARE(f.leggiDa(6, dati, 3), std::int64_t(3));
        QCOMPARE(QByteArray(dati, 3), QByteArray("678"));
        // Eight bytes are asked for at place 8 of a 10-byte file: only places 8 and 9 exist, so
        // the answer is 2.
        QCOMPARE(f.leggiDa(8, dati, 8), std::int64_t(2));
        QCOMPARE(QByteArray(dati, 2), QByteArray("89"));
        // Place 10 is exactly the end and 4000 is far past it: both give 0, the plain end of the
        // file, not an error.
        QCOMPARE(f.leggiDa(10, dati, 4), std::int64_t(0));
        QCOMPARE(f.leggiDa(4000, dati, 4), std::int64_t(0));
    }

    void replaceTakesTheFilesPlaceAndRemoveRemovesIt()
    {
        QTemporaryDir c;
        const auto vecchio = in(c, "Vildaro.key");
        const auto provvisorio = in(c, ".Vildaro.key-nuovo");
        scriviTesto(vecchio, "vecchia");
        scriviTesto(provvisorio, "nuova");
        QVERIFY(Os::sostituisci(provvisorio, vecchio));
        QCOMPARE(leggiTesto(vecchio), QByteArray("nuova"));
        QVERIFY(Os::voce(provvisorio).tipo == Os::Tipo::Assente);
        // A rename changes the folder's entries, not the file's bytes, so it is the folder that
        // gets synchronized.
        Os::sincronizzaCartella(in(c, ""));
        QVERIFY(Os::togli(vecchio));
        // The second removal finds nothing and must say so. ultimoErrore() is asked straight after
        // it, before another call can change the reason.
        QVERIFY(!Os::togli(vecchio));
        QCOMPARE(QString::fromStdString(Os::ultimoErrore()),
            QString::fromLocal8Bit(std::strerror(ENOENT)));
    }

    // What stands at the name before, and what the folder holds after: the new bytes whole, the
    // rights asked for (an owner-only file keeps all its owner bits under any umask), nothing
    // hidden left beside it, and a link replaced, its target untouched.
    void atomicWriteReplacesWhateverStandsThere_data()
    {
        // In this column "link" is a marker that makes the case create a symbolic link; empty
        // bytes mean that nothing stands at the name.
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
        // With nothing to write, the old file must still give way to an empty one.
        QTest::newRow("empty bytes")
            << QByteArray("vecchio") << QByteArray() << 0600u << 022u << 0600u;
        // The umask alone would turn 0600 into 0400 (0600 & ~0277), so the owner's write bit has
        // to be given back explicitly.
        QTest::newRow("owner only under a strict umask")
            << QByteArray() << QByteArray("segreto") << 0600u << 0277u << 0600u;
        // 0755 & ~027 is 0750: the group loses nothing, as it had no write bit, and others lose
        // read and execute.
        QTest::newRow("shared rights less the umask")
            << QByteArray() << QByteArray("[Desktop Entry]") << 0755u << 027u << 0750u;
    }

    void atomicWriteReplacesWhateverStandsThere()
    {
        QFETCH(QByteArray, prima);
        QFETCH(QByteArray, contenuto);
        QFETCH(unsigned, permessi);
        QFETCH(unsigned, umask);
        QFETCH(unsigned, attesi);
        QTemporaryDir c;
        const auto file = in(c, "Vildaro.key");
        const auto bersaglio = in(c, "altrove");
        if (prima == "link") {
            scriviTesto(bersaglio, "intatto");
            QVERIFY(::symlink(bersaglio.c_str(), file.c_str()) == 0);
        } else if (!prima.isEmpty()) {
            scriviTesto(file, prima);
        }
        // The umask belongs to the whole process. It is changed only after the starting files are
        // made, and put back before the first check, because a failed check returns at once and
        // would leave it to the cases that follow. The local variable hides the function, hence
        // the "::".
        const mode_t primaUmask = ::umask(static_cast<mode_t>(umask));
        const Os::EsitoScrittura esito = Os::scriviAtomicamente(
            file, contenuto.constData(), static_cast<std::size_t>(contenuto.size()), permessi);
        ::umask(primaUmask);
        QVERIFY2(bool(esito), esito.motivo.c_str());
        // voce() does not follow links, so File here proves that the link itself was replaced.
        QVERIFY(Os::voce(file).tipo == Os::Tipo::File);
        QCOMPARE(leggiTesto(file), contenuto);
        QCOMPARE(Os::voce(file).permessi, attesi);
        QStringList attesiNellaCartella { QStringLiteral("Vildaro.key") };
        if (prima == "link") {
            QCOMPARE(leggiTesto(bersaglio), QByteArray("intatto"));
            // Appended, not prepended: QDir::Name without IgnoreCase puts the capital V before the
            // small a.
            attesiNellaCartella.append(QStringLiteral("altrove"));
        }
        // QDir::Hidden lets a leftover provisional file with a leading dot show up in the list.
        QCOMPARE(QDir(c.path()).entryList(
                     QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            attesiNellaCartella);
    }

    // A write that cannot end leaves the name as it was and nothing beside it, and says which
    // step failed.
    void atomicWriteThatFailsLeavesTheNameAsItWas()
    {
        QTemporaryDir c;
        const QByteArray nuovo("nuovo");

        const auto senzaCartella = in(c, "manca/Vildaro.key");
        Os::EsitoScrittura esito
            = Os::scriviAtomicamente(senzaCartella, nuovo.constData(), 5, 0600);
        // The folder "manca" does not exist, so the write already stops at creating its file.
        QVERIFY(esito.fallito == Os::EsitoScrittura::Passo::Crea);
        QCOMPARE(
            QString::fromLocal8Bit(esito.motivo), QString::fromLocal8Bit(std::strerror(ENOENT)));

        // A folder that holds something cannot be renamed over.
        const auto cartella = in(c, "Vildaro.key");
        QVERIFY(QDir(c.path()).mkdir(QStringLiteral("Vildaro.key")));
        scriviTesto(in(c, "Vildaro.key/dentro"), "intatto");
        esito = Os::scriviAtomicamente(cartella, nuovo.constData(), 5, 0600);
        // Here the failure comes only at the replacing step, so the listing at the end also shows
        // that no provisional file was left behind.
        QVERIFY(esito.fallito == Os::EsitoScrittura::Passo::Sostituisci);
        QVERIFY(!esito.motivo.empty());
        QVERIFY(Os::voce(cartella).tipo == Os::Tipo::Cartella);
        QCOMPARE(leggiTesto(in(c, "Vildaro.key/dentro")), QByteArray("intatto"));
        QCOMPARE(QDir(c.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("Vildaro.key") });
    }

    // Both files are opened by this one process, so the lock must belong to the opening and not to
    // the process: an ordinary fcntl() lock would not keep the second out. The refusal must also
    // come at once, since waiting here would never end.
    void lockShutsOthersOutUntilClosed()
    {
        QTemporaryDir c;
        const auto file = in(c, ".Vildaro-creazione.lock");
        Os::File primo(file, Os::File::Modo::Blocco, 0600);
        QVERIFY(primo.aperto());
        QCOMPARE(Os::voce(file).permessi, 0600u);
        QVERIFY(primo.bloccaSubito());
        Os::File secondo(file, Os::File::Modo::Blocco, 0600);
        // Opening the lock file is allowed while another holds it; only taking the lock is
        // refused.
        QVERIFY(secondo.aperto());
        QVERIFY(!secondo.bloccaSubito());
        primo.chiudi();
        QVERIFY(secondo.bloccaSubito());
    }

    // The engine holds a shared lock on one byte of its index file while it has the database
    // open; the question sees it, this process's own lock included, and leaves it in place.
    void lockedByteIsSeenWithoutTouchingIt()
    {
        QTemporaryDir c;
        const auto file = in(c, "Vildaro.dat-shm");
        scriviTesto(file, QByteArray(256, '\0'));
        Os::File domanda(file, Os::File::Modo::LeggiSenzaCollegamento);
        QVERIFY(!domanda.byteBloccatoDaAltri(128));
        const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // The braces set every field to zero. Linux requires l_pid to be 0 for the F_OFD commands,
        // or fcntl() fails with EINVAL.
        struct flock presa { };
        presa.l_type = F_RDLCK;
        presa.l_whence = SEEK_SET;
        presa.l_start = 128;
        presa.l_len = 1;
        // An F_OFD lock belongs to this open file description, so a question through another
        // descriptor sees it even within the same process. Being shared, it conflicts only with an
        // exclusive lock.
        QVERIFY(::fcntl(fd, F_OFD_SETLK, &presa) == 0);
        QVERIFY(domanda.byteBloccatoDaAltri(128));
        // The lock covers one byte, so its neighbour must be free. Asking about 128 once more
        // shows that the earlier question did not release it.
        QVERIFY(!domanda.byteBloccatoDaAltri(129));
        QVERIFY(domanda.byteBloccatoDaAltri(128));
        ::close(fd);
        // Closing the only descriptor releases the lock, and the answer must follow: it is the
        // present state, not a remembered one.
        QVERIFY(!domanda.byteBloccatoDaAltri(128));
    }

    void memoryIsWiped()
    {
        char segreto[] = "password";
        // sizeof counts the closing zero as well, so all 9 bytes of the array are wiped and
        // checked.
        Os::cancellaMemoria(segreto, sizeof segreto);
        for (const char byte : segreto)
            QCOMPARE(byte, '\0');
    }

    // Bytes typed on a terminal come in the locale's encoding: they reach the program as the
    // same text in UTF-8, and bytes that are no text of that encoding are refused.
    void terminalBytesInTheLocalesEncoding_data()
    {
        QTest::addColumn<QByteArray>("byte");
        QTest::addColumn<QByteArray>("codifica");
        QTest::addColumn<QString>("atteso");
        QTest::addColumn<bool>("valido");
        // In ISO-8859-15 the byte A4 is the euro sign, whereas in ISO-8859-1 it is the generic
        // currency sign: taking one for the other would show here.
        QTest::newRow("Latin-9, accents and the euro")
            << QByteArray("p\xe0ss \xe8 \xa4") << QByteArray("ISO-8859-15")
            << QStringLiteral("pàss è €") << true;
        QTest::newRow("UTF-8 stays as it is")
            << QByteArray("p\xc3\xa0ss") << QByteArray("UTF-8") << QStringLiteral("pàss") << true;
        // ANSI_X3.4-1968 is the name that glibc gives to ASCII, as in the C locale. The byte E0 is
        // above 7F, so no text can come of it.
        QTest::newRow("not text of ASCII")
            << QByteArray("p\xe0ss") << QByteArray("ANSI_X3.4-1968") << QString() << false;
    }
    void terminalBytesInTheLocalesEncoding()
    {
        QFETCH(QByteArray, byte);
        QFETCH(QByteArray, codifica);
        QFETCH(QString, atteso);
        QFETCH(bool, valido);
        const std::optional<std::string> testo
            = Os::testoDelTerminale(byte.toStdString(), codifica.constData());
        // The text is compared only when one is expected, as an empty optional must not be
        // dereferenced.
        QCOMPARE(testo.has_value(), valido);
        if (valido)
            QCOMPARE(QString::fromStdString(*testo), atteso);
    }

    void ownProgramAndHomeComeFromTheSystem()
    {
        QCOMPARE(QString::fromStdString(Os::eseguibile().string()),
            QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        // The account's home, not what the environment says: the shortcut library falls back on
        // it exactly when HOME says nothing.
        const Os::Percorso casa = Os::cartellaPersonale();
        // getpwuid() returns storage of the C library that a later call may overwrite, so pw_dir
        // is read before the home is asked for again.
        const passwd* utente = ::getpwuid(::getuid());
        QVERIFY(utente != nullptr);
        QCOMPARE(QString::fromStdString(casa.string()), QString::fromLocal8Bit(utente->pw_dir));
        QTemporaryDir altrove;
        const QByteArray prima = qgetenv("HOME");
        // HOME names a folder that really exists, so it cannot be passed over merely for being
        // missing.
        qputenv("HOME", QFile::encodeName(altrove.path()));
        const Os::Percorso conHome = Os::cartellaPersonale();
        qunsetenv("HOME");
        const Os::Percorso senzaHome = Os::cartellaPersonale();
        // HOME is set again before the comparisons, because a failed one leaves the function at
        // once.
        qputenv("HOME", prima);
        QCOMPARE(conHome, casa);
        QCOMPARE(senzaHome, casa);
    }

    void endSignalReachesTheChannel()
    {
        // The channel must be asked for before the signal is raised: the default action of SIGHUP
        // ends the process. Asking twice must give the same channel.
        const std::intptr_t canale = Os::canaleDiFine();
        QVERIFY(canale != Os::nessunCanale);
        QCOMPARE(Os::canaleDiFine(), canale);
        pollfd attesa { static_cast<int>(canale), POLLIN, 0 };
        // A timeout of 0 only looks: nothing may be waiting yet. After the signal, poll() waits up
        // to a second for the one descriptor to become readable.
        QCOMPARE(::poll(&attesa, 1, 0), 0);
        QVERIFY(::raise(SIGHUP) == 0);
        QCOMPARE(::poll(&attesa, 1, 1000), 1);
        // Without the emptying the channel would stay readable, and an end request already handled
        // would look like a new one.
        Os::svuotaCanaleDiFine(canale);
        QCOMPARE(::poll(&attesa, 1, 0), 0);
    }
};

// The guiless main creates a QCoreApplication, which applicationFilePath() needs, and no display.
// The moc file is included because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_GUILESS_MAIN(TstSistemaPosix)
#include "tst_sistema_posix.moc"
