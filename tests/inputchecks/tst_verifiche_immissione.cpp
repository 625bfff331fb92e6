/*
 * Checks the input rules for numbers, dates, times and typed keys, mostly as tables of text and
 * expected verdict. The tests build on one another: signed 16-bit conversion first, then month
 * lengths, then whole dates and times, and last the key filter and the digit correction, alone and
 * chained as they run while someone types. The tables record what the rules accept as well as what
 * they refuse, so odd entries such as a day of -1 are expected results. Nothing is kept between
 * rows, and their order does not matter.
 */
#include "common/avvisi_attesi.h"

#include "inputchecks/verifiche_immissione.h"

#include <QTest>

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
// row. Both must be declared as slots, and a renamed test needs its table renamed too.
class TestVerificheImmissione : public QObject {
    Q_OBJECT

private slots:

    void init() { soloAvvisiAttesi(); }
    void conversion_data();
    void conversion();
    void monthLengths_data();
    void monthLengths();
    void dateForms_data();
    void dateForms();
    void timeForms_data();
    void timeForms();
    void keyFilters_data();
    void keyFilters();
    void digitClamp_data();
    void digitClamp();
    void typingIntoTheAdvanceBox_data();
    void typingIntoTheAdvanceBox();
};

// Accepted text is one optional sign followed by ASCII digits, with a value from -32768 to 32767.
// Where numero is false the last column is a mere filler and is not compared.
void TestVerificheImmissione::conversion_data()
{
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("numero");
    QTest::addColumn<int>("valore");

    QTest::newRow("massimo 32767") << "32767" << true << 32767;
    QTest::newRow("oltre il massimo 32768") << "32768" << false << 0;
    QTest::newRow("minimo -32768") << "-32768" << true << -32768;
    QTest::newRow("sotto il minimo -32769") << "-32769" << false << 0;
    QTest::newRow("segno piu") << "+5" << true << 5;
    QTest::newRow("segno piu al massimo") << "+32767" << true << 32767;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("meno zero") << "-0" << true << 0;
    // Length alone is no ground for refusal: 25 characters that amount to 12 are fine, so a limit
    // on the number of digits would be wrong.
    QTest::newRow("zeri iniziali") << "0000000000000000000000012" << true << 12;
    // Twenty nines exceed even an unsigned 64-bit integer. The text has to be refused, not wrapped
    // round to some number that happens to fit.
    QTest::newRow("cifre lunghissime") << "99999999999999999999" << false << 0;
    QTest::newRow("vuoto") << "" << false << 0;
    QTest::newRow("solo segno meno") << "-" << false << 0;
    QTest::newRow("solo segno piu") << "+" << false << 0;
    QTest::newRow("due segni") << "--5" << false << 0;
    // Spaces are not trimmed, either before or after the digits.
    QTest::newRow("spazio iniziale") << " 5" << false << 0;
    QTest::newRow("spazio finale") << "5 " << false << 0;
    QTest::newRow("lettera finale") << "5a" << false << 0;
    QTest::newRow("segno in mezzo") << "5-" << false << 0;
    QTest::newRow("decimale") << "1.5" << false << 0;
    QTest::newRow("esadecimale") << "&H10" << false << 0;
    // U+0661 and U+FF15 are digits to Unicode, and QChar::isDigit says yes to both, so the
    // conversion has to compare with '0' to '9' itself.
    QTest::newRow("cifra araba orientale") << QString(QChar(0x0661)) << false << 0;
    QTest::newRow("cifra a tutta larghezza") << QString(QChar(0xFF15)) << false << 0;
}

void TestVerificheImmissione::conversion()
{
    QFETCH(QString, testo);
    QFETCH(bool, numero);
    QFETCH(int, valore);

    const auto letto = convertiIntero16(testo);
    QCOMPARE(letto.has_value(), numero);
    // The value is read only when a number was expected. By then the comparison above has passed,
    // so the optional is known to hold one.
    if (numero)
        QCOMPARE(int(*letto), valore);
}

