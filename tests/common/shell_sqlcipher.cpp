#include "common/shell_sqlcipher.h"

#include <QProcess>

QString sqlcipher(const QString& db, const QString& password, const QByteArray& comandi)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("sqlcipher"), { QStringLiteral("-batch"), db });
    if (!p.waitForStarted())
        return QStringLiteral("<sqlcipher did not start>");
    QString chiave = password;
    chiave.replace(u'\'', QStringLiteral("''"));
    p.write(QStringLiteral("PRAGMA key = '%1';\n").arg(chiave).toUtf8() + comandi);
    p.closeWriteChannel();
    p.waitForFinished(60'000);
    return QString::fromUtf8(p.readAll());
}
