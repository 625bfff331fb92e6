/*
 * Gives each test a fresh database by copying a model file. modello makes one model per password
 * on first demand and remembers its path; creaDatabaseDiProva copies it to the place asked for.
 */
#include "common/database_di_prova.h"

#include "store/schema.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One model for each password, kept until the test program ends.
QString modello(const QString& password)
{
    static std::unique_ptr<QTemporaryDir> cartella;
    static QHash<QString, QString> modelli;
    if (!cartella)
        cartella = std::make_unique<QTemporaryDir>();
    auto trovato = modelli.constFind(password);
    if (trovato != modelli.constEnd())
        return *trovato;
    // The count of models so far numbers the file: modello-0.dat for the first password,
    // modello-1.dat for the second. The path is remembered only after creaDatabase has returned.
    const QString percorso
        = cartella->filePath(QStringLiteral("modello-%1.dat").arg(modelli.size()));
    Store::creaDatabase(percorso, password);
    modelli.insert(password, percorso);
    return percorso;
}

} // namespace

void creaDatabaseDiProva(const QString& percorso, const QString& password)
{
    QVERIFY2(!QFile::exists(percorso), qPrintable(percorso + QStringLiteral(" exists already")));
    QVERIFY2(QFile::copy(modello(password), percorso), qPrintable(percorso));
}
