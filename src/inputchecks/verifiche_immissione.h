#pragma once

// The checks that the windows apply to what the user types: the key filters of the date box and
// of the digit boxes, the clamp of a digit box (the advance days, the purge delay), and the date
// and time checks that run before an appointment is saved. All of them are plain functions of text
// so that the window, the tests and the fuzzer share one definition.

#include <QChar>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// The single text-to-16-bit-integer conversion used by every check: an optional "+" or "-"
// followed by one or more ASCII digits, with a value in -32768..32767. Anything else (empty
// text, blanks, any other character, overflow) is no number at all.
std::optional<qint16> convertiIntero16(QStringView testo);

// False when `giorno` lies beyond the length of `mese` in `anno`, true otherwise. Months outside
// 1..12 and days of 0 or less are not refused here; year 0 counts as a leap year.
bool CalcolaGiorni(qint16 giorno, qint16 mese, qint16 anno);

// True when the date text has one of the forms "gg", "gg/mm" or "gg/mm/aaaa" and its numbers fit
// those forms. A part that is no number makes the text invalid.
bool ControllaData(const QString& testo);

// True when the time text has one of the forms "hh" or "hh:mm" and its numbers fit those forms.
// A part that is no number makes the text invalid.
bool ControllaOra(const QString& testo);

// Key filter of the date box: "/" and the digits (codes 47 to 57) only. Control characters,
// backspace included, are dropped as well.
bool tastoAmmessoData(QChar tasto);

// Key filter of a digit box (advance days, purge delay): the digits (codes 48 to 57) only.
bool tastoAmmessoCifre(QChar tasto);

// The largest advance notice in days, and the largest purge delay.
inline constexpr int anticipoMassimo = 30;
inline constexpr int giorniMassimi = 10;

// The text that a digit box with this `massimo` (1 to 99) must hold after a change to `testo`.
// Anything that is not a digit is removed first (pasted text never went through the key filter);
// then a value above `massimo`, however many digits it has, becomes `massimo` and the exact text
// "0" becomes "1". Every other text, the empty one and "00" included, is kept. Applying it to its
// own result changes nothing.
QString correggiCifre(const QString& testo, int massimo);
