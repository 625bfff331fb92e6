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
inline QByteArray limiteCore(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& riga : f.readAll().split('\n'))
        if (riga.startsWith("Max core file size"))
            return riga.mid(26).simplified().left(riga.mid(26).simplified().lastIndexOf(' '));
    return {};
}

// The owner of /proc/<pid>/status; -1 when it cannot be read.
inline qint64 proprietarioProc(qint64 pid)
{
    struct stat st { };
    if (::stat(QFile::encodeName(QStringLiteral("/proc/%1/status").arg(pid)).constData(), &st) != 0)
        return -1;
    return st.st_uid;
}

// Raises this process's core limit as far as it goes, so that a child which
// did not lower its own would inherit one that is not 0.
inline void permettiCore()
{
    rlimit r {};
    ::getrlimit(RLIMIT_CORE, &r);
    r.rlim_cur = r.rlim_max;
    ::setrlimit(RLIMIT_CORE, &r);
}

} // namespace MemoriaDelProcesso
