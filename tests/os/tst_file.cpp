// An open file of the system layer, on both systems (under Wine for Windows): files that must be
// new, that refuse a link, that are emptied, read at a place and flushed, and the locks.

#include "common/avvisi_attesi.h"

#include "os/sistema.h"

#include "voci_di_prova.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#ifndef Q_OS_WIN
#include <fcntl.h>
#endif

namespace {

// A read lock on one byte of a file, held through a handle of its own as the database engine
// holds one on its index file while it has the database open.
class ByteTenuto {
public:
    ByteTenuto(const Os::Percorso& percorso, std::int64_t posizione)
    {
#ifdef Q_OS_WIN
        m_maniglia = ::CreateFileW(percorso.c_str(), GENERIC_READ | GENERIC_WRITE,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        m_dove.Offset = static_cast<DWORD>(posizione);
        m_tenuto = m_maniglia != INVALID_HANDLE_VALUE
            && ::LockFileEx(m_maniglia, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &m_dove);
#else
        m_fd = ::open(percorso.c_str(), O_RDWR | O_CLOEXEC);
        struct flock presa { };
        presa.l_type = F_RDLCK;
        presa.l_whence = SEEK_SET;
        presa.l_start = static_cast<off_t>(posizione);
        presa.l_len = 1;
        m_tenuto = m_fd >= 0 && ::fcntl(m_fd, F_OFD_SETLK, &presa) == 0;
#endif
    }
    ~ByteTenuto()
    {
        lascia();
    }
    ByteTenuto(const ByteTenuto&) = delete;
    ByteTenuto& operator=(const ByteTenuto&) = delete;

    bool tenuto() const
    {
        return m_tenuto;
    }
    // The handle closed, and its lock with it.
    void lascia()
    {
#ifdef Q_OS_WIN
        if (m_maniglia != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_maniglia);
        m_maniglia = INVALID_HANDLE_VALUE;
#else
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
#endif
        m_tenuto = false;
    }

private:
#ifdef Q_OS_WIN
    HANDLE m_maniglia = INVALID_HANDLE_VALUE;
    OVERLAPPED m_dove {};
#else
    int m_fd = -1;
#endif
    bool m_tenuto = false;
};

} // namespace

class TstFile : public QObject {
    Q_OBJECT

private slots:
    void init() { soloAvvisiAttesi(); }

    void linkIsSeenAndRefused()
    {
        QTemporaryDir c;
        const auto file = percorsoIn(c, QStringLiteral("vero"));
        const auto collegamento = percorsoIn(c, QStringLiteral("Vildaro.dat-wal"));
        scriviTesto(file, "dati");
        if (!creaCollegamento(file, collegamento))
            QSKIP("the system made no symbolic link that can be read back");
        QVERIFY(Os::voce(collegamento).tipo == Os::Tipo::Collegamento);
        QVERIFY(Os::voceSeguita(collegamento).tipo == Os::Tipo::File);
        QVERIFY(!Os::File(collegamento, Os::File::Modo::LeggiSenzaCollegamento).aperto());
        QVERIFY(!Os::File(collegamento, Os::File::Modo::Blocco).aperto());
        QVERIFY(!Os::File(collegamento, Os::File::Modo::CreaNuovo).aperto());
        QVERIFY(Os::File(collegamento, Os::File::Modo::Leggi).aperto());
        // Overwriting follows the link, which stays one.
        QVERIFY(Os::File(collegamento, Os::File::Modo::Sovrascrivi).scriviTutto("nuovi", 5));
        QVERIFY(Os::voce(collegamento).tipo == Os::Tipo::Collegamento);
        QCOMPARE(leggiTesto(file), QByteArray("nuovi"));
    }

    void newFileReplacesNothingAndIsTheOwnersAlone()
    {
        QTemporaryDir c;
        const auto file = percorsoIn(c, QStringLiteral("Vildaro.key"));
        {
            Os::File f(file, Os::File::Modo::CreaNuovo, 0600);
            QVERIFY(f.aperto());
            QVERIFY(f.scriviTutto("segreto", 7));
            QVERIFY(f.sincronizza());
        }
        QCOMPARE(leggiTesto(file), QByteArray("segreto"));
        // Flushed through a handle opened only to read, as the store flushes a file it has
        // built.
        QVERIFY(Os::File(file, Os::File::Modo::LeggiSenzaCollegamento).sincronizza());
        QVERIFY(!Os::File(file, Os::File::Modo::CreaNuovo, 0600).aperto());
#ifndef Q_OS_WIN
        QCOMPARE(errno, EEXIST);
#endif
        QCOMPARE(leggiTesto(file), QByteArray("segreto"));
        const Os::Voce v = Os::voce(file);
        QVERIFY(v.mia);
#ifdef Q_OS_WIN
        // Wine (8.0) takes a new file's access list and keeps the folder's (Everyone may read).
        if (v.permessi & 077u)
            QSKIP("the system kept the folder's access list on a new file");
#endif
        QCOMPARE(v.permessi & 077u, 0u);
    }

