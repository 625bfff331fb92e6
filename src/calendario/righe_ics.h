#pragma once

// What an iCalendar file must be before libical reads it, checked on its own text so that a
// refusal can name the line: UTF-8 throughout, no NUL (libical reads C strings), content lines
// of the form NAME[;PARAMS]:VALUE once unfolded, and BEGIN/END balanced from a first
// BEGIN:VCALENDAR to its END. libical itself is lenient: it would read a truncated or garbled
// file as far as it can and carry on.
//
// What libical is given is the checked text made plain: one unfolded line per property, no
// property without a value (RFC 5545 allows an empty text, which libical takes for an error), a
// trigger in seconds as some programs write it ("-P300S") in the RFC's form, and no component
// whose nesting it should not be trusted with (each such one is left out with its reason).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace Calendario {

// Bad input: the message names the file's line or event, and nothing was written.
class ErroreCalendario : public std::runtime_error {
public:
    explicit ErroreCalendario(const QString& messaggio)
        : std::runtime_error(messaggio.toStdString())
        , m_messaggio(messaggio)
    {
    }
    const QString& messaggio() const noexcept { return m_messaggio; }

private:
    QString m_messaggio;
};

// A component directly inside a VCALENDAR (VEVENT, VTODO, VTIMEZONE…), in the file's order, with
// the line of its BEGIN.
struct ComponenteIcs {
    QString tipo;
    int riga = 0;
};

// The deepest nesting kept, the VCALENDAR counted: an alarm's own component inside an event's
// alarm is as deep as the RFC and its extensions go.
inline constexpr int profonditàMassima = 4;

struct TestoIcs {
    // The components kept, one unfolded line per property, each ending in LF, for libical.
    QByteArray testo;
    QList<ComponenteIcs> componenti; // those in `testo`, in its order
    QStringList saltati; // each component left out, with the reason
};

// Checks `dati` and lists its components; raises ErroreCalendario naming the first bad line.
TestoIcs controllaTesto(const QByteArray& dati);

} // namespace Calendario
