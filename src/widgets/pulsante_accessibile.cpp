#include "widgets/pulsante_accessibile.h"

#include "widgets/pulsante_testo.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaObject>
#include <QPointer>

namespace Widgets {

namespace {

class PulsanteAccessibile : public QAccessibleWidget {
public:
    explicit PulsanteAccessibile(PulsanteTesto* pulsante)
        : QAccessibleWidget(pulsante, QAccessible::Button)
    {
    }

    QStringList actionNames() const override
    {
        QStringList nomi = QAccessibleWidget::actionNames();
        if (widget()->isEnabled())
            nomi.prepend(pressAction());
        return nomi;
    }

    void doAction(const QString& nome) override
    {
        if (nome == pressAction()) {
            if (!widget()->isEnabled())
                return;
            // The click comes from the event loop, as a push button's animated click does: a
            // click that opens a modal window would otherwise keep the assistive tool waiting
            // for its answer until that window closes.
            QPointer<PulsanteTesto> pulsante = static_cast<PulsanteTesto*>(widget());
            QMetaObject::invokeMethod(
                pulsante,
                [pulsante] {
                    if (pulsante && pulsante->isEnabled())
                        pulsante->clicca();
                },
                Qt::QueuedConnection);
            return;
        }
        QAccessibleWidget::doAction(nome);
    }

    QStringList keyBindingsForAction(const QString& nome) const override
    {
        if (nome == pressAction())
            return { QStringLiteral("Space") };
        return QAccessibleWidget::keyBindingsForAction(nome);
    }
};

QAccessibleInterface* crea(const QString& classe, QObject* oggetto)
{
    // Asked once per class up the hierarchy: PulsanteTesto's subclasses reach this name too.
    if (classe == QLatin1String("PulsanteTesto") && oggetto && oggetto->isWidgetType())
        return new PulsanteAccessibile(static_cast<PulsanteTesto*>(oggetto));
    return nullptr;
}

} // namespace

void installaAccessibilitaPulsanti()
{
    // Qt keeps one copy of a factory, however often it is installed.
    QAccessible::installFactory(crea);
}

} // namespace Widgets
