/*
 * Builds and sets up line edits and text buttons for the windows. disponi returns the box it was
 * given, so casella can create one and pass it on in a single expression. New controls are
 * children of genitore, which deletes them with itself.
 */
#include "widgets/controlli.h"

#include "widgets/casella_testo.h"
#include "widgets/pulsante_testo.h"

#include <QLineEdit>

#include <limits>

namespace Controlli {

void senzaLimiteDiLunghezza(QLineEdit* casella)
{
    // QLineEdit has no setting for "unlimited", so the largest int serves.
    casella->setMaxLength(std::numeric_limits<int>::max());
}

QLineEdit* disponi(
    QLineEdit* casella, const QString& nome, const QRect& dove, const QString& suggerimento)
{
    casella->setObjectName(nome);
    senzaLimiteDiLunghezza(casella);
    casella->setGeometry(dove);
    casella->setToolTip(suggerimento);
    casella->setAccessibleName(suggerimento);
    return casella;
}

QLineEdit* casella(
    QWidget* genitore, const QString& nome, const QRect& dove, const QString& suggerimento)
{
    return disponi(new CasellaTesto(genitore), nome, dove, suggerimento);
}

PulsanteTesto* pulsante(
    QWidget* genitore, const QString& nome, const QString& didascalia, const QRect& dove)
{
    auto* p = new PulsanteTesto(didascalia, genitore);
    p->setObjectName(nome);
    p->setGeometry(dove);
    return p;
}

} // namespace Controlli
