/*
 * Reads a process's core limit and owner from /proc, and raises this process's own soft core limit
 * to its hard one, which needs no privilege.
 */
#include "common/memoria_del_processo.h"

namespace MemoriaDelProcesso {

QByteArray limiteCore(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The label fills 26 columns with its padding; "0 unlimited bytes" then loses its last word,
    // the unit, and gives "0 unlimited".
    for (const QByteArray& riga : f.readAll().split('\n'))
        if (riga.startsWith("Max core file size"))
            return riga.mid(26).simplified().left(riga.mid(26).simplified().lastIndexOf(' '));
    return {};
}

qint64 proprietarioProc(qint64 pid)
{
    struct stat st { };
    if (::stat(QFile::encodeName(QStringLiteral("/proc/%1/status").arg(pid)).constData(), &st) != 0)
        return -1;
    return st.st_uid;
}

void permettiCore()
{
    rlimit r {};
    ::getrlimit(RLIMIT_CORE, &r);
    r.rlim_cur = r.rlim_max;
    ::setrlimit(RLIMIT_CORE, &r);
}

} // namespace MemoriaDelProcesso
