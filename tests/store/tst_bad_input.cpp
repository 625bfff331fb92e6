// Files the store must refuse: each one gives an ErroreDiArchivio that names the file
// and says what is wrong with it, and each one is left exactly as it was, byte
// for byte, whatever step of the open, read or write the refusal came at.

#include "common/avvisi_attesi.h"
#include "common/connessione_esterna.h"
#include "common/database_di_prova.h"
#include "common/utente_comune.h"
#include "store/database.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

using namespace Store;

namespace {

// The password contains the text ";PWD=" besides an accented letter and a blank, so the rows with
// the right key also show that such a password gets through the connection string whole.
const QString password = QStringLiteral("Tèst;PWD=9 x");

// What lies on disk before the step. Only the last three are encrypted with the password above, so
// only their rows can be read back with contenuto.
enum class Fixture {
    Mancante,
    Vuoto,
    UnByte,
    ByteCasuali,
    SQLiteInChiaro,
    Buono,
    SenzaImpegni,
    ConfigVuota,
};

// Vuota is a connection string built from an empty password, SenzaMarcatore an empty connection
// string. The store has to answer both with the same cause.
enum class Chiave { Giusta, Sbagliata, Vuota, SenzaMarcatore };

// The order matters: refusedAndUntouched removes planted companions for every value from
// WalCollegato on, so a new condition without a companion belongs above it.
enum class Condizione {
    Nessuna,
    AperturaSolaLettura,
    PermessiSolaLettura,
    Esclusivo,
    InScrittura,
    WalCollegato, // Vildaro.dat-wal is a link to a file elsewhere
    ShmCollegato,
    WalDiAltri, // Vildaro.dat-wal belongs to another user
    ShmDiAltri,
    CartellaSolaLettura, // the folder may not be written: no companion can be made
};

// The step at which the refusal is expected; every step before it must work.
enum class Passo {
    // The steps after Apertura are alternatives, not a sequence: eseguiFinoA opens the database
    // and then runs just the branch asked for.
    Apertura,
    TabellaImpegni,
    PrimaConfig,
    CampoConfig,
    ModificaImpegni,
    Transazione
};

// Row 1 is the one the tests edit and look up by "dentista"; row 2 adds an empty text, a NULL and
// a negative number. The columns are named, so the same text fits the plain table, which lacks
// Ripetizione, and the encrypted one, where that field stays NULL.
const char* const righeImpegni = "INSERT INTO Impegni (Data, OraInizio, OraFine, Descrizione, "
                                 "Anticipo, Differenza) VALUES "
                                 "('2030-01-02', '09:00', '10', 'dentista', 3, 7), "
                                 "('2029-12-31', '', NULL, 'riunione', 1, -2);";

// Makes the file for one row at a path where nothing exists yet. A failed QVERIFY returns only
// from here, so refusedAndUntouched checks currentTestFailed() after the call.
void preparaFixture(Fixture f, const QString& percorso)
{
    switch (f) {
    case Fixture::Mancante:
        return;
    case Fixture::Vuoto: {
        // Opening for writing is what creates the file; nothing is written, so it stays at zero
        // bytes.
        QFile file(percorso);
        QVERIFY(file.open(QIODevice::WriteOnly));
        return;
    }
    case Fixture::UnByte: {
        // Shorter than any page: the engine alone would take it for an empty
        // database.
        QFile file(percorso);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("x", 1), 1);
        return;
    }
    case Fixture::ByteCasuali: {
        // Not a whole number of pages, as a truncated or foreign file would be.
        QByteArray byte(5000, Qt::Uninitialized);
        // The fixed seed gives the same bytes at each run, so a failure can be repeated. SQLite's
        // pages are powers of two from 512 up, and 5000 is a multiple of none of them: with 4096
        // it leaves 904 bytes over.
        QRandomGenerator generatore(20240611);
        for (char& b : byte)
            b = char(generatore.bounded(256));
        QFile file(percorso);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(byte), byte.size());
        return;
    }
    case Fixture::SQLiteInChiaro:
        // The same tables and rows, but never keyed: what a plain SQLite tool
        // would have made.
        sqlDiretto(percorso, QString(),
            "CREATE TABLE Impegni (\"ID Impegni\" INTEGER PRIMARY KEY AUTOINCREMENT, "
            "Data TEXT, OraInizio TEXT, OraFine TEXT, Descrizione TEXT, Anticipo INTEGER, "
            "Differenza INTEGER);"
            "CREATE TABLE Config (Elimina INTEGER, giorni INTEGER, Startup INTEGER);"
            "INSERT INTO Config VALUES (0, 1, 0);");
        sqlDiretto(percorso, QString(), righeImpegni);
        return;
    case Fixture::Buono:
        creaDatabaseDiProva(percorso, password);
        sqlDiretto(percorso, password, righeImpegni);
        return;
    case Fixture::SenzaImpegni:
        creaDatabaseDiProva(percorso, password);
        // The file is still properly encrypted, so the open succeeds and the refusal comes only
        // when the table is asked for.
        sqlDiretto(percorso, password, "DROP TABLE Impegni;");
        return;
    case Fixture::ConfigVuota:
        creaDatabaseDiProva(percorso, password);
        sqlDiretto(percorso, password, righeImpegni);
        // The table is emptied, not dropped: OpenRecordset still works and the refusal has to come
        // from moving to or reading a record that is not there.
        sqlDiretto(percorso, password, "DELETE FROM Config;");
        return;
    }
}