// The rule is an upper limit on the day for a given month and year. It sets no lower limit, and a
// month outside 1 to 12 has no length, so every day passes there.
void TestVerificheImmissione::monthLengths_data()
{
    QTest::addColumn<int>("giorno");
    QTest::addColumn<int>("mese");
    QTest::addColumn<int>("anno");
    QTest::addColumn<bool>("valido");

    // Each month is tried on its last day and the day after, in 1999, a common year. The row name
    // carries the month, so a failure tells which one is wrong.
    for (const int mese : { 1, 3, 5, 7, 8, 10, 12 }) {
        QTest::addRow("31 nel mese %d", mese) << 31 << mese << 1999 << true;
        QTest::addRow("32 nel mese %d", mese) << 32 << mese << 1999 << false;
    }
    for (const int mese : { 4, 6, 9, 11 }) {
        QTest::addRow("30 nel mese %d", mese) << 30 << mese << 1999 << true;
        QTest::addRow("31 nel mese %d", mese) << 31 << mese << 1999 << false;
    }
    QTest::newRow("28 febbraio anno comune") << 28 << 2 << 1999 << true;
    QTest::newRow("29 febbraio anno comune") << 29 << 2 << 1999 << false;
    QTest::newRow("29 febbraio divisibile per 4") << 29 << 2 << 1996 << true;
    QTest::newRow("30 febbraio divisibile per 4") << 30 << 2 << 1996 << false;
    // 1900 and 2100 divide by 4 and by 100 but not by 400, so February has 28 days; 2000 and 2400
    // divide by 400 and have 29.
    QTest::newRow("29 febbraio secolo") << 29 << 2 << 1900 << false;
    QTest::newRow("29 febbraio secolo 2100") << 29 << 2 << 2100 << false;
    QTest::newRow("29 febbraio divisibile per 400") << 29 << 2 << 2000 << true;
    QTest::newRow("29 febbraio 2400") << 29 << 2 << 2400 << true;
    // Year 0 divides by 400 and so counts as a leap year. The short date form "29/02" is accepted
    // on the same ground.
    QTest::newRow("29 febbraio anno 0") << 29 << 2 << 0 << true;
    QTest::newRow("30 febbraio anno 0") << 30 << 2 << 0 << false;
    // The remainder also works below zero: -4 % 4 is 0, a leap year, while -1 % 4 is -1 in C++ and
    // not 0, a common one.
    QTest::newRow("29 febbraio anno -4") << 29 << 2 << -4 << true;
    QTest::newRow("29 febbraio anno -1") << 29 << 2 << -1 << false;
    QTest::newRow("giorno 0") << 0 << 4 << 1999 << true;
    QTest::newRow("giorno negativo") << -32768 << 2 << 1999 << true;
    QTest::newRow("mese 0 ogni giorno") << 99 << 0 << 1999 << true;
    QTest::newRow("mese 13 ogni giorno") << 99 << 13 << 1999 << true;
    QTest::newRow("mese negativo") << 99 << -2 << 1999 << true;
    // The largest 16-bit day still meets the upper limit of 31, unlike the lowest one, which
    // passes above.
    QTest::newRow("giorno massimo in dicembre") << 32767 << 12 << 1999 << false;
}

void TestVerificheImmissione::monthLengths()
{
    QFETCH(int, giorno);
    QFETCH(int, mese);
    QFETCH(int, anno);
    QFETCH(bool, valido);

    // The table holds plain ints and the function takes 16-bit values. Every number in the table
    // fits, so the casts change nothing; a new row has to stay within -32768 to 32767.
    QCOMPARE(CalcolaGiorni(qint16(giorno), qint16(mese), qint16(anno)), valido);
}

