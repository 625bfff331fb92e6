#include "widgets/casella_cifre.h"

#include "inputchecks/input_checks.h"
#include "widgets/controlli.h"

#include <QKeyEvent>

CasellaCifre::CasellaCifre(int massimo, QWidget* parent)
    : QLineEdit(parent)
    , m_massimo(massimo)
{
    Controlli::senzaLimiteDiLunghezza(this);
    // Replacing the text raises the change again, which then finds nothing to do.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& testo) {
        const QString corretto = correggiCifre(testo, m_massimo);
        if (corretto != testo)
            setText(corretto);
    });
}

void CasellaCifre::keyPressEvent(QKeyEvent* event)
{
    // Keys without text (Delete, the arrows) still edit the box.
    for (const QChar c : event->text()) {
        if (!tastoAmmessoCifre(c))
            return;
    }
    QLineEdit::keyPressEvent(event);
}
