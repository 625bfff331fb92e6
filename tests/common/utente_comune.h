#pragma once

// For the tests that need a second user: root runs a child as "nobody" (an
// ordinary user, for whom file modes count) or hands it files. What that user
// must reach lives under /tmp, which every user may traverse, whatever TMPDIR
// says: a private TMPDIR would hide it.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace UtenteComune {

// Exit status of a child that could not become the other user.
inline constexpr int senzaPrivilegi = 77;

// The other user, or null when there is none or this process may not act as it.
inline const passwd* altro()
{
    return ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
}

// A template for QTemporaryDir that the other user can reach.
QString modelloCartella();

// Makes `figlio` start as the other user, with TMPDIR set where that user can
// make folders.
void avviaComeAltro(QProcess& figlio, const passwd& utente);

} // namespace UtenteComune
