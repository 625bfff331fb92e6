#pragma once

// Whether moving the system's pointer reaches the windows as mouse moves. QTest moves the pointer
// with QCursor::setPos when no button is down, and the hover tests rely on the moves that
// follow; Wine's null display driver moves no pointer, so under Wine they cannot show anything.

#include <QString>
#include <QTest>

// Empty where a move of the system's pointer reaches the window under it; otherwise why not.
QString puntatoreSenzaMovimenti();

// Skips the test function where the system's pointer moves nothing.
#define SALTA_SENZA_PUNTATORE()                                                                    \
    do {                                                                                           \
        if (const QString motivo = puntatoreSenzaMovimenti(); !motivo.isEmpty())                   \
            QSKIP(qPrintable(motivo));                                                             \
    } while (false)
