// The password setting over Windows' Credential Manager, run under Wine: where the entry is
// kept and under which name (read back with CredReadW, not through the store's own code), and
// entries that are missing, empty or not UTF-8, each refused with a clear message that leaves
// the folder as it was. Built only for Windows.

#include "../common/file_di_prova.h"
#include "common/sotto_wine.h"
#include "store/errori.h"
#include "store/impostazione_password.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <wincred.h>

#include <functional>
#include <optional>

using namespace Store;

namespace {

const QString passwordDiProva = QStringLiteral("pàss;word «di» prova €");

std::wstring bersaglio(const QString& db)
{
    return (QStringLiteral("Vildaro:") + QDir::toNativeSeparators(vocePortachiavi(db)))
        .toStdWString();
}

// The target named by the database's own first 16 bytes, worked out here.
std::wstring bersaglioDelSale(const QString& db)
{
    QFile f(db);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return (QStringLiteral("Vildaro:sale:") + QString::fromLatin1(f.read(16).toHex()))
        .toStdWString();
}

// The entry's bytes as any other client of the Credential Manager sees them; nullopt when
// there is none.
std::optional<QByteArray> leggiBersaglio(const std::wstring& nome)
{
    PCREDENTIALW c = nullptr;
    if (!::CredReadW(nome.c_str(), CRED_TYPE_GENERIC, 0, &c))
        return std::nullopt;
    QByteArray dati(reinterpret_cast<const char*>(c->CredentialBlob),
        static_cast<qsizetype>(c->CredentialBlobSize));
    ::CredFree(c);
    return dati;
}

std::optional<QByteArray> leggiCredenziale(const QString& db)
{
    PCREDENTIALW c = nullptr;
    if (!::CredReadW(bersaglio(db).c_str(), CRED_TYPE_GENERIC, 0, &c))
        return std::nullopt;
    QByteArray dati(reinterpret_cast<const char*>(c->CredentialBlob),
        static_cast<qsizetype>(c->CredentialBlobSize));
    ::CredFree(c);
    return dati;
}

bool scriviCredenziale(const QString& db, const QByteArray& dati)
{
    std::wstring nome = bersaglio(db);
    CREDENTIALW c {};
    c.Type = CRED_TYPE_GENERIC;
    c.TargetName = nome.data();
    c.CredentialBlobSize = static_cast<DWORD>(dati.size());
    c.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(dati.constData()));
    c.Persist = CRED_PERSIST_LOCAL_MACHINE;
    return ::CredWriteW(&c, 0) != 0;
}

QString errore(const std::function<void()>& azione)
{
    try {
        azione();
    } catch (const ErroreDiArchivio& e) {
        return e.messaggio();
    }
    return QString();
}

} // namespace

class TestPortachiaviWindows : public QObject {
    Q_OBJECT

