// The installation tool VildaroDb, run as an installation runs it: create,
// set-password and check, their refusals, and what each leaves on disk.
//
// Built twice, like the password setting's test: without VILDARO_TEST_KEYRING
// no D-Bus session exists and the password goes to the key file; with it a
// private unlocked gnome-keyring takes it.

#include "common/avvisi_attesi.h"
#include "common/connessione_esterna.h"
#include "common/database_di_prova.h"
#include "common/file_di_prova.h"
#include "common/memoria_del_processo.h"
#include "common/portachiavi_di_prova.h"
#include "common/processo_ucciso.h"
#include "common/shell_sqlcipher.h"
#include "common/utente_comune.h"
#include "store/database.h"
#include "store/impostazione_password.h"
#include "store/schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <grp.h>
#include <sys/stat.h>

using namespace Store;

namespace {

// The semicolon and PWD= would split a connection string, the apostrophe would end an SQL literal,
// and è and ü take two bytes each in UTF-8. A step that forgets to quote or to encode therefore
// fails with this password, where a plain word would pass.
const QString passwordDiProva = QStringLiteral("prova;PWD=è x'=1 ü");

// The default code -1 stands for a run that gave no result: not started, not ended in time, or
// crashed. The cases compare with 0 (done), 1 (refused) or 2 (wrong usage), so such a run cannot
// pass for one of them.
struct Esito {
    int codice = -1;
    QString uscita;
    QString errori;
};

// The tool as an installation runs it; `ambiente`, when given, in place of this process's own.
Esito vildaroDb(const QStringList& argomenti, const QByteArray& ingresso = {},
    const std::optional<QProcessEnvironment>& ambiente = std::nullopt)
{
    QProcess p;
    if (ambiente)
        p.setProcessEnvironment(*ambiente);
    p.start(QStringLiteral(VILDARO_TEST_BINARY_DIR "/VildaroDb"), argomenti);
    if (!p.waitForStarted())
        return {};
    p.write(ingresso);
    p.closeWriteChannel();
    if (!p.waitForFinished(120'000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError()) };
}

// Makes a file readable and writable by its owner only, as the key file must be. A failed check
// here marks the case as failed but returns from this function alone; the caller goes on with its
// next line.
void scriviFile(const QString& percorso, const QByteArray& dati)
{
    QFile f(percorso);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(dati), dati.size());
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
}

// The secret store's name for a database of an earlier version: its full path.
QString nomeVoce(const QString& db)
{
    // The folder is resolved, not the file: canonicalFilePath gives an empty string for a path
    // that does not exist, and the database may be absent, as in createRefusesAnExistingSetting
    // where it was renamed away. The folder itself must exist.
    return QFileInfo(QFileInfo(db).absolutePath()).canonicalFilePath()
        + QStringLiteral("/Vildaro.dat");
}

// What the installation stored, read where it went, not through the store's
// reading code: the key file, the entry named by the file's own salt, or one
// named by its path. Null when nothing was stored.
QString passwordImpostata(const QString& db)
{
    const QString fileChiave = QFileInfo(db).absolutePath() + QStringLiteral("/Vildaro.key");
    if (QFile::exists(fileChiave))
        return QString::fromUtf8(contenuto(fileChiave));
    if (!conPortachiavi)
        return {};
    if (QFileInfo::exists(db)) {
        const VoceDiretta voce = leggiVoce(voceDelSaleDi(db));
        if (voce.errore == QKeychain::NoError)
            return voce.testo;
    }
    const VoceDiretta voce = leggiVoce(nomeVoce(db));
    return voce.errore == QKeychain::NoError ? voce.testo : QString();
}

// The recovery key as create and chiave-di-recupero show it: the indented line of groups.
QString chiaveMostrata(const QString& uscita)
{
    for (const QString& riga : uscita.split(u'\n'))
        if (riga.startsWith(QStringLiteral("    ")))
            return riga.mid(4);
    return {};
}

// The tool as it runs on another computer: no key file came with the copy, and no secret store
// answers there.
Esito vildaroDbAltrove(const QStringList& argomenti, const QByteArray& ingresso = {})
{
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir::tempPath());
    return vildaroDb(argomenti, ingresso, ambiente);
}

// What the folder holds for the program once create is done: the database,
// and its key file where no secret store took the password.
QStringList installazioneCompleta()
{
    // QCOMPARE checks lists item by item, so the names stand in the order in which elenco is
    // expected to give them. A further file in the folder makes the comparison fail, which is how
    // the cases notice leftovers.
    if (conPortachiavi)
        return { QStringLiteral("Vildaro.dat") };
    return { QStringLiteral("Vildaro.dat"), QStringLiteral("Vildaro.key") };
}

// The engine's own verdict on the file, opened with the stored setting.
QString integrita(const QString& db)
{
    return ConnessioneEsterna(db, passwordImpostata(db)).integrita();
}

// A session bus on which nothing provides the Secret Service: a desktop
// session without a keyring, or a server's user session.
const char* const busSenzaPortachiavi
    = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n"
      "  <type>session</type>\n"
      "  <listen>unix:tmpdir=%1</listen>\n"
      "  <auth>EXTERNAL</auth>\n"
      "  <servicedir>%2</servicedir>\n"
      "  <policy context=\"default\">\n"
      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
      "    <allow eavesdrop=\"true\"/>\n"
      "    <allow own=\"*\"/>\n"
      "  </policy>\n"
      "</busconfig>\n";

} // namespace

class TestVildaroDb : public QObject {
    Q_OBJECT

