// Starts a program and ends it as soon as it maps its first top-level window
// on the X server, or waits for its end when it maps none: the time from exec
// to "the window is there", measured from outside the program.
//
//   fino_alla_finestra PROGRAM [ARGUMENTS...]
//
// Exits 0 when the window was mapped (the program is then killed), the
// program's own status when it ended without one, 2 on a usage error.

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "uso: fino_alla_finestra PROGRAMMA [ARGOMENTI...]\n");
        return 2;
    }
    Display* schermo = XOpenDisplay(nullptr);
    if (!schermo) {
        std::fprintf(stderr, "fino_alla_finestra: nessun server X (DISPLAY)\n");
        return 2;
    }
    // Every top-level window's map is told to whoever listens on the root.
    XSelectInput(schermo, DefaultRootWindow(schermo), SubstructureNotifyMask);
    XSync(schermo, False);

    const pid_t figlio = fork();
    if (figlio < 0) {
        std::perror("fork");
        return 2;
    }
    if (figlio == 0) {
        close(ConnectionNumber(schermo));
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }

    for (;;) {
        while (XPending(schermo) > 0) {
            XEvent evento;
            XNextEvent(schermo, &evento);
            if (evento.type == MapNotify && !evento.xmap.override_redirect) {
                kill(figlio, SIGKILL);
                waitpid(figlio, nullptr, 0);
                return 0;
            }
        }
        int stato = 0;
        if (waitpid(figlio, &stato, WNOHANG) == figlio)
            return WIFEXITED(stato) ? WEXITSTATUS(stato) : 128 + WTERMSIG(stato);
        pollfd attesa { ConnectionNumber(schermo), POLLIN, 0 };
        poll(&attesa, 1, 1); // the child's end is looked at every millisecond
    }
}
