#pragma once

// The texts of the start's message boxes, as the tests expect them.

#include <QString>
#include <QStringList>

inline const QString nessunAppuntamento
    = QStringLiteral("Non sono presenti appuntamenti: impossibile completare l'operazione");

inline const QString altraIstanza = QStringLiteral(
    "Un'altra istanza della stessa applicazione è già attiva. Quella corrente verrà terminata.");

// Built from its parts so that the runs of blanks are counted here, not copied.
QString parametroNonValido();
