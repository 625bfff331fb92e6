#pragma once

// What the system layer's tests make and read back in a temporary folder, the same on both
// systems: a name in the folder as the layer takes it, a file's bytes, a symbolic link.

#include "base/sistema_qt.h"
#include "os/sistema.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

inline Os::Percorso percorsoIn(const QTemporaryDir& cartella, const QString& nome)
{
    // The system's own separators, as a program's paths reach the layer.
    return Base::percorsoOs(
        QDir::toNativeSeparators(nome.isEmpty() ? cartella.path() : cartella.filePath(nome)));
}

inline void scriviTesto(const Os::Percorso& percorso, const QByteArray& testo)
{
    QFile f(Base::testoDelPercorso(percorso));
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.errorString()));
    QCOMPARE(f.write(testo), testo.size());
}

// The file's bytes as the layer reads them, a few at a time.
inline QByteArray leggiTesto(const Os::Percorso& percorso)
{
    Os::File f(percorso, Os::File::Modo::Leggi);
    if (!f.aperto())
        return "(non si apre)";
    QByteArray testo;
    char blocco[7];
    for (std::int64_t n; (n = f.leggi(blocco, sizeof blocco)) > 0;)
        testo.append(blocco, static_cast<qsizetype>(n));
    return testo;
}

// A symbolic link at `collegamento` to `bersaglio`; false where the system makes none that can
// be read back (Wine 8.0 says it made the link and leaves nothing there).
inline bool creaCollegamento(const Os::Percorso& bersaglio, const Os::Percorso& collegamento)
{
#ifdef Q_OS_WIN
    return ::CreateSymbolicLinkW(collegamento.c_str(), bersaglio.c_str(), 0)
        && ::GetFileAttributesW(collegamento.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    return ::symlink(bersaglio.c_str(), collegamento.c_str()) == 0;
#endif
}
