#pragma once

// The texts of the start's message boxes, as the tests expect them.

#include <QString>
#include <QStringList>

inline const QString nessunAppuntamento
    = QStringLiteral("Non sono presenti appuntamenti: impossibile completare l'operazione");

inline const QString altraIstanza = QStringLiteral(
    "Un'altra istanza della stessa applicazione è già attiva. Quella corrente verrà terminata.");

// Built from its parts so that the runs of blanks are counted here, not copied.
inline QString parametroNonValido()
{
    const QString b = QStringLiteral(" ");
    return QStringList { QStringLiteral("E' stato specificato un parametro non valido."),
        QStringLiteral("I parametri validi sono:"), QString(),
        QStringLiteral("[nessun parametro]") + b.repeated(5) + u'-' + b.repeated(5)
            + QStringLiteral("esecuzione normale"),
        QStringLiteral("/new") + b.repeated(34) + u'-' + b.repeated(5)
            + QStringLiteral("modalità inserimento"),
        QStringLiteral("/edit") + b.repeated(35) + u'-' + b.repeated(5)
            + QStringLiteral("modalità modifica") }
        .join(QStringLiteral("\r\n"));
}
