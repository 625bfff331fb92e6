#pragma once

#include "store/errori.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace Store {

namespace detail {
struct StatoCursore;
}

class Recordset;

// Fields("name") of a cursor; Value() reads that field of the current row.
// A walk can keep one and read it on every row: the name is looked up once.
class FieldRef {
public:
    QVariant Value() const;

private:
    friend class Recordset;
    FieldRef(std::shared_ptr<detail::StatoCursore> stato, QString nome);
    std::shared_ptr<detail::StatoCursore> m_stato;
    QString m_nome;
    mutable int m_colonna = -1;
};

// A cursor over a table or a query result, with a current row, begin and end
// markers, an exact row count and an edit buffer.
//
// Values read back: a field without a value is a null QVariant, distinct from
// the empty text; whole-number fields give qint64, text fields QString, and the
// date field `Data` a QDate (null when the stored text is empty or names no
// day, so that such a row reads as "no date" without failing).
//
// Moves never run past the markers: moving before the first row leaves the
// cursor on the begin marker (BOF), past the last on the end marker (EOF), and
// from a marker MoveNext / MovePrevious come back to the first / last row. On
// a cursor that opened without rows every move raises; once its rows have all
// been deleted through it, MoveFirst and MoveLast raise and the other moves
// land on a marker. Reading a field, Edit and Delete
// need a current row and raise without one.
//
// Copies share one cursor, as object references do.
class Recordset {
public:
    Recordset() = default;

    bool assente() const noexcept { return m_stato == nullptr; }

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(int righe);

    bool Bof() const;
    bool Eof() const;
    int RecordCount() const;

    FieldRef Fields(const QString& nome) const;
    QVariant Value(const QString& nome) const;

    // A file made by another program or an earlier version may lack a field
    // that the program reads; asking for it then would be taken for the
    // program's own mistake. Raises (as a fault of the file) when any of
    // `nomi` is not a field of this cursor.
    void richiediCampi(const QStringList& nomi) const;

    // The edit buffer. Edit opens the current row, AddNew a new empty row;
    // Collect sets a field of the buffer; Update writes it to the file at once.
    // `Data` takes a QDate (dataDaTesto makes one of what the user typed);
    // whole-number fields take numbers or their text; a null QVariant clears a
    // field. The row key is assigned by the store and cannot be written.
    void Edit();
    void AddNew();
    void Collect(const QString& nome, const QVariant& valore);
    void Update();
    void CancelUpdate();

    // Removes the current row from the file. The cursor stays where the row was
    // (reading it now raises) and the next MoveNext reaches the following row.
    void Delete();

    // The keys of the rows changed, added or deleted through this cursor since
    // it opened, in the order of the writes; empty before the first.
    QList<qint64> righeScritte() const;

private:
    friend class Database;
    friend class FieldRef;
    explicit Recordset(std::shared_ptr<detail::StatoCursore> stato);
    detail::StatoCursore& stato() const;

    std::shared_ptr<detail::StatoCursore> m_stato;
};

} // namespace Store
