#pragma once

// The ways the desktop ends a program without asking its windows: the end of the session (the
// session manager's "die", which Qt hands to the application as a Quit event) and the signals
// SIGTERM and SIGHUP (a session manager, systemd at logout, `kill`). Each of them runs the given
// action in the event loop, never inside a signal handler, so that the program can close its
// files as it does when the user ends it.

#include <functional>

namespace Platform::FineSessione {

// Installs the handling once per process; a later call only replaces the action. Needs the
// application object.
void installa(std::function<void()> fine);

} // namespace Platform::FineSessione
