// The shell's special folders as the shortcut library names them on Windows (under Wine here):
// the Startup and Programs folders, and the Startup folder's last component for the dialog.

#include "common/avvisi_attesi.h"
#include "common/windows_links.h"

#include "shortcut/logon.h"
#include "shortcut/shortcut.h"

#include <QTest>

#include <knownfolders.h>
#include <shlobj.h>

namespace {

QString shellFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) {
        folder = QString::fromWCharArray(path);
    }
    CoTaskMemFree(path);
    return folder;
}

} // namespace

class TstKnownFolders : public QObject {
    Q_OBJECT

private slots:
    void init() { soloAvvisiAttesi(); }

    void foldersAreTheShellsOwn()
    {
        QVERIFY(!shortcut::startupFolder().empty());
        QCOMPARE(shown(shortcut::startupFolder().wstring()), shellFolder(FOLDERID_Startup));
        QCOMPARE(shown(shortcut::programsFolder().wstring()), shellFolder(FOLDERID_Programs));
        QVERIFY(std::filesystem::is_directory(shortcut::startupFolder()));
    }

    // The Startup folder lies in Programs: its last component is "Startup", and the dialog's
    // PercorsoStartup holds the whole path.
    void dirStartupGivesTheLastComponentAndTheFullPath()
    {
        std::filesystem::path percorso;
        const QString startup = shellFolder(FOLDERID_Startup);
        // "Startup" on Windows, "StartUp" in Wine's prefix.
        QCOMPARE(shown(shortcut::DirStartup(percorso).wstring()),
            shown(std::filesystem::path(startup.toStdWString()).filename().wstring()));
        QVERIFY(!percorso.filename().empty());
        QCOMPARE(shown(percorso.wstring()), startup);
        QCOMPARE(shown(percorso.parent_path().wstring()), shellFolder(FOLDERID_Programs));
    }
};

QTEST_GUILESS_MAIN(TstKnownFolders)
#include "tst_known_folders.moc"