QString stringaDiConnessionePer(Chiave k)
{
    switch (k) {
    case Chiave::Giusta:
        return stringaDiConnessione(password);
    case Chiave::Sbagliata:
        // One character more than the right password, so nothing but the key is wrong.
        return stringaDiConnessione(password + u'!');
    case Chiave::Vuota:
        return stringaDiConnessione(QString());
    case Chiave::SenzaMarcatore:
        return QString();
    }
    return {};
}

// A file's state at one moment. A size of -1 means it was missing or could not be opened, which
// keeps both apart from an empty file, whose size is 0.
struct Istantanea {
    bool esiste = false;
    qint64 dimensione = -1;
    QByteArray byte;
};

Istantanea istantanea(const QString& percorso)
{
    Istantanea i;
    QFile file(percorso);
    i.esiste = file.exists();
    if (i.esiste && file.open(QIODevice::ReadOnly)) {
        i.dimensione = file.size();
        i.byte = file.readAll();
    }
    return i;
}

// Every row of every table, read on a connection of its own, so that a change
// left behind in the -wal file shows even when the main file is still
// identical. As the last connection to close it folds the -wal back into the
// file and removes both companions.
QStringList contenuto(const QString& percorso)
{
    // A failed open becomes a line of text instead of an exception, so it shows up as a difference
    // when compared with real rows.
    try {
        return ConnessioneEsterna(percorso, password).ogniRiga();
    } catch (const std::exception&) {
        return { QStringLiteral("apertura fallita") };
    }
}

