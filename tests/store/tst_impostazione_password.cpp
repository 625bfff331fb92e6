// The database password setting: where it is read from and where it is saved,
// the key file's strictness, and the generated passwords.
//
// Built twice. Without VILDARO_TEST_KEYRING it runs with no D-Bus session, where
// the secret store cannot answer; with it, inside a private session with an
// unlocked gnome-keyring, so the Secret Service is used for real.

#include "common/avvisi_attesi.h"
#include "common/file_di_prova.h"
#include "common/portachiavi_di_prova.h"
#include "common/utente_comune.h"
#include "store/errori.h"
#include "store/impostazione_password.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Store;

namespace {

// Accents, the connect string's own marker and blanks: the setting must carry
// any of them unchanged.
const QString passwordDiProva = QStringLiteral("prova;PWD=è x=1 ü");

QString errore(const std::function<void()>& azione)
{
    try {
        azione();
    } catch (const ErroreDiArchivio& e) {
        return e.messaggio();
    }
    return {};
}

void scriviFile(const QString& percorso, const QByteArray& contenuto, mode_t modo = 0600)
{
    QFile f(percorso);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(f.errorString()));
    QCOMPARE(f.write(contenuto), contenuto.size());
    f.close();
    QCOMPARE(::chmod(QFile::encodeName(percorso).constData(), modo), 0);
}

mode_t modo(const QString& percorso)
{
    struct stat st { };
    return ::stat(QFile::encodeName(percorso).constData(), &st) == 0 ? (st.st_mode & 07777)
                                                                     : mode_t(-1);
}

} // namespace

class TestImpostazionePassword : public QObject {
    Q_OBJECT

    QTemporaryDir m_cartella;
    QString m_db;
    QString m_fileChiave;

private slots:
    void initTestCase()
    {
        // Outside the sealed runner this would reach the real user's keyring.
        QVERIFY2(
            !qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"),
            "run through ctest (cmake/run-test.sh)");
        if (conPortachiavi)
            QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
                "needs the private keyring session of run-test.sh --keyring");
        else
            QVERIFY2(!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
                    && !QFile::exists(
                        qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus")),
                "must run without a D-Bus session (run-test.sh without --keyring)");
    }

    // Every case gets a folder of its own, so secret store entries never meet.
    void init()
    {
        soloAvvisiAttesi();
        QVERIFY(m_cartella.isValid());
        const QString cartella = cartellaDelCaso(m_cartella);
        QVERIFY(QDir().mkpath(cartella));
        m_db = percorsoDatabase(cartella);
        m_fileChiave = percorsoFileChiave(m_db);
    }

    void keyFileBesideTheDatabase()
    {
        QCOMPARE(m_fileChiave, QFileInfo(m_db).absolutePath() + QStringLiteral("/Vildaro.key"));
    }

    // Where no setting exists the read says so, names the files, and leaves the
    // folder as it was: "not found" never leads to making a password.
    void noSetting()
    {
        const QString messaggio = errore([&] { leggiPassword(m_db); });
        QVERIFY2(messaggio.contains(m_db), qPrintable(messaggio));
        QVERIFY2(messaggio.contains(m_fileChiave), qPrintable(messaggio));
        QVERIFY(elenco(QFileInfo(m_db).absolutePath()).isEmpty());
        if (conPortachiavi)
            QCOMPARE(leggiVoce(vocePortachiavi(m_db)).errore, QKeychain::EntryNotFound);
        else
            QVERIFY2(messaggio.contains(QStringLiteral("non risponde")), qPrintable(messaggio));
    }

    void savedWhereTheSystemKeepsIt()
    {
        const PasswordSalvata salvata = salvaPassword(m_db, passwordDiProva);
        DovePassword da = DovePassword::Portachiavi;
        QCOMPARE(leggiPassword(m_db, &da), passwordDiProva);
        const QStringList presenti = elenco(QFileInfo(m_db).absolutePath());
        if (conPortachiavi) {
            QVERIFY(salvata.dove == DovePassword::Portachiavi);
            QVERIFY(da == DovePassword::Portachiavi);
            QVERIFY2(presenti.isEmpty(), qPrintable(presenti.join(u' ')));
            // Named by the database's full path, under the service "Vildaro".
            const VoceDiretta voce
                = leggiVoce(QFileInfo(QFileInfo(m_db).absolutePath()).canonicalFilePath()
                    + QStringLiteral("/Vildaro.dat"));
            QCOMPARE(voce.errore, QKeychain::NoError);
            QCOMPARE(voce.testo, passwordDiProva);
        } else {
            QVERIFY(salvata.dove == DovePassword::FileChiave);
            QVERIFY(da == DovePassword::FileChiave);
            QVERIFY2(
                salvata.motivo.contains(QStringLiteral("portachiavi")), qPrintable(salvata.motivo));
            // Only the key file: no temporary left behind.
            QCOMPARE(presenti, QStringList { QStringLiteral("Vildaro.key") });
            QCOMPARE(modo(m_fileChiave), mode_t(0600));
            QCOMPARE(contenuto(m_fileChiave), passwordDiProva.toUtf8());
        }
    }

