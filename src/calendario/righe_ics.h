#pragma once

// What an iCalendar file must be before libical reads it, checked on its own text so that a
// refusal can name the line: UTF-8 throughout, no NUL (libical reads C strings), content lines
// of the form NAME[;PARAMS]:VALUE once unfolded, and BEGIN/END balanced from a first
// BEGIN:VCALENDAR to its END. libical itself is lenient: it would read a truncated or garbled
// file as far as it can and carry on.

#include <QByteArray>
#include <QList>
#include <QString>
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

struct TestoIcs {
    QByteArray testo; // the file without a leading UTF-8 byte order mark, for libical
    QList<ComponenteIcs> componenti;
};

// Checks `dati` and lists its components; raises ErroreCalendario naming the first bad line.
TestoIcs controllaTesto(const QByteArray& dati);

} // namespace Calendario