// Hidden files count as well, so a leftover with a leading dot is seen. The fixed order by name
// lets two lists be compared directly.
QStringList fileIn(const QString& cartella)
{
    return QDir(cartella).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The names without the engine's -wal and -shm companions, which an open may
// leave behind: a journal or a copy would still show.
QStringList senzaCompagni(QStringList nomi, const QString& percorso)
{
    nomi.removeAll(QFileInfo(percorso).fileName() + QStringLiteral("-wal"));
    nomi.removeAll(QFileInfo(percorso).fileName() + QStringLiteral("-shm"));
    return nomi;
}

// Another process holding the file, for as long as this object lives.
class Detentore {
public:
    // Starts the helper without waiting for it. The lock can be relied on only after pronto() has
    // returned true.
    Detentore(const QString& percorso, const char* modo)
    {
        m_processo.setProgram(QStringLiteral(VILDARO_STORE_DETENTORE_FILE));
        m_processo.setArguments({ percorso, password, QString::fromLatin1(modo) });
        // The helper's errors go straight to the test's own output, which leaves standard output
        // for the one line pronto() reads.
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_processo.start();
    }

    // True once the helper has said that it holds the lock. A helper that fails to start, ends
    // early or stays silent for ten seconds gives false.
    bool pronto()
    {
        if (!m_processo.waitForStarted(10000))
            return false;
        // Output may arrive in pieces, so the loop goes on until a whole line is there.
        while (!m_processo.canReadLine()) {
            if (!m_processo.waitForReadyRead(10000))
                return false;
        }
        return m_processo.readLine().trimmed() == "pronto";
    }

    // Closing its input makes it roll back and end.
    bool rilascia()
    {
        // End of input ends the helper's reading loop; it then rolls back and exits with 0. Any
        // other exit code means that the lock was not given up in the normal way.
        m_processo.closeWriteChannel();
        return m_processo.waitForFinished(10000) && m_processo.exitCode() == 0;
    }

    ~Detentore()
    {
        // Reached with the helper still running when a check failed before rilascia(). Waiting
        // after the kill makes sure the process is gone before the temporary folder is deleted.
        if (m_processo.state() != QProcess::NotRunning) {
            m_processo.kill();
            m_processo.waitForFinished();
        }
    }

private:
    QProcess m_processo;
};

// Runs the steps up to `ultimo`; only `ultimo` may raise.
void eseguiFinoA(Passo ultimo, const QString& percorso, Chiave chiave, bool soloLettura)
{
    // The database and the recordsets are local, so they are destroyed when a step throws too. The
    // caller's comparison of bytes and companions depends on that.
    Database db = OpenDatabase(percorso, false, soloLettura, stringaDiConnessionePer(chiave));
    switch (ultimo) {
    case Passo::Apertura:
        return;
    case Passo::TabellaImpegni:
        db.OpenRecordset(QStringLiteral("Impegni"));
        return;
    case Passo::PrimaConfig: {
        Recordset config = db.OpenRecordset(QStringLiteral("Config"));
        config.MoveFirst();
        return;
    }
    case Passo::CampoConfig: {
        Recordset config = db.OpenRecordset(QStringLiteral("Config"));
        // No MoveFirst here on purpose: with an empty table there is no current record, and
        // reading the field must say so.
        config.Fields(QStringLiteral("Elimina")).Value();
        return;
    }
    case Passo::ModificaImpegni: {
        Recordset impegni = db.OpenRecordset(QStringLiteral("Impegni"));
        impegni.MoveFirst();
        // Proves that reading still works in a read-only open or beside another writer, so the
        // refusal that follows concerns the change alone. On a mismatch it returns without an
        // exception, and the caller checks for that.
        QCOMPARE(impegni.Fields(QStringLiteral("Descrizione")).Value().toString(),
            QStringLiteral("dentista"));
        impegni.Edit();
        impegni.Collect(QStringLiteral("Descrizione"), QStringLiteral("cambiato"));
        impegni.Collect(QStringLiteral("Differenza"), 99);
        impegni.Update();
        return;
    }
    case Passo::Transazione:
        // Nothing is written after this, so the refusal must come from BeginTrans itself: it has
        // to ask for the write lock at once, where SQLite's plain deferred BEGIN would still
        // succeed.
        db.BeginTrans();
        return;
    }
}

// Plants the companion file of a row about the companions. False when the row
// cannot run here (the test has then been skipped).
bool preparaCompagno(
    Condizione condizione, const QString& percorso, const QString& vittima, const QByteArray& dati)
{
    // Picks the suffix for the four companion conditions; with the others the path goes unused and
    // the function returns true.
    const bool wal = condizione == Condizione::WalCollegato || condizione == Condizione::WalDiAltri;
    const QString compagno = percorso + (wal ? QStringLiteral("-wal") : QStringLiteral("-shm"));
    switch (condizione) {
    case Condizione::WalCollegato:
    case Condizione::ShmCollegato: {
        // The link's target gets known bytes, so the test can later prove that nothing was written
        // through the link.
        QFile f(vittima);
        if (!f.open(QIODevice::WriteOnly) || f.write(dati) != dati.size())
            return false;
        f.close();
        return QFile::link(vittima, compagno);
    }
    case Condizione::WalDiAltri:
    case Condizione::ShmDiAltri: {
        const passwd* altro = UtenteComune::altro();
        if (!altro) {
            // QSKIP ends in a return without a value, which a bool function cannot have, so the
            // skip is recorded by a direct call.
            QTest::qSkip("only root can make a file of another user", __FILE__, __LINE__);
            return false;
        }
        QFile f(compagno);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.close();
        // Giving a file to another user takes root, which is why this comes only after altro() has
        // returned a user.
        return ::chown(QFile::encodeName(compagno).constData(), altro->pw_uid, altro->pw_gid) == 0;
    }
    default:
        return true;
    }
}

} // namespace