    // A permissive umask must not open the key file to others.
    void keyFilePrivateWithAnyUmask()
    {
        if (conPortachiavi)
            QSKIP("the secret store answers here; the key file case is the run without D-Bus");
        const mode_t prima = ::umask(0);
        const PasswordSalvata salvata = salvaPassword(m_db, passwordDiProva);
        ::umask(prima);
        QVERIFY(salvata.dove == DovePassword::FileChiave);
        QCOMPARE(modo(m_fileChiave), mode_t(0600));
    }

    void secondSaveReplaces()
    {
        salvaPassword(m_db, QStringLiteral("prima"));
        salvaPassword(m_db, passwordDiProva);
        QCOMPARE(leggiPassword(m_db), passwordDiProva);
    }

    // The installation that made a key file chose it: it wins over the secret
    // store on reading, and saving rewrites it, private, whatever it was.
    void keyFileComesFirst()
    {
        if (conPortachiavi)
            QCOMPARE(salvaPassword(m_db, QStringLiteral("nel portachiavi")).dove,
                DovePassword::Portachiavi);
        scriviFile(m_fileChiave, "dal file");
        DovePassword da = DovePassword::Portachiavi;
        QCOMPARE(leggiPassword(m_db, &da), QStringLiteral("dal file"));
        QVERIFY(da == DovePassword::FileChiave);

        ::chmod(QFile::encodeName(m_fileChiave).constData(), 0644);
        const PasswordSalvata salvata = salvaPassword(m_db, passwordDiProva);
        QVERIFY(salvata.dove == DovePassword::FileChiave);
        QCOMPARE(modo(m_fileChiave), mode_t(0600));
        QCOMPARE(contenuto(m_fileChiave), passwordDiProva.toUtf8());
        if (conPortachiavi)
            QCOMPARE(leggiVoce(vocePortachiavi(m_db)).testo, QStringLiteral("nel portachiavi"));
    }

    void keyFileContents_data()
    {
        QTest::addColumn<QByteArray>("nelFile");
        QTest::addColumn<QString>("password");
        QTest::newRow("exact") << passwordDiProva.toUtf8() << passwordDiProva;
        QTest::newRow("editor's newline") << QByteArray("segreto\n") << QStringLiteral("segreto");
        QTest::newRow("only one newline stripped")
            << QByteArray("segreto\n\n") << QStringLiteral("segreto\n");
        QTest::newRow("blanks kept") << QByteArray(" segreto ") << QStringLiteral(" segreto ");
    }
    void keyFileContents()
    {
        QFETCH(QByteArray, nelFile);
        QFETCH(QString, password);
        scriviFile(m_fileChiave, nelFile);
        QCOMPARE(leggiPassword(m_db), password);
    }

    // A key file that cannot be trusted or read is reported with its name, is
    // left as it was, and never sends the read on to the secret store.
    void keyFileRefused_data()
    {
        QTest::addColumn<QByteArray>("nelFile");
        QTest::addColumn<int>("permessi");
        QTest::addColumn<QString>("causa");
        const QByteArray buono = passwordDiProva.toUtf8();
        const QString altri = QStringLiteral("altri utenti");
        QTest::newRow("group may read") << buono << 0640 << altri;
        QTest::newRow("others may read") << buono << 0604 << altri;
        QTest::newRow("group may write") << buono << 0620 << altri;
        QTest::newRow("world readable") << buono << 0644 << altri;
        QTest::newRow("empty") << QByteArray() << 0600 << QStringLiteral("vuoto");
        QTest::newRow("only a newline") << QByteArray("\n") << 0600 << QStringLiteral("vuoto");
        QTest::newRow("not UTF-8") << QByteArray("pass\xff\xfe") << 0600 << QStringLiteral("UTF-8");
        QTest::newRow("too big") << QByteArray(5000, 'a') << 0600
                                 << QStringLiteral("troppo grande");
        // root reads whatever the mode says.
        if (::geteuid() != 0)
            QTest::newRow("owner may not read") << buono << 0200 << QStringLiteral("leggere");
    }
    void keyFileRefused()
    {
        QFETCH(QByteArray, nelFile);
        QFETCH(int, permessi);
        QFETCH(QString, causa);
        if (conPortachiavi)
            salvaPassword(m_db, QStringLiteral("nel portachiavi"));
        scriviFile(m_fileChiave, nelFile, static_cast<mode_t>(permessi));

        const QString messaggio = errore([&] { leggiPassword(m_db); });
        QVERIFY2(messaggio.contains(m_fileChiave), qPrintable(messaggio));
        QVERIFY2(messaggio.contains(causa), qPrintable(messaggio));
        QVERIFY2(!messaggio.contains(passwordDiProva), "the message shows the password");
        QCOMPARE(contenuto(m_fileChiave), nelFile);
        QCOMPARE(modo(m_fileChiave), mode_t(permessi));
    }