    QTemporaryDir m_radice;
    QString m_db;

private slots:
    // Each case gets a folder of its own, so entries never meet.
    void init()
    {
        QVERIFY(m_radice.isValid());
        const QString cartella = m_radice.filePath(QString::fromLatin1(QTest::currentTestFunction())
            + QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'_'));
        QVERIFY(QDir().mkpath(cartella));
        m_db = percorsoDatabase(cartella);
    }

    // Saved as a generic credential named "Vildaro:" and the database's full Windows path,
    // holding the password's UTF-8 bytes; no file beside the database; read, found and
    // removed through the same entry.
    void savedInTheCredentialManager_data()
    {
        QTest::addColumn<QString>("cartella");
        QTest::newRow("plain") << QStringLiteral("semplice");
        // Letters outside every ANSI code page, and blanks.
        QTest::newRow("letters outside the code page")
            << QStringLiteral("Agenda di Zoë Ωμέγα 東京 €");
        // The whole path past MAX_PATH (260).
        QTest::newRow("longer than 260") << QString(120, u'a') + u'/' + QString(120, u'b');
    }
    void savedInTheCredentialManager()
    {
        QFETCH(QString, cartella);
        const QString dove = QFileInfo(m_db).absolutePath() + u'/' + cartella;
        QVERIFY(QDir().mkpath(dove));
        const QString db = percorsoDatabase(dove);
        QVERIFY(QDir::toNativeSeparators(vocePortachiavi(db)).size() > cartella.size());

        // Wine (8.0) keeps each credential under a registry key named after its target, and a
        // key's name holds at most 255 characters; Windows takes targets of 32767.
        if (bersaglio(db).size() > 255 && sottoWine())
            QSKIP("Wine keeps no credential whose target is longer than 255 characters");
        const PasswordSalvata salvata = salvaPassword(db, passwordDiProva);
        QVERIFY(salvata.dove == DovePassword::Portachiavi);
        QVERIFY2(elenco(dove).isEmpty(), qPrintable(elenco(dove).join(u' ')));
        const std::optional<QByteArray> voce = leggiCredenziale(db);
        QVERIFY(voce);
        QCOMPARE(*voce, passwordDiProva.toUtf8());
        QVERIFY(QString::fromStdWString(bersaglio(db)).contains(u'\\'));

        DovePassword da = DovePassword::FileChiave;
        QCOMPARE(leggiPassword(db, &da), passwordDiProva);
        QVERIFY(da == DovePassword::Portachiavi);
        QVERIFY(cercaImpostazioni(db).portachiavi);

        // A second save replaces the entry.
        salvaPassword(db, QStringLiteral("un'altra"));
        QCOMPARE(leggiPassword(db), QStringLiteral("un'altra"));

        togliPassword(db);
        QVERIFY(!leggiCredenziale(db));
        QVERIFY(!cercaImpostazioni(db).almenoUna());
    }

    // A database's entry is named by its salt: the folder renamed or moved still opens. An
    // entry of an earlier version, named by the path, is read and copied under the salt.
    void movedFolderStillOpens_data()
    {
        QTest::addColumn<bool>("voceVecchia");
        QTest::newRow("saved now") << false;
        QTest::newRow("entry of an earlier version") << true;
    }
    void movedFolderStillOpens()
    {
        QFETCH(bool, voceVecchia);
        creaDatabase(m_db, passwordDiProva);
        if (voceVecchia) {
            QVERIFY(scriviCredenziale(m_db, passwordDiProva.toUtf8()));
            QCOMPARE(leggiPassword(m_db), passwordDiProva);
        } else {
            const PasswordSalvata salvata = salvaPassword(m_db, passwordDiProva);
            QVERIFY(salvata.dove == DovePassword::Portachiavi);
            QVERIFY(!leggiCredenziale(m_db));
        }
        QCOMPARE(leggiBersaglio(bersaglioDelSale(m_db)), passwordDiProva.toUtf8());

        const QString prima = QFileInfo(m_db).absolutePath();
        const QString dopo = m_radice.filePath(QStringLiteral("spostata qui/Agenda di Zoë ")
            + QString::fromUtf8(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(QFileInfo(dopo).absolutePath()));
        QVERIFY(QDir().rename(prima, dopo));
        QCOMPARE(leggiPassword(percorsoDatabase(dopo)), passwordDiProva);
    }

    // An entry that cannot be a password: the read names the database and the entry, makes
    // no password and writes nothing.
    void badEntries_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("dati");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("missing") << std::optional<QByteArray>() << QStringLiteral("non ha la voce");
        QTest::newRow("empty") << std::optional<QByteArray>(QByteArray())
                               << QStringLiteral("è vuota");
        QTest::newRow("not UTF-8") << std::optional<QByteArray>(QByteArray("\xff\xfe\x80 x", 5))
                                   << QStringLiteral("non è testo UTF-8");
    }
    void badEntries()
    {
        QFETCH(std::optional<QByteArray>, dati);
        QFETCH(QString, atteso);
        if (dati)
            QVERIFY(scriviCredenziale(m_db, *dati));
        const QString cartella = QFileInfo(m_db).absolutePath();

        const QString messaggio = errore([&] { leggiPassword(m_db); });
        QVERIFY2(messaggio.contains(atteso), qPrintable(messaggio));
        QVERIFY2(messaggio.contains(QDir::toNativeSeparators(m_db)), qPrintable(messaggio));
        QVERIFY(elenco(cartella).isEmpty());
        QCOMPARE(leggiCredenziale(m_db), dati);
    }
};

QTEST_GUILESS_MAIN(TestPortachiaviWindows)
#include "tst_portachiavi_windows.moc"
