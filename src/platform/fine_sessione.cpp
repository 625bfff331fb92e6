#include "platform/fine_sessione.h"

#include "os/sistema.h"

#include <QCoreApplication>
#include <QEvent>
#ifdef Q_OS_WIN
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

namespace Platform::FineSessione {

namespace {

std::function<void()>& azione()
{
    static std::function<void()> fine;
    return fine;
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

// The system's requests to end the program reach the event loop through Os::canaleDiFine: a
// descriptor to watch here, an event to wait on on Windows.
void installaSegnali()
{
    const std::intptr_t canale = Os::canaleDiFine();
    if (canale == Os::nessunCanale)
        return;
#ifdef Q_OS_WIN
    auto* notifica
        = new QWinEventNotifier(reinterpret_cast<Qt::HANDLE>(canale), QCoreApplication::instance());
    QObject::connect(notifica, &QWinEventNotifier::activated, notifica, [] { eseguiAzione(); });
#else
    auto* notifica = new QSocketNotifier(
        static_cast<qintptr>(canale), QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifica, &QSocketNotifier::activated, notifica, [canale] {
        Os::svuotaCanaleDiFine(canale);
        eseguiAzione();
    });
#endif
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
