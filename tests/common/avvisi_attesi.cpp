/*
 * Turns warnings into test failures, for the test itself and for a program it starts. A message
 * handler drops a few platform lines before Qt Test sees them. A child's standard error is cut
 * into lines, sieved by the same pattern and raised again with qWarning, so both sources end in
 * one path.
 */
#include "common/avvisi_attesi.h"

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTest>
#include <QtGlobal>

#include <memory>

namespace {

// Null until the filter is installed. Installing twice would store filtra here, and it would then
// call itself without end.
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
    // Qt Test forgets this pattern after each test function, so it is set on every call, outside
    // the guard.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void inoltraAvvisiDelProgramma(QProcess& programma)
{
    programma.setProcessChannelMode(QProcess::SeparateChannels);
    // What came after the last whole line, until the rest of it comes or the program ends.
    auto resto = std::make_shared<QByteArray>();
    const auto leggi = [&programma, resto](bool finito) {
        resto->append(programma.readAllStandardError());
        for (;;) {
            qsizetype fine = resto->indexOf('\n');
            // A tail without a newline counts as a line only at the end: of "ab\ncd", "ab" goes
            // out at once, "cd" when the program finishes.
            if (fine < 0 && !(finito && !resto->isEmpty()))
                return;
            if (fine < 0)
                fine = resto->size();
            const QString riga = QString::fromLocal8Bit(resto->left(fine));
            resto->remove(0, fine + 1);
            if (!delPiattaforma(QtWarningMsg, riga))
                qWarning("the program wrote: %s", qPrintable(riga));
        }
    };
    QObject::connect(
        &programma, &QProcess::readyReadStandardError, &programma, [leggi] { leggi(false); });
    QObject::connect(&programma, &QProcess::finished, &programma, [leggi] { leggi(true); });
}
