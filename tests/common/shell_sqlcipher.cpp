/*
 * Feeds the key and then the commands to a child shell, and returns its merged output as text.
 */
#include "common/shell_sqlcipher.h"

#include <QProcess>

QString sqlcipher(const QString& db, const QString& password, const QByteArray& comandi)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
#ifdef VILDARO_SQLCIPHER_SHELL
    // The shell built with the Windows toolchain, the same engine as the program's.
    const QString shell = QStringLiteral(VILDARO_SQLCIPHER_SHELL);
#else
    const QString shell = QStringLiteral("sqlcipher");
#endif
    p.start(shell, { QStringLiteral("-batch"), db });
    if (!p.waitForStarted())
        return QStringLiteral("<sqlcipher did not start>");
    QString chiave = password;
    // Doubled quotes keep the SQL literal whole: l'ora is sent as 'l''ora'.
    chiave.replace(u'\'', QStringLiteral("''"));
    p.write(QStringLiteral("PRAGMA key = '%1';\n").arg(chiave).toUtf8() + comandi);
    // End of input makes the shell finish; otherwise the wait below would run its full 60 s.
    p.closeWriteChannel();
    p.waitForFinished(60'000);
    return QString::fromUtf8(p.readAll());
}
