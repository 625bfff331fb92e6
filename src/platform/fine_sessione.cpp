#include "platform/fine_sessione.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Platform::FineSessione {

namespace {

std::function<void()>& azione()
{
    static std::function<void()> fine;
    return fine;
}

// The write end of the pipe that carries a signal into the event loop.
int g_scrittura = -1;

extern "C" void allaFineSegnale(int)
{
    // Only what is safe in a signal handler: one byte down the pipe.
    const int erroreSalvato = errno;
    const char byte = 1;
    [[maybe_unused]] const auto scritti = ::write(g_scrittura, &byte, 1);
    errno = erroreSalvato;
}

void eseguiAzione()
{
    if (azione())
        azione()();
}

// The session manager's "die" arrives as a Quit sent to the application; left alone, it would
// ask every window to close, and the program's windows refuse that.
class FiltroQuit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override
    {
        if (oggetto == QCoreApplication::instance() && evento->type() == QEvent::Quit) {
            eseguiAzione();
            return true;
        }
        return QObject::eventFilter(oggetto, evento);
    }
};

void installaSegnali()
{
    int estremi[2];
    if (::pipe2(estremi, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("Vildaro: pipe2");
        return;
    }
    g_scrittura = estremi[1];
    const int lettura = estremi[0];
    auto* notifica
        = new QSocketNotifier(lettura, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifica, &QSocketNotifier::activated, notifica, [lettura] {
        char scarto[64];
        while (::read(lettura, scarto, sizeof scarto) > 0) { }
        eseguiAzione();
    });

    struct sigaction sa = {};
    sa.sa_handler = allaFineSegnale;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int segnale : { SIGTERM, SIGHUP })
        ::sigaction(segnale, &sa, nullptr);
}

} // namespace

void installa(std::function<void()> fine)
{
    azione() = std::move(fine);
    static bool installata = false;
    if (installata)
        return;
    installata = true;
    QCoreApplication::instance()->installEventFilter(new FiltroQuit(QCoreApplication::instance()));
    installaSegnali();
}

} // namespace Platform::FineSessione
