// A database that Windows keeps from being written: the open is refused with the reason, before
// the engine makes any companion, and the file is left as it was.

#include "common/database_di_prova.h"
#include "store/database.h"
#include "store/errori.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

using namespace Store;

namespace {

const QString password = QStringLiteral("una password di prova");

QByteArray contenutoDi(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::wstring nativo(const QString& percorso)
{
    return QDir::toNativeSeparators(percorso).toStdWString();
}

} // namespace

class TestReadOnlyWindows : public QObject {
    Q_OBJECT

private slots:
    // The read-only attribute (attrib +r, the file's Properties): Windows refuses every write.
    void readOnlyAttributeIsRefusedAndUntouched()
    {
        QTemporaryDir cartella;
        QVERIFY(cartella.isValid());
        const QString percorso = percorsoDatabase(cartella.path());
        creaDatabaseDiProva(percorso, password);
        if (QTest::currentTestFailed())
            return;
        const DWORD attributi = ::GetFileAttributesW(nativo(percorso).c_str());
        QVERIFY(attributi != INVALID_FILE_ATTRIBUTES);
        QVERIFY(
            ::SetFileAttributesW(nativo(percorso).c_str(), attributi | FILE_ATTRIBUTE_READONLY));
        const QByteArray prima = contenutoDi(percorso);
        const QStringList filePrima = QDir(cartella.path()).entryList(QDir::Files | QDir::Hidden);

        QString messaggio;
        try {
            OpenDatabase(percorso, false, false, stringaDiConnessione(password));
        } catch (const ErroreDiArchivio& e) {
            messaggio = e.messaggio();
        }
        QVERIFY2(!messaggio.isEmpty(), "the store opened a read-only file to write");
        QVERIFY2(messaggio.contains(u'«' + QDir::toNativeSeparators(percorso) + u'»'),
            qPrintable(messaggio));
        QVERIFY2(
            messaggio.contains(QStringLiteral("il file è di sola lettura")), qPrintable(messaggio));
        QCOMPARE(contenutoDi(percorso), prima);
        QCOMPARE(QDir(cartella.path()).entryList(QDir::Files | QDir::Hidden), filePrima);

        // Once the attribute is gone the same file opens and takes a write.
        QVERIFY(::SetFileAttributesW(nativo(percorso).c_str(), attributi));
        Database db = OpenDatabase(percorso, false, false, stringaDiConnessione(password));
        db.Execute(QStringLiteral("UPDATE Config SET giorni = giorni"));
    }
};

QTEST_GUILESS_MAIN(TestReadOnlyWindows)
#include "tst_read_only_windows.moc"