    void overwriteEmptiesBeforeWriting()
    {
        QTemporaryDir c;
        const auto file = percorsoIn(c, QStringLiteral("Vildaro.dat"));
        scriviTesto(file, "un contenuto lungo");
        {
            Os::File f(file, Os::File::Modo::Sovrascrivi, 0600);
            QVERIFY(f.aperto());
            QVERIFY(f.scriviTutto("corto", 5));
        }
        QCOMPARE(leggiTesto(file), QByteArray("corto"));
        const auto nuovo = percorsoIn(c, QStringLiteral("nuovo"));
        QVERIFY(Os::File(nuovo, Os::File::Modo::Sovrascrivi, 0600).aperto());
        QVERIFY(Os::voce(nuovo).tipo == Os::Tipo::File);
#ifndef Q_OS_WIN
        QCOMPARE(Os::voce(nuovo).permessi, 0600u);
#endif
        QVERIFY(!Os::File(percorsoIn(c, QStringLiteral("manca")), Os::File::Modo::Leggi).aperto());
    }

    // A read at a place: the bytes there whatever the last read was, fewer at the end, none past
    // it (not a failure).
    void readAtAPlace()
    {
        QTemporaryDir c;
        const auto file = percorsoIn(c, QStringLiteral("Vildaro.dat-wal"));
        scriviTesto(file, "0123456789");
        Os::File f(file, Os::File::Modo::LeggiSenzaCollegamento);
        QVERIFY(f.aperto());
        char dati[8] = {};
        QCOMPARE(f.leggi(dati, 2), std::int64_t(2));
        QCOMPARE(f.leggiDa(6, dati, 3), std::int64_t(3));
        QCOMPARE(QByteArray(dati, 3), QByteArray("678"));
        QCOMPARE(f.leggiDa(8, dati, 8), std::int64_t(2));
        QCOMPARE(QByteArray(dati, 2), QByteArray("89"));
        QCOMPARE(f.leggiDa(10, dati, 4), std::int64_t(0));
        QCOMPARE(f.leggiDa(4000, dati, 4), std::int64_t(0));
    }

    void lockShutsOthersOutUntilClosed()
    {
        QTemporaryDir c;
        const auto file = percorsoIn(c, QStringLiteral(".Vildaro-creazione.lock"));
        Os::File primo(file, Os::File::Modo::Blocco, 0600);
        QVERIFY(primo.aperto());
#ifndef Q_OS_WIN
        QCOMPARE(Os::voce(file).permessi, 0600u);
#endif
        QVERIFY(primo.bloccaSubito());
        Os::File secondo(file, Os::File::Modo::Blocco, 0600);
        QVERIFY(secondo.aperto());
        QVERIFY(!secondo.bloccaSubito());
#ifdef Q_OS_WIN
        // Windows is asked about a byte by trying a lock on it, which the whole file's lock
        // refuses.
        QVERIFY(secondo.byteBloccatoDaAltri(128));
#endif
        primo.chiudi();
        QVERIFY(secondo.bloccaSubito());
    }

    // The engine holds a shared lock on one byte of its index file while it has the database
    // open; the question sees it, this process's own lock included, and leaves it in place.
    void lockedByteIsSeenWithoutTouchingIt()
    {
        QTemporaryDir c;
        const auto file = percorsoIn(c, QStringLiteral("Vildaro.dat-shm"));
        scriviTesto(file, QByteArray(256, '\0'));
        Os::File domanda(file, Os::File::Modo::LeggiSenzaCollegamento);
        QVERIFY(domanda.aperto());
        QVERIFY(!domanda.byteBloccatoDaAltri(128));
        ByteTenuto presa(file, 128);
        QVERIFY(presa.tenuto());
        QVERIFY(domanda.byteBloccatoDaAltri(128));
        QVERIFY(!domanda.byteBloccatoDaAltri(129));
        QVERIFY(domanda.byteBloccatoDaAltri(128));
        presa.lascia();
        QVERIFY(!domanda.byteBloccatoDaAltri(128));
    }
};

QTEST_GUILESS_MAIN(TstFile)
#include "tst_file.moc"
