#include "widgets/annuncio.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface* accessibilitaAnnuncio(const QString& classe, QObject* oggetto)
{
    // Without a meta-object of its own the class is asked for as a QWidget.
    if (classe != QLatin1String("QWidget") || !oggetto || !oggetto->isWidgetType())
        return nullptr;
    auto* annuncio = dynamic_cast<Annuncio*>(static_cast<QWidget*>(oggetto));
    if (!annuncio)
        return nullptr;
    return new QAccessibleWidget(annuncio, QAccessible::Notification);
}

} // namespace

Annuncio::Annuncio(QWidget* parent)
    : QWidget(parent)
{
    // Qt keeps one copy of a factory, however often it is installed.
    QAccessible::installFactory(accessibilitaAnnuncio);
    setObjectName(QStringLiteral("annuncio"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One pixel in the corner, painting nothing: seen by assistive technology only.
    setGeometry(0, 0, 1, 1);
    hide();
}

void Annuncio::annuncia(const QString& testo)
{
    hide();
    setAccessibleName(testo);
    show();
}
