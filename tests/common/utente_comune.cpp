/*
 * Prepares a child process to run as another user, with /tmp as its temporary folder.
 */
#include "common/utente_comune.h"

namespace UtenteComune {

QString modelloCartella()
{
    return QStringLiteral("/tmp/vildaro-altro-XXXXXX");
}

void avviaComeAltro(QProcess& figlio, const passwd& utente)
{
    const uid_t uid = utente.pw_uid;
    const gid_t gid = utente.pw_gid;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    figlio.setProcessEnvironment(ambiente);
    // The ids are captured by value because this runs later, in the child before the program is
    // loaded.
    figlio.setChildProcessModifier([uid, gid] {
        // The user id goes last: once it is given up, the process may no longer change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(senzaPrivilegi);
    });
}

} // namespace UtenteComune
