#pragma once

#include <QString>
#include <stdexcept>

namespace Store {

// The one error the store raises. The message is Italian, meant for the user,
// and names the file and the cause; callers either skip the failed step or end
// the program with it. Never put a password in it.
class ErroreDiArchivio : public std::runtime_error {
public:
    explicit ErroreDiArchivio(const QString& messaggio)
        : std::runtime_error(messaggio.toStdString())
        , m_messaggio(messaggio)
    {
    }

    const QString& messaggio() const noexcept { return m_messaggio; }

private:
    QString m_messaggio;
};

// A mistake of the program itself (an unknown field name, Collect without Edit, a nested
// transaction): never an answer of the file or the user, so no "skip the failed step" rule
// catches it, and it reaches the top as an uncaught exception that ends the program.
class ErroreDiProgrammazione : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Runs one step of a path whose failing steps are skipped: an ErroreDiArchivio ends
// the step, not the path. True when the step ran to its end.
template<typename Passo> bool saltaSeFallisce(Passo&& passo)
{
    try {
        passo();
        return true;
    } catch (const ErroreDiArchivio&) {
        return false;
    }
}

} // namespace Store