// The length of the text picks the form: 2 characters for a day, 5 for day and month, 10 with the
// year. The slashes must stand at their fixed places, and each part must convert as a whole
// number.
void TestVerificheImmissione::dateForms_data()
{
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("valido");

    // "gg"
    QTest::newRow("gg 00") << "00" << true;
    QTest::newRow("gg 01") << "01" << true;
    QTest::newRow("gg 31") << "31" << true;
    QTest::newRow("gg 32") << "32" << false;
    QTest::newRow("gg 99") << "99" << false;
    QTest::newRow("gg lettere") << "ab" << false;
    QTest::newRow("gg con spazio") << " 5" << false;
    // "-1" has the right length and reads as a number, and the check is just that the day is not
    // above 31.
    QTest::newRow("gg meno uno senza limite inferiore") << "-1" << true;
    QTest::newRow("gg segno piu") << "+9" << true;
    QTest::newRow("gg due barre") << "//" << false;

    // "gg/mm"
    QTest::newRow("gg/mm 29/02 anno 0 bisestile") << "29/02" << true;
    QTest::newRow("gg/mm 30/02") << "30/02" << false;
    QTest::newRow("gg/mm 00/00") << "00/00" << true;
    QTest::newRow("gg/mm 31/12") << "31/12" << true;
    // CalcolaGiorni accepts month 13 with any day, so the date check needs its own limit of 12 on
    // the month.
    QTest::newRow("gg/mm 12/13") << "12/13" << false;
    QTest::newRow("gg/mm 31/04") << "31/04" << false;
    QTest::newRow("gg/mm 30/04") << "30/04" << true;
    QTest::newRow("gg/mm 32/01") << "32/01" << false;
    // Day 99 is refused on its own but accepted here: with a month present, the day is limited by
    // the month's length, and month 0 has none.
    QTest::newRow("gg/mm mese 0 ogni giorno") << "99/00" << true;
    QTest::newRow("gg/mm mese negativo") << "99/-1" << true;
    QTest::newRow("gg/mm giorno negativo") << "-5/01" << true;
    QTest::newRow("gg/mm separatore trattino") << "01-01" << false;
    // Five characters, but the slash is the fourth and not the third.
    QTest::newRow("gg/mm separatore in quarta posizione") << "011/1" << false;
    QTest::newRow("gg/mm giorno illeggibile") << "3a/01" << false;
    QTest::newRow("gg/mm mese illeggibile") << "01/1a" << false;
    // If an unreadable month were taken as 0, this would pass just as "99/00" does. The failed
    // conversion must decide before the day is compared.
    QTest::newRow("gg/mm mese illeggibile con giorno fuori misura") << "99/ 1" << false;
    QTest::newRow("gg/mm barre al posto dei numeri") << "01///" << false;

    // "gg/mm/aaaa"
    QTest::newRow("31/04/1999 aprile ha 30 giorni") << "31/04/1999" << false;
    QTest::newRow("30/04/1999") << "30/04/1999" << true;
    QTest::newRow("29/02/1900 secolo non bisestile") << "29/02/1900" << false;
    QTest::newRow("29/02/1999 anno comune") << "29/02/1999" << false;
    QTest::newRow("28/02/1999") << "28/02/1999" << true;
    QTest::newRow("29/02/2000 divisibile per 400") << "29/02/2000" << true;
    QTest::newRow("29/02/1996") << "29/02/1996" << true;
    QTest::newRow("29/02/2100") << "29/02/2100" << false;
    QTest::newRow("29/02/0000 anno 0") << "29/02/0000" << true;
    QTest::newRow("31/12/9999") << "31/12/9999" << true;
    QTest::newRow("01/13/2000") << "01/13/2000" << false;
    QTest::newRow("32/01/2000") << "32/01/2000" << false;
    QTest::newRow("00/00/0000") << "00/00/0000" << true;
    // Ten characters with both slashes in place, and "-999" is a readable year, so the sign takes
    // the place of a digit.
    QTest::newRow("anno negativo") << "01/01/-999" << true;
    QTest::newRow("prima barra mancante") << "01-01/2000" << false;
    QTest::newRow("seconda barra mancante") << "01/01-2000" << false;
    QTest::newRow("anno illeggibile") << "01/01/19x9" << false;
    // The two required slashes are there; the third belongs to the year part, "/999", which is no
    // number.
    QTest::newRow("anno con barra") << "01/01//999" << false;
    QTest::newRow("anno con spazio") << "01/01/ 999" << false;

    // Other lengths
    QTest::newRow("vuoto") << "" << false;
    QTest::newRow("lunghezza 1: 0") << "0" << false;
    // Single-digit days and months and two-digit years give lengths of 6 or 8, for which there is
    // no form.
    QTest::newRow("lunghezza 6: 1/2/99") << "1/2/99" << false;
    QTest::newRow("lunghezza 8: 01/01/99") << "01/01/99" << false;
    QTest::newRow("lunghezza 11") << "01/01/20000" << false;
}

void TestVerificheImmissione::dateForms()
{
    QFETCH(QString, testo);
    QFETCH(bool, valido);

    QCOMPARE(ControllaData(testo), valido);
}

