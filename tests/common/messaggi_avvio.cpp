/*
 * Builds the expected text for a wrong parameter, lines joined by CR LF; the empty string makes a
 * blank line. The dashes do not align by character count: 38 characters precede the one after
 * "/new", 40 the one after "/edit".
 */
#include "common/messaggi_avvio.h"

QString parametroNonValido()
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
