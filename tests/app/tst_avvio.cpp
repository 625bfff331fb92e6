// The program's start over a real program folder: the single-instance lock
// (held here, held by another process, left by a killed one), a start refused
// beside another instance, the start-up failures that end the program with a
// critical box and a line on standard error, and the starts that show nothing.
// The last part runs the real Vildaro executable, copied into the folder it
// takes its database from.

#include "common/avvisi_attesi.h"
#include "common/cartella_programma.h"
#include "common/connessione_esterna.h"
#include "common/messaggi_avvio.h"
#include "common/utente_comune.h"

#include "app/avvio.h"
#include "generale/generale.h"
#include "mainwindow/frm_main.h"
#include "os/sistema.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using Platform::MessageBox;

namespace {

// Everything written to standard error (fd 2) while it lives.
class CatturaStderr {
public:
    CatturaStderr()
    {
        std::fflush(stderr);
        if (::pipe(m_tubo) != 0)
            qFatal("pipe");
        m_salvato = ::dup(STDERR_FILENO);
        ::dup2(m_tubo[1], STDERR_FILENO);
        ::close(m_tubo[1]);
    }
    ~CatturaStderr() { fine(); }

    QByteArray fine()
    {
        if (m_salvato < 0)
            return m_letto;
        std::fflush(stderr);
        ::dup2(m_salvato, STDERR_FILENO);
        ::close(m_salvato);
        m_salvato = -1;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_tubo[0], buffer, sizeof buffer)) > 0)
            m_letto.append(buffer, n);
        ::close(m_tubo[0]);
        return m_letto;
    }

private:
    int m_tubo[2] = { -1, -1 };
    int m_salvato = -1;
    QByteArray m_letto;
};

// Another program that holds the database file so that nobody can even read
// it: exclusive locking mode and a write that is never committed.
class BloccoFile {
public:
    explicit BloccoFile(const QString& percorso, const QString& password)
        : m_altro(percorso, password)
        , m_preso(m_altro.esegui(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE; BEGIN IMMEDIATE; "
                                                "UPDATE Config SET Elimina = Elimina;")))
    {
    }
    ~BloccoFile()
    {
        if (m_preso)
            m_altro.esegui(QStringLiteral("ROLLBACK;"));
    }
    bool preso() const { return m_preso; }

private:
    ConnessioneEsterna m_altro;
    bool m_preso = false;
};

// The lock runner: another instance as far as the lock goes.
class AltraIstanza {
public:
    // `ambiente` changes the environment it starts with: each name to its value, or unset when
    // the value is null.
    explicit AltraIstanza(
        const QString& cartella, const QList<std::pair<QString, QString>>& ambiente = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [nome, valore] : ambiente) {
            if (valore.isNull())
                env.remove(nome);
            else
                env.insert(nome, valore);
        }
        m_processo.setProcessEnvironment(env);
        m_processo.setProgram(QStringLiteral(VILDARO_APP_ALTRA_ISTANZA));
        m_processo.setArguments({ cartella });
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_processo.start();
    }
    ~AltraIstanza()
    {
        if (m_processo.state() != QProcess::NotRunning) {
            m_processo.closeWriteChannel();
            if (!m_processo.waitForFinished(5000))
                m_processo.kill();
            m_processo.waitForFinished(5000);
        }
    }
    // "preso" or "occupato".
    QByteArray risposta()
    {
        while (!m_processo.canReadLine() && m_processo.waitForReadyRead(10000)) { }
        return m_processo.readLine().trimmed();
    }
    void uccidi()
    {
        m_processo.kill(); // SIGKILL: the lock file stays behind
        m_processo.waitForFinished(5000);
    }

private:
    QProcess m_processo;
};

QByteArray contenutoDi(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Notes every frmMain that is ever shown.
class OsservaMostra : public QObject {
public:
    OsservaMostra() { qApp->installEventFilter(this); }
    ~OsservaMostra() override { qApp->removeEventFilter(this); }
    int mostrate = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && dynamic_cast<frmMain*>(o))
            ++mostrate;
        return false;
    }
};

// The program's own line on its standard error (read as `programma`'s channel), waiting for
// it at most 20 s; the platform may write notes of its own around it. Empty when none came.
QString rigaDelProgramma(QProcess& programma)
{
    QString riga;
    QByteArray errore;
    while (riga.isEmpty() && programma.waitForReadyRead(20000)) {
        errore += programma.readAllStandardError();
        for (const QString& r : QString::fromUtf8(errore).split(u'\n').mid(0, errore.count('\n')))
            if (r.startsWith(QStringLiteral("Vildaro: ")))
                riga = r;
    }
    return riga;
}

