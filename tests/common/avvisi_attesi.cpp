#include "common/avvisi_attesi.h"

#include <QRegularExpression>
#include <QString>
#include <QTest>
#include <QtGlobal>

namespace {

QtMessageHandler g_precedente = nullptr;

bool delPiattaforma(QtMsgType tipo, const QString& testo)
{
    static const QRegularExpression piattaforma(
        QStringLiteral("^This plugin does not support "
                       "(raise\\(\\)|propagateSizeHints\\(\\)|grabbing the (mouse|keyboard))$"));
    return tipo == QtWarningMsg && piattaforma.match(testo).hasMatch();
}

void filtra(QtMsgType tipo, const QMessageLogContext& contesto, const QString& testo)
{
    if (delPiattaforma(tipo, testo))
        return;
    g_precedente(tipo, contesto, testo);
}

} // namespace

void soloAvvisiAttesi()
{
    // Installed once, over Qt Test's own handler, which keeps doing the ignoring and failing.
    if (!g_precedente)
        g_precedente = qInstallMessageHandler(filtra);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}
