// The start's refusal of a program folder that other users may write tells the user how to take
// that right away in the system's own terms: a command on Linux, the folder's properties on
// Windows, where no such command exists.

#include "app/avvio.h"

#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <QDir>

#include <aclapi.h>
#include <windows.h>
#else
#include <QFile>
#include <sys/stat.h>
#endif

namespace {

// Lets every user add files and folders in `cartella`, on top of the rights it has. An empty
// text when that worked, the reason otherwise.
QString apriAgliAltri(const QString& cartella)
{
#ifdef Q_OS_WIN
    // The wide Win32 calls below take a UTF-16 path; this named string keeps the buffer alive for
    // both the read and the write of the access list.
    const std::wstring percorso = QDir::toNativeSeparators(cartella).toStdWString();
    PACL vecchia = nullptr;
    PSECURITY_DESCRIPTOR descrittore = nullptr;
    // On success `vecchia` points inside the block returned in `descrittore`, so it is not freed
    // by itself, and the descriptor must outlive the merge that reads it.
    if (::GetNamedSecurityInfoW(percorso.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
            nullptr, nullptr, &vecchia, nullptr, &descrittore)
        != ERROR_SUCCESS)
        return QStringLiteral("the folder's access list cannot be read");
    SID_IDENTIFIER_AUTHORITY mondo = SECURITY_WORLD_SID_AUTHORITY;
    PSID tutti = nullptr;
    ::AllocateAndInitializeSid(&mondo, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &tutti);
    // One entry for Everyone with just the two rights that let a user create files and subfolders.
    // It applies to the folder itself and is not inherited by what lies inside.
    EXPLICIT_ACCESS_W accesso {};
    accesso.grfAccessPermissions = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
    // Granting adds to the rights Everyone may already have, where SET_ACCESS would replace them.
    accesso.grfAccessMode = GRANT_ACCESS;
    accesso.grfInheritance = NO_INHERITANCE;
    accesso.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    accesso.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    // With TRUSTEE_IS_SID this field carries the SID pointer rather than a name, hence the cast.
    // The SID is freed only after the merge has used it.
    accesso.Trustee.ptstrName = static_cast<LPWSTR>(tutti);
    PACL nuova = nullptr;
    DWORD esito = ::SetEntriesInAclW(1, &accesso, vecchia, &nuova);
    // `esito` ends up holding the first failure of the two steps, so the three releases run on
    // either path before it is turned into a text.
    if (esito == ERROR_SUCCESS)
        esito = ::SetNamedSecurityInfoW(const_cast<wchar_t*>(percorso.c_str()), SE_FILE_OBJECT,
            DACL_SECURITY_INFORMATION, nullptr, nullptr, nuova, nullptr);
    ::LocalFree(nuova);
    ::FreeSid(tutti);
    ::LocalFree(descrittore);
    return esito == ERROR_SUCCESS ? QString()
                                  : QStringLiteral("the folder's access list cannot be set");
#else
    // chmod ignores the umask, so group and others really get the write bit.
    if (::chmod(QFile::encodeName(cartella).constData(), 0777) != 0)
        return QStringLiteral("chmod failed");
    return {};
#endif
}

} // namespace

class TestFolderRefusal : public QObject {
    Q_OBJECT

private slots:
    void folderOthersMayWriteNamesTheSystemsWayOut()
    {
        QTemporaryDir cartella;
        QVERIFY(cartella.isValid());
        // The untouched folder must be accepted first, so that the later refusal can be put down
        // to the added right alone.
        QCOMPARE(Avvio::rifiutoCartella(cartella.path()), QString());
        const QString perché = apriAgliAltri(cartella.path());
        QVERIFY2(perché.isEmpty(), qPrintable(perché));
        const QString rifiuto = Avvio::rifiutoCartella(cartella.path());
        QVERIFY2(!rifiuto.isEmpty(), "a folder every user may write is accepted");
        QVERIFY2(rifiuto.startsWith(QStringLiteral("Impossibile avviare Vildaro: nella cartella "
                                                   "del programma «%1» possono scrivere anche "
                                                   "altri utenti")
                                        .arg(cartella.path())),
            qPrintable(rifiuto));
        QVERIFY2(rifiuto.endsWith(
                     QStringLiteral("oppure installare il programma in una cartella propria.")),
            qPrintable(rifiuto));
#ifdef Q_OS_WIN
        QVERIFY2(rifiuto.contains(QStringLiteral(
                     "togliere agli altri utenti il permesso di scrivere nella cartella (nelle "
                     "Proprietà della cartella, scheda Sicurezza)")),
            qPrintable(rifiuto));
        QVERIFY2(!rifiuto.contains(QStringLiteral("chmod")), qPrintable(rifiuto));
#else
        // The suggested command undoes what the helper did: go-w turns 0777 into 0755.
        QVERIFY2(rifiuto.contains(QStringLiteral("togliere agli altri il permesso di scrivere "
                                                 "nella cartella (chmod go-w «%1»)")
                                      .arg(cartella.path())),
            qPrintable(rifiuto));
#endif
    }
};

QTEST_GUILESS_MAIN(TestFolderRefusal)
#include "tst_folder_refusal.moc"
