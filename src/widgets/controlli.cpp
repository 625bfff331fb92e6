#include "widgets/controlli.h"

#include "widgets/pulsante_testo.h"

#include <QLineEdit>

#include <limits>

namespace Controlli {

void senzaLimiteDiLunghezza(QLineEdit* casella)
{
    casella->setMaxLength(std::numeric_limits<int>::max());
}

QLineEdit* casella(
    QWidget* genitore, const QString& nome, const QRect& dove, const QString& suggerimento)
{
    auto* c = new QLineEdit(genitore);
    c->setObjectName(nome);
    senzaLimiteDiLunghezza(c);
    c->setGeometry(dove);
    c->setToolTip(suggerimento);
    c->setAccessibleName(suggerimento);
    return c;
}

PulsanteTesto* pulsante(
    QWidget* genitore, const QString& nome, const QString& didascalia, const QRect& dove)
{
    auto* p = new PulsanteTesto(didascalia, genitore);
    p->setObjectName(nome);
    p->setGeometry(dove);
    p->setAccessibleName(didascalia);
    return p;
}

} // namespace Controlli
