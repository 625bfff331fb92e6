#pragma once

// What the desktop does with an entry, for the shortcut and Setup tests: the validator's verdict,
// and a start through GLib's launcher of a stand-in program that records how it was started.

#include <QString>
#include <QStringList>

// desktop-file-validate's verdict on file; report gets what it said.
bool validatesEntry(const QString& file, QString* report);

// Puts the stand-in program (launch_recorder.cpp, which the tests that use it declare among their
// PROGRAMS) at path, executable.
bool placeRecorder(const QString& recorder, const QString& path);

// Starts entry with `gio launch`, as a desktop starts it (or with another launcher's command, the
// entry's path added), and returns what the stand-in program recorded: the executable the kernel
// ran, then its arguments. Empty, with failure set, when the launcher failed or nothing was
// started.
QStringList launchEntry(const QString& entry, const QString& record, QString* failure,
    const QStringList& launcher = { QStringLiteral("gio"), QStringLiteral("launch") });