// The program at `eseguibile` started with no argument: its own line on standard error, and
// whether it was still running (waiting on its box) when the line came; then it is ended.
struct RigaDiUnAvvio {
    QString riga;
    bool attende = false;
};
RigaDiUnAvvio avviaEdAscolta(const QString& eseguibile)
{
    QProcess vildaro;
    vildaro.setReadChannel(QProcess::StandardError);
    vildaro.start(eseguibile, {});
    if (!vildaro.waitForStarted(10000))
        return {};
    RigaDiUnAvvio r;
    r.riga = rigaDelProgramma(vildaro);
    r.attende = vildaro.state() == QProcess::Running;
    vildaro.kill();
    vildaro.waitForFinished(5000);
    return r;
}

} // namespace

class TestAvvio : public QObject {
    Q_OBJECT

    std::unique_ptr<CartellaProgramma> m_cartella;

    QString percorsoBlocco() const { return Avvio::percorsoBlocco(m_cartella->percorso()); }

private slots:
    void initTestCase() { abbreviaAttesaFileBloccato(); }

    void init()
    {

        soloAvvisiAttesi();
        m_cartella = std::make_unique<CartellaProgramma>();
        QVERIFY(m_cartella->valida());
        MessageBox::clearAnswers();
        MessageBox::clearShown();
    }

    void cleanup()
    {
        Generale::ricomincia();
        MessageBox::clearAnswers();
        m_cartella.reset();
    }