// Two characters are hours, five are hours and minutes with a colon in third place. The limits are
// 23 and 59 from above, with none from below, as for dates.
void TestVerificheImmissione::timeForms_data()
{
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("valido");

    QTest::newRow("hh 00") << "00" << true;
    QTest::newRow("hh 23") << "23" << true;
    QTest::newRow("hh 24") << "24" << false;
    QTest::newRow("hh 99") << "99" << false;
    QTest::newRow("hh -1 senza limite inferiore") << "-1" << true;
    QTest::newRow("hh lettere") << "ab" << false;
    QTest::newRow("hh:mm 23:59") << "23:59" << true;
    QTest::newRow("hh:mm 00:00") << "00:00" << true;
    QTest::newRow("hh:mm 23:60") << "23:60" << false;
    QTest::newRow("hh:mm 24:00") << "24:00" << false;
    // "-1" fills the two places for the hours, so the colon is still third and the text is read as
    // hour -1.
    QTest::newRow("hh:mm -1:30 senza limite inferiore") << "-1:30" << true;
    QTest::newRow("hh:mm minuti negativi") << "10:-5" << true;
    QTest::newRow("hh:mm punto al posto dei due punti") << "12.30" << false;
    QTest::newRow("hh:mm barra al posto dei due punti") << "12/30" << false;
    QTest::newRow("hh:mm ore illeggibili") << "1a:30" << false;
    QTest::newRow("hh:mm minuti illeggibili") << "12:3a" << false;
    QTest::newRow("hh:mm minuti con spazio") << "12: 3" << false;
    QTest::newRow("vuoto") << "" << false;
    QTest::newRow("lunghezza 1") << "9" << false;
    // The missing leading zero makes four characters, so "9:30" is refused where "09:30" has the
    // right form.
    QTest::newRow("lunghezza 4: 9:30") << "9:30" << false;
    QTest::newRow("lunghezza 4 senza due punti") << "1230" << false;
    QTest::newRow("lunghezza 6") << "12:300" << false;
}

void TestVerificheImmissione::timeForms()
{
    QFETCH(QString, testo);
    QFETCH(bool, valido);

    QCOMPARE(ControllaOra(testo), valido);
}

// Codes 48 to 57 pass both filters and 47, the slash, passes the one for dates alone. The
// neighbours 46 and 58 are tried to fix both ends of the range.
void TestVerificheImmissione::keyFilters_data()
{
    QTest::addColumn<QChar>("tasto");
    QTest::addColumn<bool>("perData");
    QTest::addColumn<bool>("perAnticipo");

    QTest::newRow("punto, codice 46") << QChar(46) << false << false;
    QTest::newRow("barra, codice 47") << QChar(47) << true << false;
    QTest::newRow("0, codice 48") << QChar(48) << true << true;
    QTest::newRow("5") << QChar(u'5') << true << true;
    QTest::newRow("9, codice 57") << QChar(57) << true << true;
    QTest::newRow("due punti, codice 58") << QChar(58) << false << false;
    // Control keys are refused like any other character; typingIntoTheAdvanceBox has a row where
    // this leaves the text as it was.
    QTest::newRow("backspace") << QChar(8) << false << false;
    QTest::newRow("invio") << QChar(13) << false << false;
    QTest::newRow("spazio") << QChar(u' ') << false << false;
    // The minus sign cannot be typed into a date, although ControllaData accepts "-1" when given
    // it as text.
    QTest::newRow("meno") << QChar(u'-') << false << false;
    QTest::newRow("lettera") << QChar(u'a') << false << false;
    QTest::newRow("cifra araba orientale") << QChar(0x0661) << false << false;
    QTest::newRow("cifra a tutta larghezza") << QChar(0xFF11) << false << false;
    QTest::newRow("barra a tutta larghezza") << QChar(0xFF0F) << false << false;
}

void TestVerificheImmissione::keyFilters()
{
    QFETCH(QChar, tasto);
    QFETCH(bool, perData);
    QFETCH(bool, perAnticipo);

    QCOMPARE(tastoAmmessoData(tasto), perData);
    QCOMPARE(tastoAmmessoCifre(tasto), perAnticipo);
}

