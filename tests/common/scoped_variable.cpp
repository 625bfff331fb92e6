/*
 * Saves the variable's value and whether it was set before changing it, and restores both on
 * destruction.
 */
#include "common/scoped_variable.h"

#include <QtGlobal>

// Keeps the pointer, not a copy: `name` must outlive the object.
ScopedVariable::ScopedVariable(const char* name, const QByteArray& value, bool set)
    : m_name(name)
    , m_old(qgetenv(name))
    , m_wasSet(qEnvironmentVariableIsSet(name))
{
    if (set) {
        qputenv(name, value);
    } else {
        qunsetenv(name);
    }
}

ScopedVariable::~ScopedVariable()
{
    if (m_wasSet) {
        qputenv(m_name, m_old);
    } else {
        qunsetenv(m_name);
    }
}
