#pragma once

// What the kernel says about another process's memory: whether it may dump
// core, and whether it is dumpable (a process that is not has its /proc
// entries owned by root, whoever runs it).

#include <QByteArray>
#include <QFile>
#include <QString>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MemoriaDelProcesso {

// The "Max core file size" line of /proc/<pid>/limits, e.g. "0 0".
QByteArray limiteCore(qint64 pid);

// The owner of /proc/<pid>/status; -1 when it cannot be read.
qint64 proprietarioProc(qint64 pid);

// Raises this process's core limit as far as it goes, so that a child which
// did not lower its own would inherit one that is not 0.
void permettiCore();

} // namespace MemoriaDelProcesso