    // A key file of someone else holds the password that someone chose.
    void keyFileOfAnotherUser()
    {
        const passwd* altro = UtenteComune::altro();
        if (!altro)
            QSKIP("only root can make a file of another user");
        scriviFile(m_fileChiave, passwordDiProva.toUtf8());
        QCOMPARE(
            ::chown(QFile::encodeName(m_fileChiave).constData(), altro->pw_uid, altro->pw_gid), 0);
        const QString messaggio = errore([&] { leggiPassword(m_db); });
        QVERIFY2(messaggio.contains(m_fileChiave), qPrintable(messaggio));
        QVERIFY2(messaggio.contains(QStringLiteral("appartiene a un altro utente")),
            qPrintable(messaggio));
        QVERIFY2(!messaggio.contains(passwordDiProva), "the message shows the password");
        QCOMPARE(contenuto(m_fileChiave), passwordDiProva.toUtf8());
    }

    void keyFileThatIsNoFile_data()
    {
        QTest::addColumn<QString>("genere");
        QTest::newRow("a folder") << "cartella";
        QTest::newRow("a dangling link") << "collegamento";
        QTest::newRow("a FIFO") << "fifo";
    }
    void keyFileThatIsNoFile()
    {
        QFETCH(QString, genere);
        if (genere == u"cartella")
            QVERIFY(QDir().mkdir(m_fileChiave));
        else if (genere == u"collegamento")
            QVERIFY(QFile::link(m_fileChiave + QStringLiteral(".manca"), m_fileChiave));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(m_fileChiave).constData(), 0600), 0);
        // A FIFO nobody writes to must not hang the read.
        const QString messaggio = errore([&] { leggiPassword(m_db); });
        QVERIFY2(messaggio.contains(m_fileChiave), qPrintable(messaggio));
    }

    void passwordsRefused_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("empty") << QString();
        QTest::newRow("newline") << QStringLiteral("due\nrighe");
        QTest::newRow("trailing newline") << QStringLiteral("segreto\n");
        QTest::newRow("carriage return") << QStringLiteral("segreto\r");
        QTest::newRow("NUL") << QStringLiteral("seg") + QChar(0) + QStringLiteral("reto");
    }
    void passwordsRefused()
    {
        QFETCH(QString, password);
        const QString messaggio = errore([&] { salvaPassword(m_db, password); });
        QVERIFY2(messaggio.contains(m_db), qPrintable(messaggio));
        QVERIFY(elenco(QFileInfo(m_db).absolutePath()).isEmpty());
        if (conPortachiavi)
            QCOMPARE(leggiVoce(vocePortachiavi(m_db)).errore, QKeychain::EntryNotFound);
    }

    // The program finds its folder already resolved; the tool may be given a
    // path through a link. Both must name the same entry.
    // The identity a database's entry is named by: the salt its first 16 bytes hold, and
    // nothing for a file that has none.
    void saltOfTheFile_data()
    {
        QTest::addColumn<QByteArray>("nelFile");
        QTest::addColumn<bool>("conSale");
        QTest::newRow("an encrypted database") << QByteArray() << true;
        QTest::newRow("no file") << QByteArray("-") << false;
        QTest::newRow("shorter than a page") << QByteArray(100, 'x') << false;
        QTest::newRow("a plain SQLite file")
            << (QByteArray("SQLite format 3", 16) + QByteArray(1008, '\0')) << false;
    }
    void saltOfTheFile()
    {
        QFETCH(QByteArray, nelFile);
        QFETCH(bool, conSale);
        if (nelFile.isEmpty())
            creaDatabase(m_db, passwordDiProva);
        else if (nelFile != "-")
            scriviFile(m_db, nelFile);
        const QByteArray sale = saleDelFile(m_db);
        if (conSale) {
            QCOMPARE(sale, contenuto(m_db).left(16));
            QCOMPARE(
                voceDelSale(sale), QStringLiteral("sale:") + QString::fromLatin1(sale.toHex()));
        } else {
            QVERIFY(sale.isEmpty());
        }
    }

    // A database's entry is named by its identity, not its path: the folder renamed still
    // opens, and a copy of the file in another folder is the same database. An entry of an
    // earlier version, named by the path, is read and copied under the identity.
    void entryFollowsTheDatabase_data()
    {
        QTest::addColumn<bool>("voceVecchia");
        QTest::newRow("saved now") << false;
        QTest::newRow("entry of an earlier version") << true;
    }
    void entryFollowsTheDatabase()
    {
        if (!conPortachiavi)
            QSKIP("the secret store's case; the key file goes with its folder");
        QFETCH(bool, voceVecchia);
        creaDatabase(m_db, passwordDiProva);
        if (voceVecchia) {
            QVERIFY(scriviVoce(vocePortachiavi(m_db), passwordDiProva));
            QCOMPARE(leggiPassword(m_db), passwordDiProva);
        } else {
            const PasswordSalvata salvata = salvaPassword(m_db, passwordDiProva);
            QCOMPARE(salvata.voce, voceDelSaleDi(m_db));
            QCOMPARE(leggiVoce(vocePortachiavi(m_db)).errore, QKeychain::EntryNotFound);
        }
        QCOMPARE(leggiVoce(voceDelSaleDi(m_db)).testo, passwordDiProva);
        QVERIFY(elenco(QFileInfo(m_db).absolutePath())
            == QStringList { QStringLiteral("Vildaro.dat") });

        const QString prima = QFileInfo(m_db).absolutePath();
        const QString dopo = prima + QStringLiteral(" rinominata");
        QVERIFY(QDir().rename(prima, dopo));
        QCOMPARE(leggiPassword(percorsoDatabase(dopo)), passwordDiProva);
        QVERIFY(togliVoce(voceDelSaleDi(percorsoDatabase(dopo))));
    }

    void entryPerResolvedPath()
    {
        const QString vera = QFileInfo(m_db).absolutePath();
        const QString collegamento = vera + QStringLiteral("-link");
        QVERIFY(QFile::link(vera, collegamento));
        const QString tramite = percorsoDatabase(collegamento);
        const QString attesa = QFileInfo(vera).canonicalFilePath() + QStringLiteral("/Vildaro.dat");
        QCOMPARE(vocePortachiavi(tramite), attesa);
        QCOMPARE(vocePortachiavi(m_db), attesa);
        QCOMPARE(vocePortachiavi(QStringLiteral("relativa/Vildaro.dat")),
            QDir::current().absoluteFilePath(QStringLiteral("relativa/Vildaro.dat")));

        salvaPassword(tramite, passwordDiProva);
        QCOMPARE(leggiPassword(m_db), passwordDiProva);
    }

    void generatedPasswords()
    {
        const QString lettere
            = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        const QString cifre = QStringLiteral("0123456789");
        const QString accentate = QStringLiteral("àèéìòóùÀÈÉÌÒÙ");
        QSet<QString> viste;
        for (int i = 0; i < 200; ++i) {
            const QString p = generaPassword();
            QVERIFY2(p.size() >= 20, qPrintable(p));
            bool lettera = false, cifra = false, punto = false, accento = false;
            for (const QChar c : p) {
                QVERIFY2(!c.isSpace() && c != u'\'' && c != u'"' && c != u'\\' && c != u'`',
                    qPrintable(p));
                lettera |= lettere.contains(c);
                cifra |= cifre.contains(c);
                accento |= accentate.contains(c);
                punto |= c.isPunct() || c.isSymbol();
                QVERIFY2(lettere.contains(c) || cifre.contains(c) || accentate.contains(c)
                        || c.isPunct() || c.isSymbol(),
                    qPrintable(p));
            }
            QVERIFY2(lettera && cifra && punto && accento, qPrintable(p));
            viste.insert(p);
        }
        QCOMPARE(viste.size(), 200);
    }

    // A locked keyring answers reads with "not found" and refuses writes: the
    // store reports both and makes no key file in its place. Keep this case
    // last: the keyring stays locked for the rest of the run.
    void lockedKeyring()
    {
        if (!conPortachiavi)
            QSKIP("needs the keyring session");
        salvaPassword(m_db, passwordDiProva);
        QVERIFY(bloccaPortachiavi());
        const QString altroDb
            = percorsoDatabase(QFileInfo(m_db).absolutePath() + QStringLiteral("/a"));
        QVERIFY(QDir().mkpath(QFileInfo(altroDb).absolutePath()));

        const QString lettura = errore([&] { leggiPassword(m_db); });
        QVERIFY2(lettura.contains(QStringLiteral("bloccato")), qPrintable(lettura));
        const QString scrittura = errore([&] { salvaPassword(altroDb, passwordDiProva); });
        QVERIFY2(scrittura.contains(QStringLiteral("bloccato")), qPrintable(scrittura));
        QVERIFY2(!scrittura.contains(passwordDiProva), "the message shows the password");
        QCOMPARE(elenco(QFileInfo(m_db).absolutePath()), QStringList { QStringLiteral("a") });
        QVERIFY(elenco(QFileInfo(altroDb).absolutePath()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestImpostazionePassword)
#include "tst_impostazione_password.moc"
