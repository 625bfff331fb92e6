#include "widgets/casella_cifre.h"

#include "inputchecks/verifiche_immissione.h"

CasellaCifre::CasellaCifre(int massimo, QWidget* parent)
    : CasellaFiltrata(tastoAmmessoCifre, parent)
    , m_massimo(massimo)
{
    // Replacing the text raises the change again, which then finds nothing to do.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& testo) {
        const QString corretto = correggiCifre(testo, m_massimo);
        if (corretto != testo)
            setText(corretto);
    });
}
