#include "app/avvio.h"

#include "app/interfaccia_qt.h"
#include "generale/generale.h"
#include "mainwindow/frm_main.h"
#include "platform/fine_sessione.h"
#include "platform/fonts.h"
#include "platform/message_box.h"
#include "store/sistema_qt.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTranslator>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#endif

namespace Avvio {

namespace {

InterfacciaQt& interfacciaQt()
{
    static InterfacciaQt interfaccia;
    return interfaccia;
}

// $XDG_RUNTIME_DIR when it is a folder of this user that nobody else may
// write; empty otherwise.
QString cartellaRuntimePrivata()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !runtime.startsWith('/'))
        return {};
    const Os::Voce st = Os::voce(Store::percorsoOs(QFile::decodeName(runtime)));
    if (st.tipo != Os::Tipo::Cartella || !st.mia || (st.permessi & 022) != 0)
        return {};
    return QFile::decodeName(runtime);
}

// A process killed between creating its lock file and writing its id in it
// leaves an empty file that no check can call stale. The holder of a lock
// keeps a kernel lock on the file: when nobody holds one, the empty file is
// nobody's.
bool bloccoVuotoAbbandonato(const QString& percorso)
{
    Os::File f(Store::percorsoOs(percorso), Os::File::Modo::LeggiSenzaCollegamento);
    if (!f.aperto())
        return false;
    const Os::Voce st = f.stato();
    return st.tipo == Os::Tipo::File && st.dimensione == 0 && f.bloccaSubito();
}

} // namespace

void collega()
{
    Generale::impostaInterfaccia(&interfacciaQt());
}

frmMain* finestraSeEsiste()
{
    return interfacciaQt().finestraPrincipale();
}

QString percorsoBlocco(const QString& cartellaProgramma)
{
    // Only a folder that no other user can write: anyone who can create the
    // lock first makes every start say that another instance is running.
    const QString runtime = cartellaRuntimePrivata();
    if (runtime.isEmpty())
        return QDir(cartellaProgramma).filePath(QStringLiteral(".Vildaro.lock"));
    const QByteArray impronta = QCryptographicHash::hash(
        QDir(cartellaProgramma).canonicalPath().toUtf8(), QCryptographicHash::Sha256)
                                    .toHex()
                                    .left(16);
    return QDir(runtime).filePath(
        QStringLiteral("vildaro-%1.lock").arg(QString::fromLatin1(impronta)));
}

bool prendiBlocco(QLockFile& blocco)
{
    // A running instance never refreshes its lock, so age must not make it
    // stale; a lock whose process is gone is taken over all the same.
    blocco.setStaleLockTime(0);
    if (blocco.tryLock(0))
        return true;
    // A lock that cannot be made at all (a folder nobody may write) says
    // nothing about another instance: the start goes on, and the database's
    // own open says what is wrong with the folder.
    if (blocco.error() != QLockFile::LockFailedError)
        return true;
    if (!bloccoVuotoAbbandonato(blocco.fileName()))
        return false;
    QFile::remove(blocco.fileName());
    return blocco.tryLock(0);
}

QStringList argomentiDelProgramma(int argc, const char* const* argv)
{
    QStringList argomenti;
#ifdef Q_OS_WIN
    // argv holds the ANSI code page's form, which loses every letter outside it: the wide
    // command line has them all.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    int n = 0;
    wchar_t** parole = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    if (parole) {
        for (int i = 1; i < n; ++i)
            argomenti.append(QString::fromWCharArray(parole[i]));
        ::LocalFree(parole);
        return argomenti;
    }
#endif
    for (int i = 1; i < argc; ++i)
        argomenti.append(QString::fromLocal8Bit(argv[i]));
    return argomenti;
}

void caricaTraduzioni()
{
    static QTranslator qtbase;
    if (qtbase.isEmpty()
        && qtbase.load(QStringLiteral("qtbase_it"), Platform::cartellaTraduzioniQt()))
        QCoreApplication::installTranslator(&qtbase);
}

int esegui(const QString& cartellaProgramma, const QStringList& argomenti, bool istanzaPrecedente)
{
    // The database opens on a thread of its own while the rest of the start goes on here; no
    // window is shown before Main's pass, which waits for that open.
    collega();
    Generale::impostaContesto({ cartellaProgramma, argomenti.join(u' '), istanzaPrecedente });
    Generale::preparaApertura();

    caricaTraduzioni();
    Platform::installaSostitutiDeiFont();
    QApplication::setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The hidden window that a pass may create must not keep the program
    // running on its own; the program ends through Esci or when Main shows nothing.
    QApplication::setQuitOnLastWindowClosed(false);

    // The window refuses every close request; the end of the session and SIGTERM or SIGHUP end
    // the program as "Esci" does, closing the database.
    Platform::FineSessione::installa([] { Generale::Esci(); });

    try {
        Generale::Main();
    } catch (const Store::ErroreDiArchivio& errore) {
        Generale::terminaPerErrore(errore);
        return Generale::codiceUscita();
    }
    if (Generale::terminato())
        return Generale::codiceUscita();

    frmMain* f = finestraSeEsiste();
    if (!f || !f->isVisible())
        return 0; // nothing shown: the program ends when Main returns
    const int codice = QApplication::exec();
    return Generale::terminato() ? Generale::codiceUscita() : codice;
}

} // namespace Avvio