    // The lock lies beside the database, whatever the environment: two starts on one database
    // meet it also when one has a session's runtime folder and the other none (su -, sudo -u,
    // cron).
    void lockIsBesideTheDatabaseWhateverTheEnvironment_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::newRow("XDG_RUNTIME_DIR not set") << "nessuna";
        QTest::newRow("XDG_RUNTIME_DIR empty") << "vuota";
        QTest::newRow("XDG_RUNTIME_DIR a private folder") << "privata";
        QTest::newRow("XDG_RUNTIME_DIR writable by all") << "aperta";
        QTest::newRow("XDG_RUNTIME_DIR missing") << "mancante";
    }
    void lockIsBesideTheDatabaseWhateverTheEnvironment()
    {
        QFETCH(QString, runtime);
        QTemporaryDir cartella;
        QVERIFY(cartella.isValid());
        QString valore;
        if (runtime == u"vuota") {
            valore = QStringLiteral("");
        } else if (runtime == u"privata") {
            valore = cartella.path();
        } else if (runtime == u"aperta") {
            QVERIFY(QFile::setPermissions(cartella.path(), QFileDevice::Permissions(0x7777)));
            valore = cartella.path();
        } else if (runtime == u"mancante") {
            valore = cartella.filePath(QStringLiteral("no"));
        }
        const QByteArray prima = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(cartella.path()));
        Os::File mio;
        const bool preso
            = Avvio::prendiBlocco(m_cartella->percorso(), mio) == Avvio::EsitoBlocco::Preso;
        qputenv("XDG_RUNTIME_DIR", prima);
        QVERIFY(preso);
        QCOMPARE(percorsoBlocco(), m_cartella->percorso() + QStringLiteral("/.Vildaro.lock"));
        // Another start with another environment finds it held.
        AltraIstanza altra(
            m_cartella->percorso(), { { QStringLiteral("XDG_RUNTIME_DIR"), valore } });
        QCOMPARE(altra.risposta(), QByteArray("occupato"));
        QVERIFY(QDir(cartella.path())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
    }

    // A lock that cannot be made (its folder is not there, or nobody may write it) says nothing
    // about another instance: the start is refused, naming the lock file.
    void unmakeableLockRefusesTheStart()
    {
        Os::File blocco;
        QString rifiuto;
        const QString manca = m_cartella->percorso() + QStringLiteral("/manca");
        QCOMPARE(Avvio::prendiBlocco(manca, blocco, &rifiuto), Avvio::EsitoBlocco::Impossibile);
        QVERIFY(!blocco.aperto());
        QVERIFY2(
            rifiuto.contains(QStringLiteral("«%1/.Vildaro.lock»").arg(manca)), qPrintable(rifiuto));
    }

    // The real program beside a lock file that cannot be locked (planted as a link, a folder, a
    // FIFO, or a file of another user that anyone may open): the start is refused on standard
    // error and in its box, names the lock file, and the database and whatever the planted
    // entry leads to stay as they were.
    void unusableLockRefusesTheStart_data()
    {
        QTest::addColumn<QString>("piantato");
        QTest::addColumn<QString>("causa");
        QTest::newRow("a link to a file")
            << QStringLiteral("link") << QStringLiteral("collegamento simbolico");
        QTest::newRow("a link to nothing")
            << QStringLiteral("link-a-niente") << QStringLiteral("collegamento simbolico");
        QTest::newRow("a folder") << QStringLiteral("cartella") << QStringLiteral("è una cartella");
        QTest::newRow("a FIFO") << QStringLiteral("fifo")
                                << QStringLiteral("non è un file normale");
        QTest::newRow("another user's file, 0666")
            << QStringLiteral("altrui") << QStringLiteral("appartiene a un altro utente");
    }
    void unusableLockRefusesTheStart()
    {
        QFETCH(QString, piantato);
        QFETCH(QString, causa);
        const passwd* altro = UtenteComune::altro();
        if (piantato == u"altrui" && !altro)
            QSKIP("only root can make a file of another user");
        m_cartella->crea();
        m_cartella->aggiungi({ { QStringLiteral("oggi"), 0 } });
        const QString eseguibile = m_cartella->percorso() + QStringLiteral("/Vildaro");
        QVERIFY(QFile::copy(QStringLiteral(VILDARO_EXECUTABLE), eseguibile));
        const QString blocco = percorsoBlocco();
        QTemporaryDir fuori;
        const QString bersaglio = fuori.filePath(QStringLiteral("bersaglio"));
        const QByteArray nomeBlocco = QFile::encodeName(blocco);
        if (piantato == u"link") {
            QFile f(bersaglio);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("di qualcun altro");
            f.close();
            QVERIFY(QFile::link(bersaglio, blocco));
        } else if (piantato == u"link-a-niente") {
            QVERIFY(QFile::link(bersaglio, blocco));
        } else if (piantato == u"cartella") {
            QVERIFY(QDir().mkdir(blocco));
        } else if (piantato == u"fifo") {
            QCOMPARE(::mkfifo(nomeBlocco.constData(), 0600), 0);
        } else {
            QFile f(blocco);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            QCOMPARE(::chmod(nomeBlocco.constData(), 0666), 0);
            QCOMPARE(::chown(nomeBlocco.constData(), altro->pw_uid, altro->pw_gid), 0);
        }
        const QByteArray prima = contenutoDi(m_cartella->database());
        const QByteArray bersaglioPrima = contenutoDi(bersaglio);

        const auto [riga, attende] = avviaEdAscolta(eseguibile);
        QVERIFY2(
            riga.startsWith(
                QStringLiteral("Vildaro: Impossibile avviare Vildaro: il file «%1»").arg(blocco)),
            qPrintable(riga));
        QVERIFY2(riga.contains(causa), qPrintable(riga));
        QVERIFY2(attende, "ended without waiting on its box");
        QCOMPARE(contenutoDi(m_cartella->database()), prima);
        QVERIFY(!QFile::exists(m_cartella->database() + QStringLiteral("-wal")));
        QCOMPARE(contenutoDi(bersaglio), bersaglioPrima);
        QVERIFY(piantato != u"link-a-niente" || !QFileInfo::exists(bersaglio));
        if (piantato == u"cartella")
            QDir().rmdir(blocco);
        else
            QFile::remove(blocco);
    }

    // A lock file that a killed start left, empty or not, holds no lock: the next start takes it.
    void lockFileOfAKilledStartIsTakenOver()
    {
        QFile vuoto(percorsoBlocco());
        QVERIFY(vuoto.open(QIODevice::WriteOnly));
        vuoto.write("1234\n");
        vuoto.close();
        Os::File blocco;
        QCOMPARE(Avvio::prendiBlocco(m_cartella->percorso(), blocco), Avvio::EsitoBlocco::Preso);
        AltraIstanza dopo(m_cartella->percorso());
        QCOMPARE(dopo.risposta(), QByteArray("occupato"));
    }

    void secondInstanceInThisProcess()
    {
        Os::File prima;
        QCOMPARE(Avvio::prendiBlocco(m_cartella->percorso(), prima), Avvio::EsitoBlocco::Preso);
        Os::File seconda;
        QCOMPARE(
            Avvio::prendiBlocco(m_cartella->percorso(), seconda), Avvio::EsitoBlocco::Occupato);
        prima.chiudi();
        QCOMPARE(Avvio::prendiBlocco(m_cartella->percorso(), seconda), Avvio::EsitoBlocco::Preso);
    }

    void secondInstanceInAnotherProcess()
    {
        AltraIstanza altra(m_cartella->percorso());
        QCOMPARE(altra.risposta(), QByteArray("preso"));
        Os::File blocco;
        QCOMPARE(Avvio::prendiBlocco(m_cartella->percorso(), blocco), Avvio::EsitoBlocco::Occupato);
        // And the other way round: the lock held here keeps a later one out.
        AltraIstanza terza(m_cartella->percorso());
        QCOMPARE(terza.risposta(), QByteArray("occupato"));
    }

    void staleLockIsTakenOver()
    {
        {
            AltraIstanza morta(m_cartella->percorso());
            QCOMPARE(morta.risposta(), QByteArray("preso"));
            morta.uccidi();
        }
        QVERIFY2(QFile::exists(percorsoBlocco()), "the killed instance left no lock file behind");
        Os::File blocco;
        QCOMPARE(Avvio::prendiBlocco(m_cartella->percorso(), blocco), Avvio::EsitoBlocco::Preso);
        // Taken over for real: the next instance finds it held.
        AltraIstanza dopo(m_cartella->percorso());
        QCOMPARE(dopo.risposta(), QByteArray("occupato"));
    }

    // A program folder that another user may write, or that is another user's: that user could
    // plant the lock (every start would say another instance runs) or the database. Refused.
    void folderOthersMayWriteIsRefused_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("altrui");
        QTest::addColumn<QString>("causa");
        QTest::newRow("0700") << 0700 << false << QString();
        QTest::newRow("0755") << 0755 << false << QString();
        QTest::newRow("0777") << 0777 << false << QStringLiteral("possono scrivere");
        QTest::newRow("1777") << 01777 << false << QStringLiteral("possono scrivere");
        QTest::newRow("0757") << 0757 << false << QStringLiteral("possono scrivere");
        QTest::newRow("another user's, 0755")
            << 0755 << true << QStringLiteral("appartiene a un altro utente");
    }
    void folderOthersMayWriteIsRefused()
    {
        QFETCH(int, modo);
        QFETCH(bool, altrui);
        QFETCH(QString, causa);
        const QString cartella = m_cartella->percorso();
        if (altrui) {
            const passwd* altro = UtenteComune::altro();
            if (!altro)
                QSKIP("only root can make a folder of another user");
            QCOMPARE(
                ::chown(QFile::encodeName(cartella).constData(), altro->pw_uid, altro->pw_gid), 0);
        }
        QCOMPARE(::chmod(QFile::encodeName(cartella).constData(), mode_t(modo)), 0);
        const QString rifiuto = Avvio::rifiutoCartella(cartella);
        ::chmod(QFile::encodeName(cartella).constData(), 0700);
        if (altrui)
            QCOMPARE(::chown(QFile::encodeName(cartella).constData(), ::geteuid(), ::getegid()), 0);
        if (causa.isEmpty()) {
            QCOMPARE(rifiuto, QString());
            return;
        }
        QVERIFY2(rifiuto.contains(causa), qPrintable(rifiuto));
        QVERIFY2(rifiuto.contains(QStringLiteral("«%1»").arg(cartella)), qPrintable(rifiuto));
    }

    // The real program in a folder that every user may write, where another user holds the lock:
    // the start is refused with the folder's message on standard error and in its box, not with
    // "another instance", and nothing of the folder is touched.
    void lockPlantedByAnotherUserIsNoInstance()
    {
        const passwd* altro = UtenteComune::altro();
        if (!altro)
            QSKIP("needs root, to act as another user");
        QTemporaryDir aperta(UtenteComune::modelloCartella());
        QVERIFY(aperta.isValid());
        m_cartella->crea();
        m_cartella->aggiungi({ { QStringLiteral("oggi"), 0 } });
        const QString database = aperta.filePath(QStringLiteral("Vildaro.dat"));
        QVERIFY(QFile::copy(m_cartella->database(), database));
        QVERIFY(
            QFile::copy(m_cartella->fileChiave(), aperta.filePath(QStringLiteral("Vildaro.key"))));
        const QString eseguibile = aperta.filePath(QStringLiteral("Vildaro"));
        QVERIFY(QFile::copy(QStringLiteral(VILDARO_EXECUTABLE), eseguibile));
        QCOMPARE(::chmod(QFile::encodeName(aperta.path()).constData(), 0777), 0);

        QProcess piantatore;
        UtenteComune::avviaComeAltro(piantatore, *altro);
        piantatore.setProgram(QStringLiteral(VILDARO_APP_ALTRA_ISTANZA));
        piantatore.setArguments({ aperta.path() });
        piantatore.start();
        QVERIFY(piantatore.waitForStarted(10000));
        while (!piantatore.canReadLine() && piantatore.waitForReadyRead(10000)) { }
        QCOMPARE(piantatore.readLine().trimmed(), QByteArray("preso"));
        const QByteArray prima = contenutoDi(database);

        const QString riga = avviaEdAscolta(eseguibile).riga;
        piantatore.closeWriteChannel();
        piantatore.waitForFinished(5000);
        ::chmod(QFile::encodeName(aperta.path()).constData(), 0700);
        QVERIFY2(
            riga.startsWith(QStringLiteral("Vildaro: Impossibile avviare Vildaro: nella cartella "
                                           "del programma «%1» possono scrivere anche altri utenti")
                                .arg(aperta.path())),
            qPrintable(riga));
        QCOMPARE(contenutoDi(database), prima);
        QVERIFY(!QFile::exists(database + QStringLiteral("-wal")));
    }

    void secondInstanceIsRefused_data()
    {
        QTest::addColumn<QStringList>("argomenti");
        QTest::newRow("no argument") << QStringList();
        QTest::newRow("/edit") << QStringList { QStringLiteral("/edit") };
        QTest::newRow("a wrong argument") << QStringList { QStringLiteral("/NEW") };
    }

    void secondInstanceIsRefused()
    {
        QFETCH(QStringList, argomenti);
        m_cartella->crea();
        m_cartella->aggiungi({ { QStringLiteral("oggi"), 0 }, { QStringLiteral("ieri"), -1 } });
        m_cartella->impostaPolitica(1);
        const QByteArray prima = m_cartella->contenuto();

        Os::File altra;
        QCOMPARE(Avvio::prendiBlocco(m_cartella->percorso(), altra), Avvio::EsitoBlocco::Preso);
        Os::File mia;
        const bool istanzaPrecedente
            = Avvio::prendiBlocco(m_cartella->percorso(), mia) == Avvio::EsitoBlocco::Occupato;
        QVERIFY(istanzaPrecedente);

        MessageBox::setNextAnswer(QMessageBox::Ok);
        Avvio::esegui(m_cartella->percorso(), argomenti, istanzaPrecedente);
        const auto box = MessageBox::shown();
        QCOMPARE(box.size(), 1);
        QCOMPARE(box[0].icon, MessageBox::Icon::Critical);
        QCOMPARE(box[0].title, QStringLiteral("Vildaro"));
        QCOMPARE(box[0].text, altraIstanza);
        QCOMPARE(box[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(Generale::terminato());
        QCOMPARE(Avvio::finestraSeEsiste(), nullptr);
        QVERIFY(!Generale::dbImpegni.aperto());
        // Refused before the database was opened: no count rewritten, nothing purged.
        QCOMPARE(m_cartella->contenuto(), prima);
    }

    void startFailure_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("causa");
        // Neither the database nor its key file: the database is what is missing, and only the
        // installation tool makes one.
        QTest::newRow("neither database nor key file")
            << "nothing"
            << "il file non esiste. Per creare un database nuovo in questa cartella: «VildaroDb "
               "create";
        QTest::newRow("missing file") << "missing"
                                      << "il file non esiste";
        QTest::newRow("wrong password") << "password"
                                        << "la password non è corretta";
        QTest::newRow("not a database") << "garbage"
                                        << "non è un database di Vildaro";
        QTest::newRow("locked by another program") << "locked"
                                                   << "bloccato da un altro programma";
        // Made by another program or an earlier version: a field that the
        // display reads is missing. Refused at the start, not a crash later.
        QTest::newRow("Impegni without Descrizione")
            << "senza-descrizione"
            << "nella tabella «Impegni» manca il campo «Descrizione»";
        QTest::newRow("Config without giorni") << "senza-giorni"
                                               << "nella tabella «Config» manca il campo «giorni»";
    }

    void startFailure()
    {
        QFETCH(QString, caso);
        QFETCH(QString, causa);
        std::unique_ptr<BloccoFile> blocco;
        if (caso == u"nothing") {
        } else if (caso == u"missing") {
            m_cartella->scriviChiave(CartellaProgramma::password());
        } else if (caso == u"garbage") {
            QFile f(m_cartella->database());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
            f.close();
            m_cartella->scriviChiave(CartellaProgramma::password());
        } else {
            m_cartella->crea();
            m_cartella->aggiungi({ { QStringLiteral("oggi"), 0 }, { QStringLiteral("ieri"), -1 } });
            m_cartella->impostaPolitica(1);
            if (caso == u"password")
                m_cartella->scriviChiave(QStringLiteral("un'altra"));
            if (caso == u"senza-descrizione")
                m_cartella->eseguiSql(
                    "CREATE TABLE Vecchia AS SELECT \"ID Impegni\", Data, OraInizio, OraFine, "
                    "Anticipo, Differenza FROM Impegni; DROP TABLE Impegni; "
                    "ALTER TABLE Vecchia RENAME TO Impegni;");
            if (caso == u"senza-giorni")
                m_cartella->eseguiSql(
                    "CREATE TABLE Vecchia AS SELECT Elimina, Startup FROM Config; "
                    "DROP TABLE Config; ALTER TABLE Vecchia RENAME TO Config;");
            if (caso == u"locked") {
                blocco = std::make_unique<BloccoFile>(
                    m_cartella->database(), CartellaProgramma::password());
                QVERIFY(blocco->preso());
            }
        }
        const QByteArray prima = m_cartella->contenuto();

        MessageBox::setNextAnswer(QMessageBox::Ok);
        OsservaMostra osserva;
        int stato = 0;
        QByteArray errore;
        {
            CatturaStderr cattura;
            stato = Avvio::esegui(m_cartella->percorso(), {}, false);
            errore = cattura.fine();
        }
        const auto box = MessageBox::shown();
        QCOMPARE(box.size(), 1);
        QCOMPARE(box[0].icon, MessageBox::Icon::Critical);
        QCOMPARE(box[0].title, QStringLiteral("Vildaro"));
        QCOMPARE(box[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        const QString testo = box[0].text;
        QVERIFY2(testo.contains(m_cartella->database()), qPrintable(testo));
        QVERIFY2(testo.contains(causa), qPrintable(testo));
        QVERIFY(!testo.contains(CartellaProgramma::password()));
        // The same message, on a line of its own, on standard error.
        const QStringList righe = QString::fromLocal8Bit(errore).split(u'\n');
        QVERIFY2(righe.contains(QStringLiteral("Vildaro: ") + testo), errore.constData());
        QVERIFY(stato != 0);
        QVERIFY(Generale::terminato());
        QCOMPARE(osserva.mostrate, 0);
        QVERIFY(!Avvio::finestraSeEsiste() || !Avvio::finestraSeEsiste()->isVisible());
        QCOMPARE(m_cartella->contenuto(), prima);
    }

    void normalStartShowsTheWindowUntilEsci()
    {
        m_cartella->crea();
        m_cartella->aggiungi({ { QStringLiteral("oggi"), 0 } });
        bool visibile = false;
        OsservaMostra osserva;
        QTimer::singleShot(0, qApp, [&] {
            frmMain* f = Avvio::finestraSeEsiste();
            visibile = f && f->isVisible();
            Generale::Esci();
        });
        QCOMPARE(Avvio::esegui(m_cartella->percorso(), {}, false), 0);
        QVERIFY(visibile);
        QCOMPARE(osserva.mostrate, 1);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // The window manager's close is refused and the program goes on; the end of the session
    // (the session manager's "die", which reaches the application as a Quit) ends it through
    // Esci, with the database closed and no write-ahead log left behind.
    void sessionEndEndsThroughEsci()
    {
        m_cartella->crea();
        m_cartella->aggiungi({ { QStringLiteral("oggi"), 0 } });
        bool vivaDopoLaChiusura = false;
        QTimer::singleShot(0, qApp, [&] {
            frmMain* f = Avvio::finestraSeEsiste();
            if (!f)
                return Generale::Esci(2);
            QCloseEvent richiesta;
            QCoreApplication::sendEvent(f->windowHandle(), &richiesta);
            QCoreApplication::processEvents();
            vivaDopoLaChiusura
                = f->isVisible() && !Generale::terminato() && Generale::dbImpegni.aperto();
            QEvent fine(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &fine);
        });
        // Should the Quit be lost, the test ends with a code of its own instead of waiting.
        QTimer scorta;
        scorta.setSingleShot(true);
        connect(&scorta, &QTimer::timeout, qApp, [] { Generale::Esci(3); });
        scorta.start(20000);
        QCOMPARE(Avvio::esegui(m_cartella->percorso(), {}, false), 0);
        QVERIFY(vivaDopoLaChiusura);
        QVERIFY(Generale::terminato());
        QVERIFY(!Generale::dbImpegni.aperto());
        QVERIFY(!QFile::exists(m_cartella->database() + QStringLiteral("-wal")));
        QCOMPARE(m_cartella->righe(), 1);
    }

    void everythingPurgedShowsNothing()
    {
        m_cartella->crea();
        m_cartella->aggiungi({ { QStringLiteral("ieri"), -1 }, { QStringLiteral("mese"), -30 } });
        m_cartella->impostaPolitica(1);
        OsservaMostra osserva;
        // Returns by itself: the hidden window does not keep the program running.
        QCOMPARE(Avvio::esegui(m_cartella->percorso(), {}, false), 0);
        QCOMPARE(m_cartella->righe(), 0);
        frmMain* f = Avvio::finestraSeEsiste();
        QVERIFY2(f, "the pass read the check box, which creates the window");
        QVERIFY(!f->isVisible());
        QCOMPARE(osserva.mostrate, 0);
        QVERIFY(!f->chkTutti->isEnabled());
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(!Generale::terminato());
    }

    void emptyDatabaseShowsNothing()
    {
        m_cartella->crea();
        const QByteArray prima = m_cartella->contenuto();
        OsservaMostra osserva;
        QCOMPARE(Avvio::esegui(m_cartella->percorso(), {}, false), 0);
        QCOMPARE(Avvio::finestraSeEsiste(), nullptr);
        QCOMPARE(osserva.mostrate, 0);
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(m_cartella->contenuto(), prima);
    }

    // The real executable, in a folder of its own with its database beside it.
    void programEndsByItselfWhenItShowsNothing_data()
    {
        QTest::addColumn<QList<Appuntamento>>("righe");
        QTest::newRow("empty database") << QList<Appuntamento>();
        QTest::newRow("everything purged") << QList<Appuntamento> { { QStringLiteral("ieri"), -1 },
            { QStringLiteral("prima"), -9 } };
    }

    void programEndsByItselfWhenItShowsNothing()
    {
        QFETCH(QList<Appuntamento>, righe);
        m_cartella->crea();
        m_cartella->aggiungi(righe);
        m_cartella->impostaPolitica(1);
        const QString eseguibile = m_cartella->percorso() + QStringLiteral("/Vildaro");
        QVERIFY(QFile::copy(QStringLiteral(VILDARO_EXECUTABLE), eseguibile));
        QProcess programma;
        programma.start(eseguibile, {});
        QVERIFY(programma.waitForStarted(10000));
        QVERIFY2(programma.waitForFinished(30000), "the program is still running");
        QCOMPARE(programma.exitStatus(), QProcess::NormalExit);
        QCOMPARE(programma.exitCode(), 0);
        QCOMPARE(programma.readAllStandardError(), QByteArray());
        QCOMPARE(m_cartella->righe(), 0);
    }

    // The real program sent what a session manager or `kill` sends, while its start's pass has
    // the file open or as soon as it holds the lock (long before any window): it ends through
    // Esci, with status 0, the database closed and no write-ahead log left.
    void signalEndsThroughEsci_data()
    {
        QTest::addColumn<int>("segnale");
        QTest::addColumn<bool>("conFileAperto");
        QTest::newRow("SIGTERM, file open") << int(SIGTERM) << true;
        QTest::newRow("SIGHUP, file open") << int(SIGHUP) << true;
        QTest::newRow("SIGTERM, lock just taken") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP, lock just taken") << int(SIGHUP) << false;
    }

    void signalEndsThroughEsci()
    {
        QFETCH(int, segnale);
        QFETCH(bool, conFileAperto);
        m_cartella->crea();
        m_cartella->aggiungi({ { QStringLiteral("oggi"), 0 }, { QStringLiteral("domani"), 1 } });
        const QString eseguibile = m_cartella->percorso() + QStringLiteral("/Vildaro");
        const QString wal = m_cartella->database() + QStringLiteral("-wal");
        QVERIFY(QFile::copy(QStringLiteral(VILDARO_EXECUTABLE), eseguibile));
        QProcess programma;
        inoltraAvvisiDelProgramma(programma);
        programma.start(eseguibile, {});
        QVERIFY(programma.waitForStarted(10000));
        // The pass has opened the file once its write-ahead log is there; the lock is made in
        // the program's first steps, before the file is read.
        const QString atteso = conFileAperto ? wal : Avvio::percorsoBlocco(m_cartella->percorso());
        // Looked for without the event loop's 50 ms steps: the whole start takes less.
        QElapsedTimer attesa;
        attesa.start();
        while (!QFile::exists(atteso) && attesa.elapsed() < 20000)
            QThread::usleep(200);
        QVERIFY2(QFile::exists(atteso), qPrintable(atteso));
        QCOMPARE(programma.state(), QProcess::Running);
        ::kill(pid_t(programma.processId()), segnale);
        QVERIFY2(programma.waitForFinished(20000), "the program is still running");
        QCOMPARE(programma.exitStatus(), QProcess::NormalExit);
        QCOMPARE(programma.exitCode(), 0);
        QVERIFY2(!QFile::exists(wal), "the database was not closed");
        QCOMPARE(m_cartella->righe(), 2);
    }

    // A display but no session bus, and no key file: the password would be the keyring's, and
    // asking it there would have D-Bus start a bus (dbus-launch) at every start. The program
    // starts none: it says there is no session bus. A dbus-launch of the test's own, first in
    // PATH, notes each call.
    void noSessionBusIsNeverStarted()
    {
        m_cartella->crea();
        QVERIFY(QFile::remove(m_cartella->fileChiave()));
        const QString eseguibile = m_cartella->percorso() + QStringLiteral("/Vildaro");
        QVERIFY(QFile::copy(QStringLiteral(VILDARO_EXECUTABLE), eseguibile));
        QTemporaryDir programmi;
        QVERIFY(programmi.isValid());
        const QString nota = programmi.filePath(QStringLiteral("avviato"));
        {
            QFile finto(programmi.filePath(QStringLiteral("dbus-launch")));
            QVERIFY(finto.open(QIODevice::WriteOnly));
            finto.write(
                QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\nexit 1\n").arg(nota).toUtf8());
        }
        QVERIFY(QFile::setPermissions(programmi.filePath(QStringLiteral("dbus-launch")),
            QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        ambiente.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        ambiente.insert(QStringLiteral("PATH"),
            programmi.path() + u':' + ambiente.value(QStringLiteral("PATH")));
        QProcess programma;
        programma.setProcessEnvironment(ambiente);
        programma.setReadChannel(QProcess::StandardError);
        programma.start(eseguibile, {});
        QVERIFY(programma.waitForStarted(10000));
        const QString riga = rigaDelProgramma(programma);
        programma.kill();
        programma.waitForFinished(5000);
        QVERIFY2(
            riga.contains(QStringLiteral("non c'è un bus di sessione D-Bus")), qPrintable(riga));
        QFile chiamate(nota);
        QVERIFY2(!chiamate.exists(),
            chiamate.open(QIODevice::ReadOnly) ? chiamate.readAll().constData() : "");
    }

    // The real program showing a failure's box, asked to end by the session or `kill`: it ends
    // at once, and with the failure's status, whether the database failed to open or the
    // folder was refused before it.
    void failureBoxEndsOnSignalWithItsStatus_data()
    {
        QTest::addColumn<bool>("cartellaAperta");
        QTest::addColumn<QString>("causa");
        QTest::newRow("no database") << false << "il file non esiste";
        QTest::newRow("folder others may write") << true << "possono scrivere anche altri utenti";
    }

    void failureBoxEndsOnSignalWithItsStatus()
    {
        QFETCH(bool, cartellaAperta);
        QFETCH(QString, causa);
        m_cartella->scriviChiave(CartellaProgramma::password());
        const QString cartella = m_cartella->percorso();
        const QString eseguibile = cartella + QStringLiteral("/Vildaro");
        QVERIFY(QFile::copy(QStringLiteral(VILDARO_EXECUTABLE), eseguibile));
        if (cartellaAperta)
            QCOMPARE(::chmod(QFile::encodeName(cartella).constData(), 0777), 0);
        QProcess programma;
        programma.setReadChannel(QProcess::StandardError);
        programma.start(eseguibile, {});
        QVERIFY(programma.waitForStarted(10000));
        const QString riga = rigaDelProgramma(programma);
        ::chmod(QFile::encodeName(cartella).constData(), 0700);
        QVERIFY2(riga.contains(causa), qPrintable(riga));
        QCOMPARE(programma.state(), QProcess::Running);
        ::kill(pid_t(programma.processId()), SIGTERM);
        QVERIFY2(programma.waitForFinished(20000), "the program is still running");
        QCOMPARE(programma.exitStatus(), QProcess::NormalExit);
        QCOMPARE(programma.exitCode(), 1);
    }

    void programReportsAFailureOnStandardError()
    {
        // No database beside the program. The box that follows the line waits
        // for an answer nobody can give here, so the program is ended after.
        m_cartella->scriviChiave(CartellaProgramma::password());
        const QString eseguibile = m_cartella->percorso() + QStringLiteral("/Vildaro");
        QVERIFY(QFile::copy(QStringLiteral(VILDARO_EXECUTABLE), eseguibile));
        QProcess programma;
        programma.setReadChannel(QProcess::StandardError);
        programma.start(eseguibile, {});
        QVERIFY(programma.waitForStarted(10000));
        QByteArray errore;
        while (!errore.contains('\n') && programma.waitForReadyRead(20000))
            errore += programma.readAllStandardError();
        const bool attende = programma.state() == QProcess::Running;
        programma.kill();
        programma.waitForFinished(5000);
        // The first line is the program's own; the platform may add its notes after. The command
        // it suggests quotes its folder, so that it can be pasted.
        const QString prima = QString::fromUtf8(errore).section(u'\n', 0, 0);
        QCOMPARE(prima,
            QStringLiteral("Vildaro: Impossibile aprire il database «%1»: il file non esiste. Per "
                           "creare un database nuovo in questa cartella: «VildaroDb create '%2'».")
                .arg(m_cartella->database(), m_cartella->percorso()));
        QVERIFY2(attende, "ended without waiting on its box");
    }
};

QTEST_MAIN(TestAvvio)
#include "tst_avvio.moc"