class TestBadInput : public QObject {
    Q_OBJECT

    // Root writes through any file mode, so a row about the mode runs again in
    // a child of this program that has become an ordinary user.
    static void ripetiDaUtenteComune()
    {
        // The child enters refusedAndUntouched as well, but its user id is no longer 0, so it runs
        // the row itself instead of starting yet another child.
        const passwd* utente = UtenteComune::altro();
        if (!utente)
            QSKIP("no unprivileged user to run this row as");
        QProcess figlio;
        figlio.setProgram(QCoreApplication::applicationFilePath());
        // Qt Test takes "function:row" as an argument, so the child runs only the current row.
        figlio.setArguments({ QStringLiteral("refusedAndUntouched:")
            + QString::fromUtf8(QTest::currentDataTag()) });
        // The parent's current folder may be closed to the other user.
        figlio.setWorkingDirectory(QDir::rootPath());
        figlio.setProcessChannelMode(QProcess::ForwardedChannels);
        // This must come before start(), since it prepares how the process is launched.
        UtenteComune::avviaComeAltro(figlio, *utente);
        figlio.start();
        QVERIFY(figlio.waitForFinished(60000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(figlio.exitStatus(), QProcess::NormalExit);
        // This special code means that the change of user failed, which says nothing about the
        // store: the row is skipped, not failed.
        if (figlio.exitCode() == UtenteComune::senzaPrivilegi)
            QSKIP("cannot become an unprivileged user here");
        // Qt Test exits with the number of failures, so 0 means that the row passed in the child.
        QCOMPARE(figlio.exitCode(), 0);
    }

private slots:

    void init() { soloAvvisiAttesi(); }
    // Runs once, before the first row, so that the rows with a locked file don't sit through the
    // store's normal wait.
    void initTestCase() { abbreviaAttesaFileBloccato(); }
    void refusedAndUntouched_data();
    void refusedAndUntouched();
    void databaseThroughALink();
};

void TestBadInput::refusedAndUntouched_data()
{
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<Chiave>("chiave");
    QTest::addColumn<Condizione>("condizione");
    QTest::addColumn<Passo>("passo");
    // A piece of the expected message, not the whole: the test looks for it with contains, and for
    // the file's path separately.
    QTest::addColumn<QString>("causa");

    using C = Condizione;
    using F = Fixture;
    using K = Chiave;
    using P = Passo;

    QTest::newRow("file mancante")
        << F::Mancante << K::Giusta << C::Nessuna << P::Apertura << "il file non esiste";
    QTest::newRow("file di zero byte")
        << F::Vuoto << K::Giusta << C::Nessuna << P::Apertura << "il file è vuoto";
    QTest::newRow("un solo byte") << F::UnByte << K::Giusta << C::Nessuna << P::Apertura
                                  << "non è un database di Vildaro";
    QTest::newRow("byte casuali") << F::ByteCasuali << K::Giusta << C::Nessuna << P::Apertura
                                  << "non un numero intero di pagine";
    QTest::newRow("SQLite non cifrato") << F::SQLiteInChiaro << K::Giusta << C::Nessuna
                                        << P::Apertura << "database SQLite non cifrato";
    QTest::newRow("password sbagliata")
        << F::Buono << K::Sbagliata << C::Nessuna << P::Apertura << "la password non è corretta";
    QTest::newRow("password vuota")
        << F::Buono << K::Vuota << C::Nessuna << P::Apertura << "manca la password";
    QTest::newRow("nessuna password impostata")
        << F::Buono << K::SenzaMarcatore << C::Nessuna << P::Apertura << "manca la password";
    QTest::newRow("senza tabella Impegni") << F::SenzaImpegni << K::Giusta << C::Nessuna
                                           << P::TabellaImpegni << "manca la tabella «Impegni»";
    QTest::newRow("Config senza righe: MoveFirst")
        << F::ConfigVuota << K::Giusta << C::Nessuna << P::PrimaConfig << "non ha record";
    QTest::newRow("Config senza righe: lettura di un campo")
        << F::ConfigVuota << K::Giusta << C::Nessuna << P::CampoConfig << "nessun record corrente";
    // The file itself may be written; only the flag given to OpenDatabase forbids it. The open and
    // the reads therefore work, and the refusal waits for the first change.
    QTest::newRow("aperto in sola lettura: Update")
        << F::Buono << K::Giusta << C::AperturaSolaLettura << P::ModificaImpegni << "sola lettura";
    QTest::newRow("aperto in sola lettura: BeginTrans")
        << F::Buono << K::Giusta << C::AperturaSolaLettura << P::Transazione << "sola lettura";
    // Here the open asks for writing on a file whose mode forbids it, so it is refused at once,
    // unlike the two rows above.
    QTest::newRow("file 0444") << F::Buono << K::Giusta << C::PermessiSolaLettura << P::Apertura
                               << "sola lettura";
    QTest::newRow("cartella 0555")
        << F::Buono << K::Giusta << C::CartellaSolaLettura << P::Apertura << "non si può scrivere";
    // Exclusive locking stops the open itself. A plain write transaction lets others open and
    // read, so the two rows below are refused only when they want to write.
    QTest::newRow("bloccato in esclusiva: apertura")
        << F::Buono << K::Giusta << C::Esclusivo << P::Apertura << "bloccato";
    QTest::newRow("bloccato in scrittura: Update")
        << F::Buono << K::Giusta << C::InScrittura << P::ModificaImpegni << "bloccato";
    QTest::newRow("bloccato in scrittura: BeginTrans")
        << F::Buono << K::Giusta << C::InScrittura << P::Transazione << "bloccato";
    QTest::newRow("-wal collegamento simbolico")
        << F::Buono << K::Giusta << C::WalCollegato << P::Apertura << "collegamento simbolico";
    QTest::newRow("-shm collegamento simbolico")
        << F::Buono << K::Giusta << C::ShmCollegato << P::Apertura << "collegamento simbolico";
    QTest::newRow("-wal di un altro utente")
        << F::Buono << K::Giusta << C::WalDiAltri << P::Apertura << "appartiene a un altro utente";
    QTest::newRow("-shm di un altro utente")
        << F::Buono << K::Giusta << C::ShmDiAltri << P::Apertura << "appartiene a un altro utente";
}

void TestBadInput::refusedAndUntouched()
{
    QFETCH(Fixture, fixture);
    QFETCH(Chiave, chiave);
    QFETCH(Condizione, condizione);
    QFETCH(Passo, passo);
    QFETCH(QString, causa);

    const bool soloModi = condizione == Condizione::PermessiSolaLettura
        || condizione == Condizione::CartellaSolaLettura;
    // Root ignores file modes and the store would accept the file, so the row is handed to a child
    // with an ordinary user.
    if (soloModi && ::geteuid() == 0) {
        ripetiDaUtenteComune();
        return;
    }

    QTemporaryDir cartella;
    QVERIFY(cartella.isValid());
    const QString percorso = percorsoDatabase(cartella.path());
    preparaFixture(fixture, percorso);
    if (QTest::currentTestFailed())
        return;
    const bool cifrato = fixture == Fixture::Buono || fixture == Fixture::SenzaImpegni
        || fixture == Fixture::ConfigVuota;
    // Read before any mode, companion or lock is in place, because this connection needs a working
    // file. It also folds the -wal in, which can change the bytes, so the snapshot has to come
    // later.
    const QStringList righePrima = cifrato ? contenuto(percorso) : QStringList();
    if (condizione == Condizione::PermessiSolaLettura)
        QVERIFY(QFile::setPermissions(
            percorso, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Reading and entering the folder stay allowed in both cases; only the right to create, rename
    // or delete files in it is switched.
    const auto permessiCartella = [&](bool scrivibile) {
        return QFile::setPermissions(cartella.path(),
            QFile::ReadOwner | QFile::ExeOwner
                | (scrivibile ? QFile::WriteOwner : QFile::Permissions()));
    };
    if (condizione == Condizione::CartellaSolaLettura)
        QVERIFY(permessiCartella(false));
    // A folder of its own for the link's target, so that it doesn't appear in the file list of the
    // database's folder.
    QTemporaryDir altrove;
    const QString vittima = altrove.filePath(QStringLiteral("di qualcun altro"));
    const QByteArray datiVittima("a file the link points at, which nothing may write\n");
    if (!preparaCompagno(condizione, percorso, vittima, datiVittima))
        return;
    // Taken once the file, modes and companion are ready, but before the holder starts, since that
    // opens the database and may make companions. A planted companion is in the list and must
    // still be there after the refusal.
    const Istantanea prima = istantanea(percorso);
    const QStringList filePrima = fileIn(cartella.path());

    // Declared after the temporary folders and so destroyed before them: the helper is gone when
    // they are deleted.
    std::optional<Detentore> detentore;
    if (condizione == Condizione::Esclusivo || condizione == Condizione::InScrittura) {
        detentore.emplace(
            percorso, condizione == Condizione::Esclusivo ? "esclusivo" : "scrittura");
        QVERIFY(detentore->pronto());
    }

    // Stays empty when nothing is thrown, which is how the test recognizes a file the store
    // accepted.
    QString messaggio;
    try {
        eseguiFinoA(passo, percorso, chiave, condizione == Condizione::AperturaSolaLettura);
    } catch (const ErroreDiArchivio& e) {
        messaggio = e.messaggio();
    }
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!messaggio.isEmpty(), "the store accepted it");
    QVERIFY2(messaggio.contains(u'«' + percorso + u'»'), qPrintable(messaggio));
    QVERIFY2(messaggio.contains(causa), qPrintable(messaggio));

    // Released only after the refusal, so the lock was held during the whole step, and before the
    // snapshot, so the helper's own companions don't disturb the comparison.
    if (detentore)
        QVERIFY(detentore->rilascia());

    // Every handle of the step is gone by now, so the engine has closed the file.
    const Istantanea dopo = istantanea(percorso);
    QCOMPARE(dopo.esiste, prima.esiste);
    QCOMPARE(dopo.dimensione, prima.dimensione);
    QVERIFY(dopo.byte == prima.byte);
    if (passo == Passo::Apertura) {
        // Refused before it was opened: not even the engine's companions appear.
        QCOMPARE(fileIn(cartella.path()), filePrima);
    } else {
        // The open succeeded for these steps, so -wal and -shm may remain; any other new file is a
        // failure.
        QCOMPARE(
            senzaCompagni(fileIn(cartella.path()), percorso), senzaCompagni(filePrima, percorso));
    }
    // Write permission has to return before contenuto opens the database below, and before the
    // temporary folder can be emptied.
    if (condizione == Condizione::CartellaSolaLettura)
        QVERIFY(permessiCartella(true));
    if (condizione == Condizione::PermessiSolaLettura) {
        QVERIFY(QFile::setPermissions(
            percorso, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    // The target exists only in the rows with a symbolic link. Its bytes must be those planted by
    // preparaCompagno, or something wrote through the link.
    if (QFileInfo::exists(vittima)) {
        QCOMPARE(istantanea(vittima).byte, datiVittima);
        QVERIFY(QFile::remove(vittima));
    }
    if (condizione >= Condizione::WalCollegato) {
        // The planted companion goes, as the user told by the message removes it.
        for (const char* suffisso : { "-wal", "-shm" })
            QFile::remove(percorso + QLatin1String(suffisso));
    }
    // Equal bytes in the main file don't prove equal data, since a change could sit in the -wal;
    // this comparison by rows covers that.
    if (cifrato)
        QCOMPARE(contenuto(percorso), righePrima);

    // Nothing the refusal left behind gets in the way once the cause is gone.
    if (fixture == Fixture::Buono) {
        try {
            {
                // The inner block closes the first connection, so the value checked afterwards
                // comes from a new open and not from state kept in memory.
                const Database db
                    = OpenDatabase(percorso, false, false, stringaDiConnessione(password));
                Recordset impegni = db.OpenRecordset(QStringLiteral("Impegni"));
                impegni.MoveFirst();
                impegni.Edit();
                impegni.Collect(QStringLiteral("Descrizione"), QStringLiteral("dopo"));
                impegni.Update();
            }
            // The Database is a temporary that ends with this statement, so the Recordset must be
            // able to go on reading without it.
            Recordset impegni = OpenDatabase(percorso, false, false, stringaDiConnessione(password))
                                    .OpenRecordset(QStringLiteral("Impegni"));
            impegni.MoveFirst();
            QCOMPARE(impegni.Fields(QStringLiteral("Descrizione")).Value().toString(),
                QStringLiteral("dopo"));
        } catch (const ErroreDiArchivio& e) {
            QFAIL(qPrintable(QStringLiteral("unusable afterwards: ") + e.messaggio()));
        }
    }
}

// A database reached through a link (a synced folder) opens and takes changes.
void TestBadInput::databaseThroughALink()
{
    // The real file lies in one folder and the link in the other, so the engine's companions could
    // end up beside either; the test looks only at the link and the data.
    QTemporaryDir cartella, sincronizzata;
    QVERIFY(cartella.isValid() && sincronizzata.isValid());
    const QString vero = percorsoDatabase(sincronizzata.path());
    const QString percorso = percorsoDatabase(cartella.path());
    preparaFixture(Fixture::Buono, vero);
    QVERIFY(QFile::link(vero, percorso));
    try {
        {
            // The block closes the database before the checks, so the real file is read back after
            // the change is complete.
            const Database db
                = OpenDatabase(percorso, false, false, stringaDiConnessione(password));
            Recordset impegni = db.OpenRecordset(QStringLiteral("Impegni"));
            impegni.MoveFirst();
            impegni.Edit();
            impegni.Collect(
                QStringLiteral("Descrizione"), QStringLiteral("tramite il collegamento"));
            impegni.Update();
        }
    } catch (const ErroreDiArchivio& e) {
        QFAIL(qPrintable(e.messaggio()));
    }
    // The change must go through the link: a store that replaced the file at this path would leave
    // a plain file here and the real one unchanged.
    QVERIFY(QFileInfo(percorso).isSymLink());
    // Read through the real path. Only the description differs from the first row of righeImpegni;
    // the 1 is its ID, and the final null is Ripetizione, which that insert doesn't name.
    QVERIFY(contenuto(vero).contains(
        QStringLiteral("Impegni|1|2030-01-02|09:00|10|tramite il collegamento|3|7|<null>")));
}

QTEST_GUILESS_MAIN(TestBadInput)
#include "tst_bad_input.moc"
