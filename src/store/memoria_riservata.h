#pragma once

// The password lives in the memory of the program and of VildaroDb while they
// run. These keep it there: out of core dumps and away from debuggers of the
// same user, and its passing copies wiped once used.

#include <QByteArray>
#include <QString>

#include <utility>

namespace Store {

// No core dump, no ptrace attachment by processes of the same user, as
// password managers do. Call first thing in main(); false when the system
// refused either.
bool proteggiMemoria();

// Overwrites the bytes in place when this array alone holds them (a compiler
// may not drop it as a dead store), then empties the array.
void cancella(QByteArray& dati);

// The same for a text (the password's UTF-16 copy, a connect string that holds it).
void cancella(QString& testo);

// Bytes that hold a password for a moment: wiped however the scope ends.
// Reserve the room up front where the bytes grow, so that no reallocation
// leaves a copy behind in freed memory.
class ByteRiservati {
public:
    ByteRiservati() = default;
    explicit ByteRiservati(QByteArray dati)
        : m_dati(std::move(dati))
    {
    }
    ~ByteRiservati() { cancella(m_dati); }
    ByteRiservati(const ByteRiservati&) = delete;
    ByteRiservati& operator=(const ByteRiservati&) = delete;

    QByteArray& dati() { return m_dati; }
    const QByteArray& dati() const { return m_dati; }
    const char* constData() const { return m_dati.constData(); }
    int size() const { return static_cast<int>(m_dati.size()); }

private:
    QByteArray m_dati;
};

} // namespace Store
