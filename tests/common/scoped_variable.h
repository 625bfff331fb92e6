#pragma once

// One environment variable set or unset for the length of a test, and put back after as it was
// (an unset variable stays unset, rather than coming back empty).

#include <QByteArray>

class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value, bool set = true);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_wasSet;
};
