#include "app/avvio.h"

#include "app/interfaccia_qt.h"
#include "mainwindow/frm_main.h"
#include "platform/fonts.h"
#include "startup/generale.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLibraryInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTranslator>

namespace Avvio {

namespace {

InterfacciaQt& interfacciaQt()
{
    static InterfacciaQt interfaccia;
    return interfaccia;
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
    QString cartella = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (cartella.isEmpty())
        cartella = QDir::tempPath();
    const QByteArray impronta = QCryptographicHash::hash(
        QDir(cartellaProgramma).canonicalPath().toUtf8(), QCryptographicHash::Sha256)
                                    .toHex()
                                    .left(16);
    return QDir(cartella).filePath(
        QStringLiteral("vildaro-%1.lock").arg(QString::fromLatin1(impronta)));
}

bool prendiBlocco(QLockFile& blocco)
{
    // A running instance never refreshes its lock, so age must not make it
    // stale; a lock whose process is gone is taken over all the same.
    blocco.setStaleLockTime(0);
    return blocco.tryLock(0);
}

void caricaTraduzioni()
{
    static QTranslator qtbase;
    if (qtbase.isEmpty()
        && qtbase.load(
            QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtbase);
}

int esegui(const QString& cartellaProgramma, const QStringList& argomenti, bool istanzaPrecedente)
{
    caricaTraduzioni();
    Platform::installFontSubstitutes();
    QApplication::setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The hidden window that a pass may create must not keep the program
    // running on its own; the program ends through Esci or when Main shows nothing.
    QApplication::setQuitOnLastWindowClosed(false);

    collega();
    Generale::impostaContesto({ cartellaProgramma, argomenti.join(u' '), istanzaPrecedente });
    try {
        Generale::Main();
    } catch (const Store::StoreError& errore) {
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
