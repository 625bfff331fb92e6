#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <optional>

namespace Base {

// The date the user typed, in one of the forms "gg", "gg/mm" or "gg/mm/aaaa".
// A short form means the coming day, never one that has passed: "gg" is the
// first day with that number on or after `oggi` (this month, or the next month
// that has such a day), "gg/mm" the first such day on or after `oggi` (this
// year or a later one: "29/02" is the next 29 February). "gg/mm/aaaa" is that
// very day. A text that is in none of the forms, or that names no real day
// (day or month 0, 31/04, 29/02 of a common year, year 0), gives no date: the
// store refuses it rather than store an appointment without a date.
std::optional<QDate> dataDaTesto(const QString& testo, const QDate& oggi);

// How dates are kept in the file: ISO 'YYYY-MM-DD', so that other tools and
// the ORDER BY of the views read them the same way.
QString testoIso(const QDate& data);

// The stored text back as a date; an empty or unreadable text gives an invalid
// QDate ("no date") instead of failing.
QDate dataDaIso(const QString& testo);
// The same, from the stored UTF-8 bytes.
QDate dataDaIso(QByteArrayView testo);

// The date as the window shows it, "gg/mm/aaaa" with leading zeros, so that an
// unchanged date passes the date check when it is saved again.
QString testoVisibile(const QDate& data);

} // namespace Base