// Anything but an ASCII digit is dropped first. What remains is replaced by the maximum if its
// value is above it, a lone "0" becomes "1", and other text is returned as it stands, leading
// zeros included.
void TestVerificheImmissione::digitClamp_data()
{
    QTest::addColumn<QString>("testo");
    QTest::addColumn<int>("massimo");
    QTest::addColumn<QString>("corretto");
    const auto riga = [](const char* nome, const QString& testo, const QString& corretto) {
        QTest::newRow(nome) << testo << anticipoMassimo << corretto;
    };
    // The purge delay's box: the same rule with its own maximum.
    const auto rigaGiorni = [](const char* nome, const QString& testo, const QString& corretto) {
        QTest::newRow(nome) << testo << giorniMassimi << corretto;
    };

    riga("vuoto resta vuoto", "", "");
    riga("1", "1", "1");
    riga("29", "29", "29");
    riga("30 al limite", "30", "30");
    riga("31 appena oltre", "31", "30");
    riga("45", "45", "30");
    riga("99", "99", "30");
    riga("100", "100", "30");
    // Forty digits fit no integer type, so the correction cannot depend on a conversion that fails
    // here; too long to convert has to mean too large.
    riga("oltre ogni intero", QString(40, u'9'), "30");
    riga("0 diventa 1", "0", "1");
    // The zero rule looks at the text and not at its value: "0" alone is changed, while "00" and
    // "000" stay.
    riga("00 resta", "00", "00");
    riga("000 resta", "000", "000");
    riga("05 resta", "05", "05");
    // The value decides the limit, the text is what is kept: "030" is 30 and stays with its zero,
    // "031" is 31 and turns into "30".
    riga("030 vale 30", "030", "030");
    riga("031 vale 31", "031", "30");
    riga("zeri e poi oltre", "0000000100", "30");
    riga("incollato con lettere", "1a5", "15");
    riga("incollato con segno", "-5", "5");
    riga("incollato con spazi", " 7 ", "7");
    // With the space gone the two digits join into 45, which is above 30. Checking the pieces one
    // by one would have let them through.
    riga("incollato oltre il massimo", "4 5", "30");
    riga("incollato senza cifre", "abc", "");
    // Dropping the letters leaves "0", which then becomes "1", so the removal has to come before
    // the zero rule.
    riga("incollato solo zero e lettere", "x0y", "1");
    riga("cifre non latine tolte", QString(QChar(0x0661)) + u'2', "2");
    rigaGiorni("giorni: 10 al limite", "10", "10");
    rigaGiorni("giorni: 15 diventa 10", "15", "10");
    rigaGiorni("giorni: 11 appena oltre", "11", "10");
    rigaGiorni("giorni: 9 resta", "9", "9");
    rigaGiorni("giorni: 0 diventa 1", "0", "1");
    rigaGiorni("giorni: 010 vale 10", "010", "010");
    rigaGiorni("giorni: oltre ogni intero", QString(40, u'9'), "10");
}

void TestVerificheImmissione::digitClamp()
{
    QFETCH(QString, testo);
    QFETCH(int, massimo);
    QFETCH(QString, corretto);

    QCOMPARE(::correggiCifre(testo, massimo), corretto);
    // The box raises its change event again after the replacement; that second pass must
    // leave the text alone.
    QCOMPARE(::correggiCifre(corretto, massimo), corretto);
}

void TestVerificheImmissione::typingIntoTheAdvanceBox_data()
{
    QTest::addColumn<QString>("tasti");
    QTest::addColumn<QString>("testo");
    const auto riga = [](const char* nome, const QString& tasti, const QString& testo) {
        QTest::newRow(nome) << tasti << testo;
    };

    riga("45 diventa 30", "45", "30");
    riga("0 diventa 1", "0", "1");
    // The correction runs after every key, so the 0 is already "1" when the 5 arrives, and the
    // result is 15 and not 5.
    riga("0 poi 5: lo zero e gia 1", "05", "15");
    riga("lettera scartata poi 31 diventa 30", "3a1", "30");
    riga("backspace scartato", "12\b", "12");
    // The text goes 3, 30, 300 and back to 30, then 300 and back to 30 again.
    riga("oltre il limite resta 30", "3000", "30");
}

// Keys typed one by one into the advance-days box: each passes the key filter, then the change
// rule runs on the whole text.
void TestVerificheImmissione::typingIntoTheAdvanceBox()
{
    QFETCH(QString, tasti);
    QFETCH(QString, testo);

    QString box;
    // Keys are appended at the end of the text, as with the cursor after the last character. A
    // refused key skips the correction too, since the text has not changed.
    for (const QChar tasto : tasti) {
        if (tastoAmmessoCifre(tasto))
            box = ::correggiCifre(box + tasto, anticipoMassimo);
    }
    QCOMPARE(box, testo);
}

// The functions under test work on text and numbers, so a core application without a display is
// enough.
QTEST_GUILESS_MAIN(TestVerificheImmissione)
#include "tst_verifiche_immissione.moc"
