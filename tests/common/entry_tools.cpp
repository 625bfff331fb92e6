/*
 * Runs outside programs on desktop entries and turns the outcome into values a test can compare.
 * placeRecorder puts an executable where an entry points; launchEntry then starts the entry, waits
 * for the record file and splits it into the program and its arguments. validatesEntry stands
 * apart and needs neither.
 */
#include "common/entry_tools.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

bool validatesEntry(const QString& file, QString* report)
{
    QProcess validator;
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(QStringLiteral("desktop-file-validate"), { file });
    // False both when the validator could not be started and when it ran past 30 seconds;
    // errorString() then tells which.
    const bool finished = validator.waitForFinished(30000);
    *report = finished
        ? QString::fromUtf8(validator.readAll())
        : QStringLiteral("desktop-file-validate did not run: ") + validator.errorString();
    return finished && validator.exitStatus() == QProcess::NormalExit && validator.exitCode() == 0;
}

bool placeRecorder(const QString& recorder, const QString& path)
{
    // QFile::copy does not overwrite, so an existing path gives false and keeps its permissions.
    return QFile::copy(recorder, path)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList launchEntry(
    const QString& entry, const QString& record, QString* failure, const QStringList& launcher)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The launcher passes its environment on to what it starts, which is how the program learns
    // where to write. The record must not exist beforehand: an old one would end the wait below at
    // once.
    environment.insert(QStringLiteral("VILDARO_LAUNCH_RECORD"), record);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(launcher.first(), launcher.mid(1) + QStringList { entry });
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        *failure = entry + QStringLiteral(": ") + launcher.join(u' ') + QStringLiteral(" failed: ")
            + QString::fromUtf8(process.readAll()) + process.errorString();
        return {};
    }
    // The launcher returns once the program is spawned; the program writes its record after.
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(record) && waited.elapsed() < 20000) {
        QThread::msleep(20);
    }
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly)) {
        *failure = entry + QStringLiteral(" started nothing");
        return {};
    }
    // Each part ends with a zero byte, so "prog", 0, "/new", 0 splits into "prog", "/new" and an
    // empty piece.
    QList<QByteArray> parts = file.readAll().split('\0');
    parts.removeLast(); // after the last part's zero byte
    QStringList started;
    for (const QByteArray& part : parts) {
        started << QString::fromUtf8(part);
    }
    return started;
}