    QTemporaryDir m_radice;
    // The folder handed to the tool as its argument. Cases that need more folders derive them from
    // this name, such as the "-0", "-1" siblings of the killed runs.
    QString m_cartella;
    // Where the tool is expected to put the database. init only computes the path; each case makes
    // the file, or leaves it out.
    QString m_db;
    // Expected to exist only where no secret store took the password, or where a case writes it by
    // hand.
    QString m_fileChiave;

private slots:
    // When a check fails here Qt Test runs none of the cases, so a wrong environment is reported
    // once instead of as a row of puzzling failures.
    void initTestCase()
    {
        QVERIFY2(
            !qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"),
            "run through ctest (cmake/run-test.sh)");
        // The bus must be there exactly when the build expects a keyring. In the other build, a
        // bus with a secret service could take the password, and the cases would look in vain for
        // a key file.
        QCOMPARE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), conPortachiavi);
        QVERIFY2(QFile::exists(QStringLiteral(VILDARO_TEST_BINARY_DIR "/VildaroDb")),
            "VildaroDb is not built");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty(),
            "the sqlcipher shell is not installed");
    }

    void init()
    {

        soloAvvisiAttesi();
        QVERIFY(m_radice.isValid());
        m_cartella = cartellaDelCaso(m_radice);
        QVERIFY(QDir().mkpath(m_cartella));
        m_db = percorsoDatabase(m_cartella);
        m_fileChiave = percorsoFileChiave(m_db);
    }

    // The test databases are copies of one file, and share its salt: the entry one case stored
    // under it must not be found by the next.
    void cleanup()
    {
        if (conPortachiavi && QFileInfo::exists(m_db))
            QVERIFY(togliVoce(voceDelSaleDi(m_db)));
    }

    void createMakesAnEncryptedDatabase()
    {
        const Esito e = vildaroDb({ QStringLiteral("create"), m_cartella });
        QVERIFY2(e.codice == 0, qPrintable(e.errori));
        QVERIFY2(e.uscita.contains(m_db), qPrintable(e.uscita));

        const QString password = passwordImpostata(m_db);
        QVERIFY(password.size() >= 20);
        // Shown once, as the recovery key: on standard output only, in groups of four.
        const QString chiave = chiaveMostrata(e.uscita);
        QCOMPARE(QString(chiave).remove(u' '), password);
        QCOMPARE(chiave.size(), password.size() + password.size() / 4 - 1);
        QVERIFY(!e.errori.contains(QString(chiave).remove(u' ')) && !e.errori.contains(chiave));
        QVERIFY2(e.uscita.contains(QStringLiteral("carta")), qPrintable(e.uscita));
        QVERIFY2(e.uscita.contains(QStringLiteral("gestore di password")), qPrintable(e.uscita));
        if (conPortachiavi) {
            QVERIFY2(e.uscita.contains(QStringLiteral("portachiavi")), qPrintable(e.uscita));
            QVERIFY2(e.uscita.contains(voceDelSaleDi(m_db)), qPrintable(e.uscita));
            QCOMPARE(elenco(m_cartella), QStringList { QStringLiteral("Vildaro.dat") });
        } else {
            // The tool says that it made a key file, and where.
            QVERIFY2(e.uscita.contains(m_fileChiave), qPrintable(e.uscita));
            QCOMPARE(elenco(m_cartella),
                (QStringList { QStringLiteral("Vildaro.dat"), QStringLiteral("Vildaro.key") }));
            struct stat st { };
            QCOMPARE(::stat(QFile::encodeName(m_fileChiave).constData(), &st), 0);
            QCOMPARE(st.st_mode & 07777, mode_t(0600));
            QVERIFY(!contenuto(m_fileChiave).endsWith('\n'));
        }

        QVERIFY(!contenuto(m_db).startsWith("SQLite format 3"));
        const QString schema
            = sqlcipher(m_db, password, ".schema\nSELECT Elimina, giorni, Startup FROM Config;\n");
        QVERIFY2(schema.contains(QStringLiteral("CREATE TABLE Impegni")), qPrintable(schema));
        QVERIFY2(schema.contains(QStringLiteral("CREATE TABLE Config")), qPrintable(schema));
        QVERIFY2(schema.contains(QStringLiteral("\n0|1|0")), qPrintable(schema));
        const QString estraneo = sqlcipher(m_db, QStringLiteral("sbagliata"), ".schema\n");
        QVERIFY2(!estraneo.contains(QStringLiteral("CREATE TABLE")), qPrintable(estraneo));

        const Esito controllo = vildaroDb({ QStringLiteral("check"), m_cartella });
        QVERIFY2(controllo.codice == 0, qPrintable(controllo.errori));
        QVERIFY2(
            controllo.uscita.contains(QStringLiteral(": 0 impegni")), qPrintable(controllo.uscita));
    }

    // An existing file is never replaced, whatever it holds, and its setting
    // stays as it was.
    void createRefusesAnExistingFile_data()
    {
        QTest::addColumn<bool>("daVildaroDb");
        QTest::newRow("a database made by the tool") << true;
        QTest::newRow("some other file") << false;
    }
    void createRefusesAnExistingFile()
    {
        QFETCH(bool, daVildaroDb);
        if (daVildaroDb)
            QCOMPARE(vildaroDb({ QStringLiteral("create"), m_cartella }).codice, 0);
        else
            scriviFile(m_db, "not a database, yet precious");
        // Three things are noted before the second run: the bytes, the setting and the folder's
        // list. For the row with some other file the setting is null and must still be null
        // afterwards, so a refused create does not leave a password behind.
        const QByteArray prima = contenuto(m_db);
        const QString impostataPrima = passwordImpostata(m_db);
        const QStringList presentiPrima = elenco(m_cartella);

        const Esito e = vildaroDb({ QStringLiteral("create"), m_cartella });
        QCOMPARE(e.codice, 1);
        QVERIFY2(e.errori.contains(m_db), qPrintable(e.errori));
        QCOMPARE(contenuto(m_db), prima);
        QCOMPARE(passwordImpostata(m_db), impostataPrima);
        QCOMPARE(elenco(m_cartella), presentiPrima);
    }

    // A setting without its database is the password of a database that was
    // moved away, or of a backup not yet copied back: create must not
    // replace it without being told to.
    // A database moved away keeps what opens it. The key file stays in the folder, so create
    // refuses there: a new password would lock the moved database out. The secret store's
    // entry follows the database's identity, so a new database in the folder takes nothing
    // from it, and the moved one opens where it went.
    void createBesideAMovedDatabase()
    {
        QCOMPARE(vildaroDb({ QStringLiteral("create"), m_cartella }).codice, 0);
        const QString altrove = m_cartella + QStringLiteral("-altrove");
        QVERIFY(QDir().mkpath(altrove));
        const QString spostato = percorsoDatabase(altrove);
        QVERIFY(QFile::rename(m_db, spostato));
        const QString impostataPrima = passwordImpostata(conPortachiavi ? spostato : m_db);
        const QByteArray spostatoPrima = contenuto(spostato);
        const QStringList presentiPrima = elenco(m_cartella);

        const Esito e = vildaroDb({ QStringLiteral("create"), m_cartella });
        if (conPortachiavi) {
            QVERIFY2(e.codice == 0, qPrintable(e.errori));
            QVERIFY(passwordImpostata(m_db) != impostataPrima);
            const Esito laggiu = vildaroDb({ QStringLiteral("check"), altrove });
            QVERIFY2(laggiu.codice == 0, qPrintable(laggiu.errori));
            QCOMPARE(contenuto(spostato), spostatoPrima);
            QVERIFY(togliVoce(voceDelSaleDi(spostato)));
            return;
        }
        QCOMPARE(e.codice, 1);
        QVERIFY2(e.errori.contains(m_fileChiave), qPrintable(e.errori));
        QVERIFY2(e.errori.contains(QStringLiteral("--replace-password")), qPrintable(e.errori));
        QVERIFY2(e.errori.contains(QStringLiteral("Nulla è stato cambiato")), qPrintable(e.errori));
        QCOMPARE(passwordImpostata(m_db), impostataPrima);
        QCOMPARE(elenco(m_cartella), presentiPrima);

        // The database put back opens with the setting that was kept.
        QVERIFY(QFile::rename(spostato, m_db));
        const Esito controllo = vildaroDb({ QStringLiteral("check"), m_cartella });
        QVERIFY2(controllo.codice == 0, qPrintable(controllo.errori));
    }

    // What a new password replaces: a key file, or a secret store entry named by the path (of
    // an earlier version), which the replaced one leaves behind.
    void createReplacesOnlyWhenAsked()
    {
        QCOMPARE(vildaroDb({ QStringLiteral("create"), m_cartella }).codice, 0);
        const QString vecchia = passwordImpostata(m_db);
        if (conPortachiavi) {
            QVERIFY(scriviVoce(nomeVoce(m_db), vecchia));
            QVERIFY(togliVoce(voceDelSaleDi(m_db)));
        }
        QVERIFY(QFile::remove(m_db));
        QCOMPARE(vildaroDb({ QStringLiteral("create"), m_cartella }).codice, 1);

        const Esito e = vildaroDb(
            { QStringLiteral("create"), QStringLiteral("--replace-password"), m_cartella });
        QVERIFY2(e.codice == 0, qPrintable(e.errori));
        QVERIFY2(
            e.errori.contains(QStringLiteral("non si potranno più aprire")), qPrintable(e.errori));
        const QString nuova = passwordImpostata(m_db);
        QVERIFY(!nuova.isEmpty() && nuova != vecchia);
        QCOMPARE(QString(chiaveMostrata(e.uscita)).remove(u' '), nuova);
        QVERIFY(!e.errori.contains(nuova));
        QVERIFY(!e.uscita.contains(vecchia) && !e.errori.contains(vecchia));
        QCOMPARE(elenco(m_cartella), installazioneCompleta());
        QCOMPARE(vildaroDb({ QStringLiteral("check"), m_cartella }).codice, 0);
        if (conPortachiavi)
            QCOMPARE(leggiVoce(nomeVoce(m_db)).errore, QKeychain::EntryNotFound);

        // The option never replaces a database.
        const QByteArray prima = contenuto(m_db);
        const Esito dopo = vildaroDb(
            { QStringLiteral("create"), QStringLiteral("--replace-password"), m_cartella });
        QCOMPARE(dopo.codice, 1);
        QCOMPARE(contenuto(m_db), prima);
        QCOMPARE(passwordImpostata(m_db), nuova);
    }

    // What a create killed at some moment leaves, made here on purpose: the
    // next create cleans it and ends with a database and its setting only.
    void createAfterAnInterruptedCreate_data()
    {
        QTest::addColumn<QString>("avanzo");
        QTest::newRow("setting stored, database not yet in place") << "impostata";
        QTest::newRow("database half built") << "costruzione";
        QTest::newRow("key file not yet renamed") << "chiave";
        QTest::newRow("lock of a killed run") << "blocco";
        QTest::newRow("temporary file of an earlier version") << "versione";
    }
    void createAfterAnInterruptedCreate()
    {
        QFETCH(QString, avanzo);
        // The name under which create builds the database before moving it into place. The
        // leftovers below use it, so it must follow the tool if the name there changes.
        const QString provvisorio = m_cartella + QStringLiteral("/.Vildaro-creazione.dat");
        // The state between storing the password and moving the database. It differs from
        // createRefusesAnExistingSetting by the half-finished database beside the setting: with
        // it, create must go on without --replace-password; with the setting alone, it must
        // refuse.
        if (avanzo == u"impostata") {
            const QString password = QStringLiteral("della creazione interrotta");
            costruisciDatabase(provvisorio, password);
            salvaPassword(m_db, password);
        } else if (avanzo == u"costruzione") {
            // Bytes that are no database, with a log beside them: the next create has to clear
            // away both, as neither can be used.
            scriviFile(provvisorio, QByteArray(3000, 'x'));
            scriviFile(provvisorio + QStringLiteral("-wal"), QByteArray(700, 'y'));
        } else if (avanzo == u"chiave") {
            // A key file cut off while being written, still under its temporary name. It must not
            // be taken for the setting.
            scriviFile(m_cartella + QStringLiteral("/.Vildaro.key-Ab12Cd"), "mezza");
        } else if (avanzo == u"blocco") {
            // A pid that no process has: the holder is gone.
            scriviFile(m_cartella + QStringLiteral("/.Vildaro-creazione.lock"),
                QByteArray("4194303\nVildaroDb\n") + QSysInfo::machineHostName().toUtf8() + '\n');
        } else {
            // Both the temporary database and its -shm companion have to go: the list compared
            // below allows neither.
            scriviFile(m_cartella + QStringLiteral("/.Vildaro-Ab12Cd.tmp"), QByteArray(4096, 'z'));
            scriviFile(
                m_cartella + QStringLiteral("/.Vildaro-Ab12Cd.tmp-shm"), QByteArray(64, 'z'));
        }

        const Esito e = vildaroDb({ QStringLiteral("create"), m_cartella });
        QVERIFY2(e.codice == 0, qPrintable(e.errori));
        QCOMPARE(elenco(m_cartella), installazioneCompleta());
        // The exact list shows that the leftovers are gone, and this that the new database was not
        // built on top of them.
        QCOMPARE(integrita(m_db), QStringLiteral("ok"));
        const Esito controllo = vildaroDb({ QStringLiteral("check"), m_cartella });
        QVERIFY2(controllo.codice == 0, qPrintable(controllo.errori));
    }

    // The real tool killed outright at moments spread over its whole run:
    // afterwards there is either no database, and a later create works and
    // leaves exactly a database and its setting, or a whole database that
    // its setting opens, which a later create does not touch.
    void createKilledAtAnyMoment()
    {
        const QString programma = QStringLiteral(VILDARO_TEST_BINARY_DIR "/VildaroDb");
        // The quickest of a few whole runs, so that the moments cover the
        // run's end and not only a slow first start.
        ProcessoUcciso::Prova misura;
        // misura describes an undisturbed run, from 0 ms to the quickest end seen, and gives the
        // kills below their time scale.
        misura.fase = ProcessoUcciso::Fase::Dopo;
        misura.finito = true;
        misura.msInizio = 0;
        for (int i = 0; i < 3; ++i) {
            const QString cartella = m_cartella + QStringLiteral("-intera-%1").arg(i);
            QDir().mkpath(cartella);
            QElapsedTimer orologio;
            orologio.start();
            // The moment lies a minute after the start, far beyond a normal run, so the tool ends
            // by itself. The check on finito makes sure that it did.
            const auto intera = ProcessoUcciso::esegui(
                programma, { QStringLiteral("create"), cartella }, { 60000, {} });
            const qint64 durata = orologio.elapsed();
            QVERIFY(intera.finito);
            QCOMPARE(elenco(cartella), installazioneCompleta());
            // A negative msFine means that no run was measured yet. Runs of 90, 60 and 70 ms give
            // 90, then 60, then 60.
            misura.msFine = misura.msFine < 0 ? durata : qMin(misura.msFine, durata);
        }
        qInfo("an uninterrupted create takes %lld ms", misura.msFine);

        // prova numbers the trials and their folders. Each trial that passes its checks adds to
        // either complete or nulla; avanziTolti and orfane count cases within nulla and may
        // overlap.
        int prova = 0, nulla = 0, complete = 0, avanziTolti = 0, orfane = 0;
        // One trial: a fresh folder, a create killed at the given moment, then the checks for
        // whichever of the two permitted results was found.
        const auto provaUna = [&](const ProcessoUcciso::Momento& momento) {
            const QString cartella = m_cartella + QStringLiteral("-%1").arg(prova++);
            QDir().mkpath(cartella);
            const QString db = percorsoDatabase(cartella);
            const auto e = ProcessoUcciso::esegui(
                programma, { QStringLiteral("create"), cartella }, momento);
            // Both facts are taken before any other command runs on the folder, since the create
            // below changes what it holds.
            const bool completo = QFileInfo::exists(db);
            const QStringList lasciati = elenco(cartella);
            // The checks sit in a lambda of their own because QCOMPARE and QVERIFY leave the
            // enclosing function with a bare return, which does not compile in one that returns a
            // value. After a failed check the trial is still logged and its phase still returned.
            [&] {
                if (completo) {
                    ++complete;
                    QCOMPARE(integrita(db), QStringLiteral("ok"));
                    const Esito controllo = vildaroDb({ QStringLiteral("check"), cartella });
                    QVERIFY2(controllo.codice == 0, qPrintable(controllo.errori));
                    // A whole database must be refused by a later create, like one made without a
                    // kill.
                    QCOMPARE(vildaroDb({ QStringLiteral("create"), cartella }).codice, 1);
                } else {
                    ++nulla;
                    // A setting that the killed run stored before its database
                    // took its place must not block the next create.
                    if (!passwordImpostata(db).isEmpty())
                        ++orfane;
                    // Run without --replace-password on purpose: a setting left by the killed run
                    // is not a reason to refuse.
                    const Esito dopo = vildaroDb({ QStringLiteral("create"), cartella });
                    QVERIFY2(dopo.codice == 0, qPrintable(dopo.errori));
                    // Counted only after the create above succeeded, so the number stands for
                    // folders that were really recovered.
                    if (lasciati != QStringList())
                        ++avanziTolti;
                    QCOMPARE(elenco(cartella), installazioneCompleta());
                    QCOMPARE(vildaroDb({ QStringLiteral("check"), cartella }).codice, 0);
                }
            }();
            qInfo("trial %d: kill at %s%s: %s; left %s", prova - 1,
                momento.descrizione().constData(), e.finito ? " (had already ended)" : "",
                completo ? "a whole database" : "no database", qPrintable(lasciati.join(u' ')));
            // Tells the caller whether the kill struck the running tool or came after its end.
            return e.finito ? ProcessoUcciso::Fase::Dopo : ProcessoUcciso::Fase::Durante;
        };
        // This pass covers the whole run. The loop after it adds up to 20 kills from 80 to 118
        // percent of the quickest run: with 50 ms, from 40 to 59 ms. It goes past 100 percent
        // because a run slower than the quickest is still at work then. It stops at the first
        // failure.
        ProcessoUcciso::provaOgniMomento(misura, {}, 30, provaUna);
        // The password is stored and the database moved into place in the
        // last milliseconds, after the key derivation: more kills go there.
        for (int i = 0; i < 20 && !QTest::currentTestFailed(); ++i)
            provaUna({ misura.msFine * (80 + 2 * i) / 100, {} });
        // The summary below states 0 corrupt and 0 lost settings as fixed text, which holds only
        // if no check failed. After a failure it must not be printed.
        if (QTest::currentTestFailed())
            return;
        qInfo("create killed %d times: %d whole databases, %d without a database (%d of them "
              "with leftovers that the next create cleaned, %d with the setting already stored), 0 "
              "corrupt, 0 lost settings",
            prova, complete, nulla, avanziTolti, orfane);
    }

    // While it waits for a password on its standard input, the tool can be
    // neither dumped nor attached to, even by its own user.
    void protectedMemory()
    {
        // The tool has to run as an ordinary user: the test reads who owns its /proc entry, and
        // for a process of root that is root whether it can be dumped or not.
        const passwd* altro = UtenteComune::altro();
        if (!altro)
            QSKIP("tells a dumpable process apart only when run as root for another user");
        QTemporaryDir aperta(UtenteComune::modelloCartella());
        QVERIFY(aperta.isValid());
        // QTemporaryDir makes a folder for its owner only. In Qt's flags the digits stand for
        // owner, user, group and others, so this is rwxr-xr-x and lets the other user in.
        QVERIFY(QFile::setPermissions(aperta.path(), QFileDevice::Permissions(0x7755)));
        // An empty file at the database's path, because set-password refuses a folder without one.
        // The tool should get as far as waiting for the password.
        QFile finto(percorsoDatabase(aperta.path()));
        QVERIFY(finto.open(QIODevice::WriteOnly));
        finto.close();
        // Has to come before the start: a child process takes over its parent's resource limits
        // when it is created.
        MemoriaDelProcesso::permettiCore();

        QProcess p;
        UtenteComune::avviaComeAltro(p, *altro);
        p.start(QStringLiteral(VILDARO_TEST_BINARY_DIR "/VildaroDb"),
            { QStringLiteral("set-password"), aperta.path() });
        QVERIFY(p.waitForStarted());
        QTest::qWait(300); // at the read of its standard input by now
        // If the tool had already ended, the values read next would say nothing about it.
        QCOMPARE(p.state(), QProcess::Running);
        const qint64 pid = p.processId();
        // Both values are read while the tool waits and compared only after it has ended, so a
        // failed comparison does not leave it running.
        const QByteArray limite = MemoriaDelProcesso::limiteCore(pid);
        const qint64 proprietario = MemoriaDelProcesso::proprietarioProc(pid);
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished());
        // The soft and the hard limit for core files. With the hard one at 0 as well, an
        // unprivileged process cannot raise the limit again.
        QCOMPARE(limite, QByteArray("0 0"));
        // Linux gives the /proc entry of a process that is not dumpable to root. If the tool were
        // dumpable, the other user's id would be here.
        QCOMPARE(proprietario, qint64(0));
    }

    // The lock that keeps two creates apart, planted where it cannot lock anything: create
    // refuses and says so, rather than run unguarded or blame another create; nothing is made.
    void createRefusesAnUnusableLock_data()
    {
        QTest::addColumn<QString>("piantato");
        QTest::newRow("a link") << QStringLiteral("link");
        QTest::newRow("a folder") << QStringLiteral("cartella");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
    }
    void createRefusesAnUnusableLock()
    {
        QFETCH(QString, piantato);
        const QString blocco = m_cartella + QStringLiteral("/.Vildaro-creazione.lock");
        const QString bersaglio = m_cartella + QStringLiteral("-bersaglio");
        if (piantato == u"link")
            QVERIFY(QFile::link(bersaglio, blocco));
        else if (piantato == u"cartella")
            QVERIFY(QDir().mkdir(blocco));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(blocco).constData(), 0600), 0);
        const QStringList prima = elenco(m_cartella);

        const Esito e = vildaroDb({ QStringLiteral("create"), m_cartella });
        QCOMPARE(e.codice, 1);
        QVERIFY2(e.errori.contains(QStringLiteral("non si può usare")), qPrintable(e.errori));
        QVERIFY2(e.errori.contains(blocco), qPrintable(e.errori));
        QCOMPARE(elenco(m_cartella), prima);
        QVERIFY(!QFileInfo::exists(bersaglio));
        QVERIFY(passwordImpostata(m_db).isEmpty());
    }

    // create does not make the folder it is given: a mistyped path has to end in an error that
    // names it, not in a new installation in the wrong place.
    void createRefusesAMissingFolder()
    {
        const QString mancante = m_cartella + QStringLiteral("/manca");
        const Esito e = vildaroDb({ QStringLiteral("create"), mancante });
        QCOMPARE(e.codice, 1);
        QVERIFY2(e.errori.contains(mancante), qPrintable(e.errori));
        QVERIFY(!QFileInfo::exists(mancante));
        QVERIFY(elenco(m_cartella).isEmpty());
    }

    void setPassword_data()
    {
        QTest::addColumn<QByteArray>("ingresso");
        const QByteArray p = passwordDiProva.toUtf8();
        QTest::newRow("line with newline") << p + "\n";
        QTest::newRow("line with CRLF") << p + "\r\n";
        QTest::newRow("no line end") << p;
        QTest::newRow("first line only") << p + "\naltro\n";
    }
    void setPassword()
    {
        QFETCH(QByteArray, ingresso);
        creaDatabaseDiProva(m_db, passwordDiProva);
        const QByteArray prima = contenuto(m_db);

        const Esito e = vildaroDb({ QStringLiteral("set-password"), m_cartella }, ingresso);
        QVERIFY2(e.codice == 0, qPrintable(e.errori));
        QVERIFY(!e.uscita.contains(passwordDiProva) && !e.errori.contains(passwordDiProva));
        QCOMPARE(passwordImpostata(m_db), passwordDiProva);
        QCOMPARE(contenuto(m_db), prima);
        if (conPortachiavi)
            QVERIFY(!QFileInfo::exists(m_fileChiave));
        else
            QCOMPARE(contenuto(m_fileChiave), passwordDiProva.toUtf8());

        const Esito controllo = vildaroDb({ QStringLiteral("check"), m_cartella });
        QVERIFY2(controllo.codice == 0, qPrintable(controllo.errori));
    }

    // Only a password that opens the file is stored; otherwise nothing
    // changes: not the file, not an earlier key file, not the secret store.
    void setPasswordRefused_data()
    {
        QTest::addColumn<bool>("database");
        QTest::addColumn<bool>("fileChiavePrima");
        QTest::addColumn<QByteArray>("ingresso");
        QTest::newRow("wrong password") << true << false << QByteArray("sbagliata\n");
        QTest::newRow("wrong password, old key file") << true << true << QByteArray("sbagliata\n");
        QTest::newRow("nothing on stdin") << true << false << QByteArray();
        QTest::newRow("empty first line") << true << false << QByteArray("\nprova\n");
        QTest::newRow("not UTF-8") << true << false << QByteArray("pass\xff\n");
        QTest::newRow("no database") << false << false << passwordDiProva.toUtf8();
    }
    void setPasswordRefused()
    {
        QFETCH(bool, database);
        QFETCH(bool, fileChiavePrima);
        QFETCH(QByteArray, ingresso);
        if (database)
            creaDatabaseDiProva(m_db, passwordDiProva);
        if (fileChiavePrima)
            scriviFile(m_fileChiave, "la vecchia");
        const QByteArray prima = contenuto(m_db);
        const QStringList presentiPrima = elenco(m_cartella);

        const Esito e = vildaroDb({ QStringLiteral("set-password"), m_cartella }, ingresso);
        QCOMPARE(e.codice, 1);
        QVERIFY2(e.errori.contains(m_db), qPrintable(e.errori));
        QVERIFY(!e.errori.contains(QStringLiteral("sbagliata")));
        QCOMPARE(contenuto(m_db), prima);
        QCOMPARE(elenco(m_cartella), presentiPrima);
        QCOMPARE(
            passwordImpostata(m_db), fileChiavePrima ? QStringLiteral("la vecchia") : QString());
    }

    void checkAndCount()
    {
        QCOMPARE(vildaroDb({ QStringLiteral("create"), m_cartella }).codice, 0);
        {
            Database db
                = OpenDatabase(m_db, false, false, stringaDiConnessione(passwordImpostata(m_db)));
            Recordset rs = db.OpenRecordset(QStringLiteral("Impegni"));
            for (int i = 0; i < 2; ++i) {
                rs.AddNew();
                rs.Collect(QStringLiteral("Descrizione"), QStringLiteral("impegno %1").arg(i));
                rs.Update();
            }
        }
        const Esito e = vildaroDb({ QStringLiteral("check"), m_cartella });
        QVERIFY2(e.codice == 0, qPrintable(e.errori));
        QVERIFY2(e.uscita.contains(QStringLiteral(": 2 impegni")), qPrintable(e.uscita));
        QVERIFY(!e.uscita.contains(passwordImpostata(m_db)));

        // The start script reads this one to choose "/new" on an empty database.
        const Esito conteggio = vildaroDb({ QStringLiteral("count"), m_cartella });
        QVERIFY2(conteggio.codice == 0, qPrintable(conteggio.errori));
        QCOMPARE(conteggio.uscita, QStringLiteral("2\n"));
    }

    void checkRefuses_data()
    {
        QTest::addColumn<bool>("database");
        QTest::addColumn<QByteArray>("fileChiave");
        QTest::addColumn<QString>("causa");
        QTest::newRow("no setting") << true << QByteArray() << QStringLiteral("Vildaro.key");
        QTest::newRow("wrong setting")
            << true << QByteArray("sbagliata") << QStringLiteral("password non è corretta");
        QTest::newRow("no database")
            << false << passwordDiProva.toUtf8() << QStringLiteral("non esiste");
    }
    void checkRefuses()
    {
        QFETCH(bool, database);
        QFETCH(QByteArray, fileChiave);
        QFETCH(QString, causa);
        if (database)
            creaDatabaseDiProva(m_db, passwordDiProva);
        if (!fileChiave.isEmpty())
            scriviFile(m_fileChiave, fileChiave);
        const QByteArray prima = contenuto(m_db);
        const QStringList presentiPrima = elenco(m_cartella);

        const Esito e = vildaroDb({ QStringLiteral("check"), m_cartella });
        QCOMPARE(e.codice, 1);
        QVERIFY2(e.errori.contains(m_db), qPrintable(e.errori));
        QVERIFY2(e.errori.contains(causa), qPrintable(e.errori));
        QCOMPARE(contenuto(m_db), prima);
        QCOMPARE(elenco(m_cartella), presentiPrima);
    }

    // A log left by an interrupted run, folded in by the tool (run.sh counts before each start):
    // the tool says so and where the copies are, as the program's window does; count's own
    // output stays the number alone.
    void toolSaysWhatItRecovered_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::newRow("count") << QStringLiteral("count");
        QTest::newRow("check") << QStringLiteral("check");
    }
    void toolSaysWhatItRecovered()
    {
        QFETCH(QString, comando);
        const QString origine = m_cartella + QStringLiteral("-origine");
        QVERIFY(QDir().mkpath(origine));
        const QString dbOrigine = percorsoDatabase(origine);
        creaDatabase(dbOrigine, passwordDiProva);
        QByteArray file, registro;
        {
            ConnessioneEsterna altro(dbOrigine, passwordDiProva);
            QVERIFY(altro.esegui(QStringLiteral("PRAGMA wal_autocheckpoint = 0; INSERT INTO "
                                                "Impegni (Descrizione) VALUES ('uno'), ('due');")));
            file = contenuto(dbOrigine);
            registro = contenuto(dbOrigine + QStringLiteral("-wal"));
        }
        scriviFile(m_db, file);
        scriviFile(m_db + QStringLiteral("-wal"), registro);
        scriviFile(m_fileChiave, passwordDiProva.toUtf8());

        const Esito e = vildaroDb({ comando, m_cartella });
        QVERIFY2(e.codice == 0, qPrintable(e.errori));
        if (comando == u"count")
            QCOMPARE(e.uscita, QStringLiteral("2\n"));
        QVERIFY2(e.errori.startsWith(QStringLiteral("Vildaro: Il registro")), qPrintable(e.errori));
        QVERIFY2(e.errori.contains(QStringLiteral("Vildaro-recupero-")), qPrintable(e.errori));
        QCOMPARE(elenco(m_cartella).filter(QStringLiteral("Vildaro-recupero-")).size(), 2);
        // Left for the program's next window, which says it too.
        const QString lasciato = m_cartella + QStringLiteral("/.Vildaro-avviso-di-recupero");
        QVERIFY(e.errori.contains(QString::fromUtf8(contenuto(lasciato))
                                      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
        struct stat st { };
        QCOMPARE(::stat(QFile::encodeName(lasciato).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }

    // A log left by a crash must be copied with the file before the engine folds it in; on a
    // disk where the copies would not fit, check refuses, says the disk is full and where, and
    // changes nothing. The disk is a small tmpfs in a mount namespace of its own.
    void checkRefusesWhenTheCopiesWouldNotFit()
    {
        if (conPortachiavi)
            QSKIP("the key file's case covers it: the disk is the same with a keyring");
        creaDatabase(m_db, passwordDiProva);
        scriviFile(m_fileChiave, passwordDiProva.toUtf8());
        QByteArray file, registro;
        {
            ConnessioneEsterna altro(m_db, passwordDiProva);
            QVERIFY(altro.esegui(QStringLiteral(
                "PRAGMA wal_autocheckpoint = 0; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                "SELECT i + 1 FROM n WHERE i < 2000) INSERT INTO Impegni (Descrizione) SELECT "
                "printf('impegno %d %0200d', i, i) FROM n;")));
            file = contenuto(m_db);
            registro = contenuto(m_db + QStringLiteral("-wal"));
        }
        QVERIFY(registro.size() > 100'000);
        QTemporaryDir sorgente;
        scriviFile(sorgente.filePath(QStringLiteral("Vildaro.dat")), file);
        scriviFile(sorgente.filePath(QStringLiteral("Vildaro.dat-wal")), registro);
        scriviFile(sorgente.filePath(QStringLiteral("Vildaro.key")), passwordDiProva.toUtf8());
        // Room for the files as they are and a little more, not for a copy of both.
        const qint64 kib = (file.size() + registro.size()) / 1024 + 64;
        const QString disco = m_cartella + QStringLiteral("/piccolo");
        QVERIFY(QDir().mkpath(disco));

        QProcess p;
        p.start(QStringLiteral("unshare"),
            { QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral(
                    "mount -t tmpfs -o size=%1k,mode=0700 vildaro \"$1\" || exit 77; "
                    "cp -p \"$2\"/* \"$1\"/ || exit 78; \"$3\" check \"$1\"; echo \"esito $?\"; "
                    "cmp \"$1/Vildaro.dat\" \"$2/Vildaro.dat\" && "
                    "cmp \"$1/Vildaro.dat-wal\" \"$2/Vildaro.dat-wal\" && echo intatti; "
                    "ls -A \"$1\"")
                    .arg(kib),
                QStringLiteral("sh"), disco, sorgente.path(),
                QStringLiteral(VILDARO_TEST_BINARY_DIR "/VildaroDb") });
        QVERIFY(p.waitForFinished(120'000));
        if (p.exitCode() == 77 || p.exitCode() == 78 || p.exitStatus() != QProcess::NormalExit)
            QSKIP("no mount namespace with a tmpfs of its own here");
        const QString uscita = QString::fromUtf8(p.readAllStandardOutput());
        const QString errori = QString::fromUtf8(p.readAllStandardError());
        qInfo("%s", qPrintable(errori));
        QVERIFY2(uscita.contains(QStringLiteral("esito 1")), qPrintable(uscita + errori));
        QVERIFY2(errori.contains(QStringLiteral("disco"))
                && errori.contains(QStringLiteral("pieno")) && errori.contains(disco),
            qPrintable(errori));
        QVERIFY2(uscita.contains(QStringLiteral("intatti")), qPrintable(uscita));
        QVERIFY2(!uscita.contains(QStringLiteral("recupero")), qPrintable(uscita));
    }

    // A disk with no room left: the tool says the disk is full and which folder's, where it
    // said "errore di lettura o scrittura" or the engine's own English; what was there stays
    // as it was and nothing half-made is left. The disk is a small tmpfs in a mount namespace
    // of its own.
    void fullDiskIsNamedAsSuch_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::newRow("count: the open cannot make the log") << QStringLiteral("count");
        QTest::newRow("create") << QStringLiteral("create");
        QTest::newRow("backup onto the full disk") << QStringLiteral("backup");
        QTest::newRow("export onto the full disk") << QStringLiteral("export");
    }
    void fullDiskIsNamedAsSuch()
    {
        if (conPortachiavi)
            QSKIP("the key file's case covers it: the disk is the same with a keyring");
        QFETCH(QString, comando);
        creaDatabase(m_db, passwordDiProva);
        scriviFile(m_fileChiave, passwordDiProva.toUtf8());
        const QString disco = m_cartella + QStringLiteral("/pieno");
        QVERIFY(QDir().mkpath(disco));
        if (comando == u"export")
            sqlDiretto(m_db, passwordDiProva,
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                "INSERT INTO Impegni (Data, Descrizione, Anticipo) SELECT '2027-02-01', "
                "printf('impegno %d %0200d', i, i), 3 FROM n;");
        QString prova;
        if (comando == u"count")
            prova
                = QStringLiteral("cp -p \"$2/Vildaro.dat\" \"$2/Vildaro.key\" \"$1\"/ || exit 78; "
                                 "dd if=/dev/zero of=\"$1/riempi\" bs=4k 2>/dev/null; "
                                 "\"$3\" count \"$1\"; echo \"esito $?\"; "
                                 "cmp \"$1/Vildaro.dat\" \"$2/Vildaro.dat\" && echo intatto");
        else if (comando == u"create")
            prova = QStringLiteral("dd if=/dev/zero of=\"$1/riempi\" bs=4k 2>/dev/null; "
                                   "\"$3\" create \"$1\"; echo \"esito $?\"; "
                                   "[ \"$(ls -A \"$1\")\" = riempi ] && echo intatto");
        else
            prova = QStringLiteral("dd if=/dev/zero of=\"$1/riempi\" bs=4k 2>/dev/null; "
                                   "\"$3\" %1 \"$2\" \"$1/copia\"; echo \"esito $?\"; "
                                   "[ \"$(ls -A \"$1\")\" = riempi ] && echo intatto")
                        .arg(comando);
        QProcess p;
        p.start(QStringLiteral("unshare"),
            { QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("mount -t tmpfs -o size=256k,mode=0700 vildaro \"$1\" || exit 77; ")
                    + prova,
                QStringLiteral("sh"), disco, m_cartella,
                QStringLiteral(VILDARO_TEST_BINARY_DIR "/VildaroDb") });
        QVERIFY(p.waitForFinished(120'000));
        if (p.exitCode() == 77 || p.exitCode() == 78 || p.exitStatus() != QProcess::NormalExit)
            QSKIP("no mount namespace with a tmpfs of its own here");
        const QString uscita = QString::fromUtf8(p.readAllStandardOutput());
        const QString errori = QString::fromUtf8(p.readAllStandardError());
        qInfo("%s", qPrintable(errori));
        QVERIFY2(uscita.contains(QStringLiteral("esito 1")), qPrintable(uscita + errori));
        QVERIFY2(errori.contains(QStringLiteral("il disco della cartella «%1» è pieno").arg(disco)),
            qPrintable(errori));
        QVERIFY2(
            !errori.contains(QStringLiteral("errore di lettura o scrittura")), qPrintable(errori));
        QVERIFY2(!errori.contains(QStringLiteral("disk is full"))
                && !errori.contains(QStringLiteral("I/O error")),
            qPrintable(errori));
        QVERIFY2(uscita.contains(QStringLiteral("intatto")), qPrintable(uscita));
    }

    // The key create shows is shown again, once the setting has opened the file, on standard
    // output alone; without a setting nothing is shown but what to do.
    void recoveryKeyShownAgain()
    {
        const Esito creato = vildaroDb({ QStringLiteral("create"), m_cartella });
        QVERIFY2(creato.codice == 0, qPrintable(creato.errori));
        const QString chiave = chiaveMostrata(creato.uscita);
        QVERIFY(!chiave.isEmpty());

        const Esito e = vildaroDb({ QStringLiteral("chiave-di-recupero"), m_cartella });
        QVERIFY2(e.codice == 0, qPrintable(e.errori));
        QCOMPARE(chiaveMostrata(e.uscita), chiave);
        QVERIFY(e.errori.isEmpty());
        QCOMPARE(sqlcipher(m_db, QString(chiave).remove(u' '), "SELECT count(*) FROM Config;\n"),
            QStringLiteral("1\n"));

        const QByteArray prima = contenuto(m_db);
        const Esito altrove = vildaroDbAltrove({ QStringLiteral("chiave-di-recupero"),
            QDir(m_cartella).filePath(QStringLiteral("niente")) });
        QCOMPARE(altrove.codice, 1);
        QVERIFY(altrove.uscita.isEmpty());
        QCOMPARE(contenuto(m_db), prima);
    }

    // A copy of the file taken to another computer (no key file beside it, no secret store
    // there): count and check say what to do, change nothing, and set-password with the
    // recovery key makes it open.
    void copyOnAnotherComputer_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<bool>("aGruppi");
        QTest::newRow("count, key typed in its groups") << QStringLiteral("count") << true;
        QTest::newRow("check, key typed without blanks") << QStringLiteral("check") << false;
    }
    void copyOnAnotherComputer()
    {
        QFETCH(QString, comando);
        QFETCH(bool, aGruppi);
        const Esito creato = vildaroDb({ QStringLiteral("create"), m_cartella });
        QVERIFY2(creato.codice == 0, qPrintable(creato.errori));
        const QString chiave = chiaveMostrata(creato.uscita);
        const QString altrove = m_cartella + QStringLiteral(" sull'altro computer");
        QVERIFY(QDir().mkpath(altrove));
        const QString copia = percorsoDatabase(altrove);
        QVERIFY(QFile::copy(m_db, copia));
        const QByteArray prima = contenuto(copia);

        const Esito rifiuto = vildaroDbAltrove({ comando, altrove });
        QCOMPARE(rifiuto.codice, 1);
        // The folder quoted as a shell takes it, the quote inside it included.
        const QString comeSiIncolla = QStringLiteral("VildaroDb set-password '")
            + QString(altrove).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
        QVERIFY2(rifiuto.errori.contains(comeSiIncolla), qPrintable(rifiuto.errori));
        QVERIFY2(
            rifiuto.errori.contains(QStringLiteral("creato altrove")), qPrintable(rifiuto.errori));
        QVERIFY2(rifiuto.errori.contains(QStringLiteral("chiave di recupero")),
            qPrintable(rifiuto.errori));
        QCOMPARE(contenuto(copia), prima);
        QCOMPARE(elenco(altrove), QStringList { QStringLiteral("Vildaro.dat") });

        // A key mistyped stores nothing.
        const Esito sbagliata = vildaroDbAltrove({ QStringLiteral("set-password"), altrove },
            (chiave.left(chiave.size() - 1) + "\n").toUtf8());
        QCOMPARE(sbagliata.codice, 1);
        QCOMPARE(elenco(altrove), QStringList { QStringLiteral("Vildaro.dat") });

        const QString digitata = aGruppi ? chiave : QString(chiave).remove(u' ');
        const Esito impostata = vildaroDbAltrove(
            { QStringLiteral("set-password"), altrove }, (digitata + u'\n').toUtf8());
        QVERIFY2(impostata.codice == 0, qPrintable(impostata.errori));
        QVERIFY(!impostata.uscita.contains(digitata) && !impostata.errori.contains(digitata));
        QCOMPARE(contenuto(copia), prima);
        const Esito dopo = vildaroDbAltrove({ comando, altrove });
        QVERIFY2(dopo.codice == 0, qPrintable(dopo.errori));
        QCOMPARE(
            QString::fromUtf8(contenuto(percorsoFileChiave(copia))), QString(chiave).remove(u' '));
    }

    // A folder moved or renamed on the same computer opens as before: its key file goes with
    // it, and the secret store's entry is named by the database's identity. An entry of an
    // earlier version, named by the path, is copied under the identity at its first read.
    void movedAndRenamedFolderOpens_data()
    {
        QTest::addColumn<QString>("dove");
        QTest::addColumn<bool>("voceVecchia");
        QTest::newRow("renamed") << QStringLiteral("rinominata") << false;
        QTest::newRow("moved into another folder") << QStringLiteral("altra/cartella") << false;
        QTest::newRow("entry of an earlier version, then renamed")
            << QStringLiteral("rinominata dopo") << true;
    }
    void movedAndRenamedFolderOpens()
    {
        QFETCH(QString, dove);
        QFETCH(bool, voceVecchia);
        if (voceVecchia && !conPortachiavi)
            QSKIP("entries of earlier versions are the secret store's");
        QVERIFY2(vildaroDb({ QStringLiteral("create"), m_cartella }).codice == 0, "create");
        const QString password = passwordImpostata(m_db);
        if (voceVecchia) {
            QVERIFY(scriviVoce(nomeVoce(m_db), password));
            QVERIFY(togliVoce(voceDelSaleDi(m_db)));
            QCOMPARE(
                vildaroDb({ QStringLiteral("count"), m_cartella }).uscita, QStringLiteral("0\n"));
            QCOMPARE(leggiVoce(voceDelSaleDi(m_db)).testo, password);
        }
        const QByteArray prima = contenuto(m_db);
        const QString nuova = m_cartella + QStringLiteral("-") + dove;
        QVERIFY(QDir().mkpath(QFileInfo(nuova).absolutePath()));
        QVERIFY(QDir().rename(m_cartella, nuova));
        const Esito e = vildaroDb({ QStringLiteral("check"), nuova });
        QVERIFY2(e.codice == 0, qPrintable(e.errori));
        QCOMPARE(contenuto(percorsoDatabase(nuova)), prima);
        if (conPortachiavi)
            QVERIFY(togliVoce(voceDelSaleDi(percorsoDatabase(nuova))));
    }

    // A backup taken while another program holds the file, with changes committed but still
    // in the engine's log and one transaction open: the copy has what was committed, keeps the
    // file's identity, passes the engine's check, and opens elsewhere with the recovery key.
    void backupWhileAnotherProgramWrites()
    {
        const Esito creato = vildaroDb({ QStringLiteral("create"), m_cartella });
        QVERIFY2(creato.codice == 0, qPrintable(creato.errori));
        const QString chiave = chiaveMostrata(creato.uscita);
        const QString copia = m_radice.filePath(
            QStringLiteral("copia di %1.dat").arg(QFileInfo(m_cartella).fileName()));
        const QString soloIlFile = m_cartella + QStringLiteral("-solo-il-file");
        {
            ConnessioneEsterna programma(m_db, passwordImpostata(m_db));
            QVERIFY2(programma.esegui(QStringLiteral(
                         "PRAGMA wal_autocheckpoint = 0;"
                         "INSERT INTO Impegni (Descrizione) VALUES ('uno'), ('due'), ('tre');"
                         "BEGIN; INSERT INTO Impegni (Descrizione) VALUES ('non confermato');")),
                qPrintable(programma.errore()));
            QVERIFY(QFileInfo(m_db + QStringLiteral("-wal")).size() > 0);
            QVERIFY(QDir().mkpath(soloIlFile));
            QVERIFY(QFile::copy(m_db, percorsoDatabase(soloIlFile)));

            const Esito e = vildaroDb({ QStringLiteral("backup"), m_cartella, copia });
            QVERIFY2(e.codice == 0, qPrintable(e.errori));
            QVERIFY2(e.uscita.contains(copia), qPrintable(e.uscita));
            QVERIFY(!e.uscita.contains(QString(chiave).remove(u' ')));
            QVERIFY(programma.esegui(QStringLiteral("ROLLBACK;")));
        }
        struct stat st { };
        QCOMPARE(::stat(QFile::encodeName(copia).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        QCOMPARE(contenuto(copia).left(16), contenuto(m_db).left(16));
        QCOMPARE(elenco(m_radice.path()).filter(QStringLiteral(".tmp")), QStringList());

        const QString altrove = m_cartella + QStringLiteral("-altrove");
        QVERIFY(QDir().mkpath(altrove));
        QVERIFY(QFile::rename(copia, percorsoDatabase(altrove)));
        const QString senzaSpazi = QString(chiave).remove(u' ');
        QCOMPARE(sqlcipher(percorsoDatabase(altrove), senzaSpazi, "PRAGMA integrity_check;\n"),
            QStringLiteral("ok\n"));
        QCOMPARE(
            vildaroDbAltrove({ QStringLiteral("set-password"), altrove }, (chiave + u'\n').toUtf8())
                .codice,
            0);
        QCOMPARE(
            vildaroDbAltrove({ QStringLiteral("count"), altrove }).uscita, QStringLiteral("3\n"));
        // What a copy of the file alone would have missed: the changes still in the log.
        scriviFile(percorsoFileChiave(percorsoDatabase(soloIlFile)), senzaSpazi.toUtf8());
        QCOMPARE(vildaroDbAltrove({ QStringLiteral("count"), soloIlFile }).uscita,
            QStringLiteral("0\n"));
    }

    // Nothing that is there is written over or through: an existing file, a link (to a file or
    // to nothing), a folder that is not there. Each is left as it was, with no copy beside it.
    void backupRefuses_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("causa");
        QTest::newRow("an existing file") << QStringLiteral("file") << QStringLiteral("esiste già");
        QTest::newRow("a link to a file")
            << QStringLiteral("link") << QStringLiteral("collegamento simbolico");
        QTest::newRow("a link to nothing")
            << QStringLiteral("link-a-niente") << QStringLiteral("collegamento simbolico");
        QTest::newRow("a missing folder")
            << QStringLiteral("cartella") << QStringLiteral("non esiste");
        QTest::newRow("the database itself")
            << QStringLiteral("database") << QStringLiteral("esiste già");
    }
    void backupRefuses()
    {
        QFETCH(QString, caso);
        QFETCH(QString, causa);
        QVERIFY2(vildaroDb({ QStringLiteral("create"), m_cartella }).codice == 0, "create");
        const QString fuori = m_cartella + QStringLiteral("-fuori");
        QVERIFY(QDir().mkpath(fuori));
        const QString bersaglio = fuori + QStringLiteral("/bersaglio");
        QString file = fuori + QStringLiteral("/copia.dat");
        if (caso == u"file") {
            scriviFile(file, "già qui");
        } else if (caso == u"link") {
            scriviFile(bersaglio, "già qui");
            QVERIFY(QFile::link(bersaglio, file));
        } else if (caso == u"link-a-niente") {
            QVERIFY(QFile::link(bersaglio, file));
        } else if (caso == u"cartella") {
            file = fuori + QStringLiteral("/manca/copia.dat");
        } else {
            file = m_db;
        }
        const QStringList presentiPrima = elenco(fuori);
        const QByteArray bersaglioPrima = contenuto(bersaglio);
        const QByteArray dbPrima = contenuto(m_db);

        const Esito e = vildaroDb({ QStringLiteral("backup"), m_cartella, file });
        QCOMPARE(e.codice, 1);
        QVERIFY2(e.errori.contains(causa), qPrintable(e.errori));
        QVERIFY2(e.errori.contains(file), qPrintable(e.errori));
        QCOMPARE(elenco(fuori), presentiPrima);
        QCOMPARE(contenuto(bersaglio), bersaglioPrima);
        QCOMPARE(contenuto(m_db), dbPrima);
        QCOMPARE(elenco(m_cartella), installazioneCompleta());
        QVERIFY(!QFileInfo::exists(bersaglio) || caso == u"link");
    }

    void wrongArguments_data()
    {
        QTest::addColumn<QStringList>("argomenti");
        QTest::newRow("none") << QStringList {};
        QTest::newRow("command without folder") << QStringList { QStringLiteral("create") };
        QTest::newRow("unknown command")
            << QStringList { QStringLiteral("delete"), QStringLiteral("x") };
        QTest::newRow("too many") << QStringList { QStringLiteral("create"), QStringLiteral("x"),
            QStringLiteral("y") };
        // An empty folder name must count as wrong usage. Taken as a path it could mean the
        // current folder, and a database would appear there.
        QTest::newRow("empty folder") << QStringList { QStringLiteral("create"), QString() };
    }
    void wrongArguments()
    {
        QFETCH(QStringList, argomenti);
        // The folder names in the rows are relative or empty, so a command carried out by mistake
        // would leave its traces in the current folder. That is why this one is watched and not
        // m_cartella.
        const QStringList presentiPrima = elenco(QDir::currentPath());
        const Esito e = vildaroDb(argomenti);
        // Wrong usage has its own code, 2, so that a script can tell it from a refused operation,
        // which gives 1.
        QCOMPARE(e.codice, 2);
        QVERIFY2(e.errori.contains(QStringLiteral("Uso:")), qPrintable(e.errori));
        QCOMPARE(elenco(QDir::currentPath()), presentiPrima);
    }

    // With a session bus but no Secret Service on it, the tool falls back to
    // the key file and says why.
    void createWithoutSecretService()
    {
        if (conPortachiavi)
            QSKIP("this case brings its own session bus; it runs in the build without D-Bus");
        // The only folder where this bus looks for services, and it is empty, so the bus has
        // nothing to start when the tool asks for a secret store.
        const QString servizi = m_radice.filePath(QStringLiteral("nessun-servizio"));
        QVERIFY(QDir().mkpath(servizi));
        const QString configurazione = m_radice.filePath(QStringLiteral("bus.conf"));
        QFile conf(configurazione);
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // %1 is the folder for the bus's socket and %2 the service folder. Both are filled in by
        // one call, so a percent sign in the first path is not taken for a placeholder.
        conf.write(QString::fromUtf8(busSenzaPortachiavi).arg(m_radice.path(), servizi).toUtf8());
        conf.close();

        QProcess p;
        // dbus-run-session starts the bus, runs the command after "--" on it and ends with that
        // command's exit code, so the code checked below is the tool's own.
        p.start(QStringLiteral("dbus-run-session"),
            { QStringLiteral("--config-file=") + configurazione, QStringLiteral("--"),
                QStringLiteral(VILDARO_TEST_BINARY_DIR "/VildaroDb"), QStringLiteral("create"),
                m_cartella });
        QVERIFY(p.waitForFinished(120'000));
        const QString uscita = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitCode() == 0, qPrintable(QString::fromUtf8(p.readAllStandardError())));
        QVERIFY2(uscita.contains(m_fileChiave), qPrintable(uscita));
        // The message must carry the name of the missing service, so that the user learns why a
        // key file was made.
        QVERIFY2(uscita.contains(QStringLiteral("org.freedesktop.secrets")), qPrintable(uscita));
        QCOMPARE(elenco(m_cartella),
            (QStringList { QStringLiteral("Vildaro.dat"), QStringLiteral("Vildaro.key") }));
        // This check runs outside the private bus and finds the password in the key file alone.
        QCOMPARE(vildaroDb({ QStringLiteral("check"), m_cartella }).codice, 0);
    }

    // A display but no session bus (su -, cron, a bare X session): the tool must never have a
    // bus started (D-Bus autolaunches one through dbus-launch, whose locked keyring daemon then
    // stays behind after a long wait). It uses the key file at once and says why; a read through
    // the keyring says the same. A dbus-launch of the test's own, first in PATH, notes each call.
    void noSessionBusStartsNone()
    {
        if (conPortachiavi)
            QSKIP("needs a run without a session bus");
        const QString programmi = m_radice.filePath(QStringLiteral("programmi"));
        const QString nota = m_radice.filePath(QStringLiteral("dbus-launch-avviato"));
        QVERIFY(QDir().mkpath(programmi));
        scriviFile(programmi + QStringLiteral("/dbus-launch"),
            QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\nexit 1\n").arg(nota).toUtf8());
        QVERIFY(QFile::setPermissions(programmi + QStringLiteral("/dbus-launch"),
            QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
        ambiente.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        ambiente.insert(
            QStringLiteral("PATH"), programmi + u':' + ambiente.value(QStringLiteral("PATH")));
        const auto esegui = [&](const QStringList& argomenti) {
            QProcess p;
            p.setProcessEnvironment(ambiente);
            QElapsedTimer orologio;
            orologio.start();
            p.start(QStringLiteral(VILDARO_TEST_BINARY_DIR "/VildaroDb"), argomenti);
            p.waitForFinished(120'000);
            qInfo("VildaroDb %s: %lld ms", qPrintable(argomenti.join(u' ')), orologio.elapsed());
            return Esito { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError()) };
        };

        const Esito crea = esegui({ QStringLiteral("create"), m_cartella });
        QVERIFY2(crea.codice == 0, qPrintable(crea.errori));
        QVERIFY2(crea.uscita.contains(m_fileChiave), qPrintable(crea.uscita));
        QVERIFY2(crea.uscita.contains(QStringLiteral("non c'è un bus di sessione D-Bus")),
            qPrintable(crea.uscita));
        QCOMPARE(elenco(m_cartella),
            (QStringList { QStringLiteral("Vildaro.dat"), QStringLiteral("Vildaro.key") }));

        // The key file gone, a read asks the keyring: no bus is started for it either.
        QVERIFY(QFile::remove(m_fileChiave));
        const Esito controllo = esegui({ QStringLiteral("check"), m_cartella });
        QCOMPARE(controllo.codice, 1);
        QVERIFY2(controllo.errori.contains(QStringLiteral("non c'è un bus di sessione D-Bus")),
            qPrintable(controllo.errori));
        QVERIFY2(!QFile::exists(nota), contenuto(nota).constData());
    }

    // A locked keyring reads as "not found": check reports it and create
    // refuses, and neither makes a password or a file. Keep this case last:
    // the keyring stays locked for the rest of the run.
    void lockedKeyring()
    {
        if (!conPortachiavi)
            QSKIP("needs the keyring session");
        const QString prima = m_cartella + QStringLiteral("/prima");
        const QString dopo = m_cartella + QStringLiteral("/dopo");
        QVERIFY(QDir().mkpath(prima) && QDir().mkpath(dopo));
        QCOMPARE(vildaroDb({ QStringLiteral("create"), prima }).codice, 0);
        // The database moved away, its password stays in the keyring; a second one keeps the
        // same place in the keyring for the moment it is locked.
        const QString spostato = m_cartella + QStringLiteral("/spostato.dat");
        QVERIFY(QFile::rename(prima + QStringLiteral("/Vildaro.dat"), spostato));
        QVERIFY(bloccaPortachiavi());

        // Locked, the keyring hides the entry it holds: create cannot know that the place is
        // taken, and must neither make a database nor try to write a new password there.
        const Esito ancora = vildaroDb({ QStringLiteral("create"), prima });
        QCOMPARE(ancora.codice, 1);
        qInfo("%s", qPrintable(ancora.errori));
        QVERIFY2(ancora.errori.contains(QStringLiteral("è bloccato, e non si può sapere se ha "
                                                       "già la voce")),
            qPrintable(ancora.errori));
        QVERIFY2(ancora.errori.contains(QStringLiteral("Vildaro.key")), qPrintable(ancora.errori));
        QVERIFY(elenco(prima).isEmpty());
        QVERIFY(QFile::rename(spostato, prima + QStringLiteral("/Vildaro.dat")));

        const Esito crea = vildaroDb({ QStringLiteral("create"), dopo });
        QCOMPARE(crea.codice, 1);
        QVERIFY2(crea.errori.contains(QStringLiteral("bloccato")), qPrintable(crea.errori));
        QVERIFY(elenco(dopo).isEmpty());

        const Esito controllo = vildaroDb({ QStringLiteral("check"), prima });
        QCOMPARE(controllo.codice, 1);
        QVERIFY2(
            controllo.errori.contains(QStringLiteral("bloccato")), qPrintable(controllo.errori));
        QCOMPARE(elenco(prima), QStringList { QStringLiteral("Vildaro.dat") });
    }
};

// The guiless main makes a QCoreApplication, which needs no display; initTestCase even insists
// that there is none. The moc file has to be included below because the Q_OBJECT class is defined
// in this source and not in a header.
QTEST_GUILESS_MAIN(TestVildaroDb)
#include "tst_vildarodb.moc"
