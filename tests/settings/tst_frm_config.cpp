// The settings dialog over a real database file: what it loads from the settings row, the
// option clicks, the message for an empty delay, what OK, Applica and Annulla write (read back
// by a connection of its own, as another program sees the file), a store failure, the layout
// in twips and the accessibility of its controls.

#include "common/avvisi_attesi.h"
#include "common/cartella_programma.h"
#include "common/connessione_esterna.h"
#include "common/file_di_prova.h"
#ifdef _WIN32
#include "common/finestra_windows.h"
#endif
#include "common/modal_closer.h"
#include "common/tasti_x.h"
#include "common/twip_atteso.h"

#include "platform/caratteri_e_stile.h"
#include "platform/message_box.h"
#include "settings/frm_config.h"
#include "widgets/casella_cifre.h"
#include "widgets/pulsante_testo.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <memory>
#include <optional>

using Platform::MessageBox;

namespace {

// One settings row, used both to write a starting state and to hold what is read back. The fields
// are QVariant so that a row can carry what the dialog itself never stores, such as 2.5 or a
// missing value; a default QVariant() stands for NULL.
struct Impostazioni {
    QVariant elimina;
    QVariant giorni;
    QVariant startup;
};

// Gives the value as it is put into the UPDATE text: 2.5 becomes 2.5 and a null variant becomes
// NULL. Nothing is quoted, so it suits numbers only.
QString sql(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("NULL") : v.toString();
}

const QString messaggioGiorni
    = QStringLiteral("E' necessario specificare il numero di giorni per l'eliminazione automatica");

} // namespace

// Lets Qt Test carry the struct in a data column: addColumn<Impostazioni>() and QFETCH need the
// metatype. It has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Impostazioni)

class TestFrmConfig : public QObject {
    Q_OBJECT

    std::unique_ptr<CartellaProgramma> m_cartella;
    std::unique_ptr<QTemporaryDir> m_config; // $XDG_CONFIG_HOME
    // The connection behind the dialog that apri() opened last. It is optional so that it can be
    // closed on its own, as untouchedOkWritesNothing() does before it compares the file.
    std::optional<Store::Database> m_db;
    // Messages the dialog passed to its failure callback. cleanup() wants this list empty, so a
    // test that expects a failure must check the list and then clear it.
    QList<QString> m_fallimenti;

    // Sets the stored row through a connection that closes on return, so call it before apri() for
    // the dialog to load these values. The UPDATE has no WHERE and would change every row of the
    // table. A failed QVERIFY here leaves only this helper: the test is marked as failed but goes
    // on.
    void scrivi(const Impostazioni& i)
    {
        ConnessioneEsterna c(database(), CartellaProgramma::password());
        QVERIFY(
            c.esegui(QStringLiteral("UPDATE Config SET Elimina = %1, giorni = %2, Startup = %3;")
                         .arg(sql(i.elimina), sql(i.giorni), sql(i.startup))));
    }

    // The settings row as a fresh connection reads it.
    Impostazioni letto() const
    {
        // A new connection each time sees only what was really stored, not a change still pending
        // in the dialog's own connection.
        Store::Database db = m_cartella->apri();
        Store::Recordset rs = db.OpenRecordset(QStringLiteral("Config"));
        rs.MoveFirst();
        return { rs.Value(QStringLiteral("Elimina")), rs.Value(QStringLiteral("giorni")),
            rs.Value(QStringLiteral("Startup")) };
    }

    // The dialog over the settings cursor, as the program opens it, and shown.
    std::unique_ptr<frmConfig> apri()
    {
        // Replaces the connection of an earlier apri(). In "f = apri()" the old dialog is still
        // alive at this point, since it is destroyed only when the new one is assigned.
        m_db = m_cartella->apri();
        Store::Recordset config = m_db->OpenRecordset(QStringLiteral("Config"));
        auto f = std::make_unique<frmConfig>(
            config, [this](const QString& messaggio) { m_fallimenti.append(messaggio); });
        // A dialog that could not load its row is returned without being shown. The pointer is
        // never null, so the caller tells the two cases apart with caricato().
        if (f->caricato()) {
            f->show();
            // Only a warning, because QVERIFY returns without a value and cannot be used in a
            // function that returns the dialog.
            if (!QTest::qWaitForWindowExposed(f.get()))
                qWarning("the dialog did not show");
        }
        return f;
    }

    QString database() const { return m_cartella->database(); }
    QString autostart() const { return m_config->path() + QStringLiteral("/autostart"); }
    // The file and its write-ahead log: equal contents mean nothing was written.
    QByteArray contenutoFile() const { return contenutoConRegistro(database()); }

    // The point is near the left edge, over the indicator of an option or check box, not in the
    // middle, which may lie beyond a short caption. It also falls inside the smallest button, 375
    // by 255 twips, which is 25 by 17 pixels at 15 twips each.
    static void clic(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 6)); }
    static void scegli(frmConfig& f, int i) { clic(f.chkElimina[i]); }
    // The index follows the order of the captions: 0 is OK, 1 is Annulla, 2 is Applica.
    static void premi(frmConfig& f, int i) { clic(f.Pulsante[i]); }
    // Index of the checked option, -1 when none is checked and -2 when more than one is. Comparing
    // the result with 0, 1 or 2 therefore also proves that the other two options are clear: with 0
    // and 2 both checked it returns -2 and the comparison fails.
    static int scelta(const frmConfig& f)
    {
        int trovata = -1;
        for (int i = 0; i < 3; ++i)
            if (f.chkElimina[i]->isChecked()) {
                if (trovata != -1)
                    return -2;
                trovata = i;
            }
        return trovata;
    }

private slots:
    void initTestCase()
    {
        Platform::installaSostitutiDeiFont();
        abbreviaAttesaFileBloccato();
    }
    void init()
    {
        soloAvvisiAttesi();
        // A configuration folder of the test's own, without an autostart folder yet.
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
        // Set before any dialog exists, because the dialog is expected to work in this folder;
        // autostart() builds the expected path from the same one. encodeName() gives the path in
        // the bytes the file system uses.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
        m_cartella = std::make_unique<CartellaProgramma>();
        QVERIFY(m_cartella->valida());
        m_cartella->crea();
        // Drops messages left by a test whose cleanup() failed, so that they do not fail the next
        // one too.
        m_fallimenti.clear();
    }
    void cleanup()
    {
        // The connection goes first, since it has open the database file that m_cartella names.
        m_db.reset();
        m_cartella.reset();
        m_config.reset();
        // Every box a test let the dialog ask was answered from the queue.
        QCOMPARE(MessageBox::queuedAnswers(), 0);
        MessageBox::clearAnswers();
        MessageBox::clearShown();
        QCOMPARE(m_fallimenti, QList<QString>());
        // The dialogs are local to the tests and destroyed by now, so an entry here means a window
        // that outlived its test.
        QCOMPARE(visibleTopLevels(), QStringList());
    }

    void load_data();
    void load();
    void untouchedOkWritesNothing_data();
    void untouchedOkWritesNothing();
    void optionClicksEnableTheDelay();
    void emptyDelayShowsTheMessageAndSavesNothing();
    void savingPolicy0Or1KeepsTheDelay_data();
    void savingPolicy0Or1KeepsTheDelay();
    void savingPolicy2WritesTheDelay_data();
    void savingPolicy2WritesTheDelay();
    void okSavesAndCloses();
    void applyThenCancelKeepsWhatWasApplied();
    void cancelSavesNothing();
    void escapeCancelsAndCloseRequestIsRefused();
    void theDelayBoxTakesDigitsUpTo10_data();
    void theDelayBoxTakesDigitsUpTo10();
    void theDelayBoxKeepsDeleteAndTheMovingKeys();
    void startupCheckedMakesTheLogonShortcut();
    void startupClearRemovesTheLogonShortcut();
    void removingWhenThereIsNoShortcutChangesNothing();
    void dirStartupNamesTheAutostartFolder();
    void shortcutFailureComesAfterTheRowIsStored();
    void storeFailureOnSaveIsReportedAndLeavesTheRow();
    void loadFailureIsReported();
    void layoutInTwips_data();
    void layoutInTwips();
    void everyCaptionIsWhole();
    void accessibility();
};

// For each stored row: the option that must be checked, the text of the delay box, the state of
// the startup box, and whether the out-of-range notice must appear. The delay text is empty
// wherever option 2 is not the one shown.
void TestFrmConfig::load_data()
{
    QTest::addColumn<Impostazioni>("stored");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("delay");
    QTest::addColumn<bool>("startup");
    QTest::addColumn<bool>("notice");
    QTest::newRow("never") << Impostazioni { 0, 5, 0 } << 0 << QString() << false << false;
    // The delay of an older choice is not shown under another policy.
    QTest::newRow("at once, a delay stored")
        << Impostazioni { 1, 7, 0 } << 1 << QString() << false << false;
    QTest::newRow("at once, a delay out of range stored")
        << Impostazioni { 1, -5, 0 } << 1 << QString() << false << false;
    QTest::newRow("after a delay")
        << Impostazioni { 2, 7, 1 } << 2 << QStringLiteral("7") << true << false;
    QTest::newRow("after a delay of 10")
        << Impostazioni { 2, 10, 0 } << 2 << QStringLiteral("10") << false << false;
    QTest::newRow("after a delay of 1.0")
        << Impostazioni { 2, 1.0, 0 } << 2 << QStringLiteral("1") << false << false;
    // Values the dialog never writes keep every row, as the refresh pass reads them: the dialog
    // shows the first option, which is what is in force, and says the stored values are out of
    // range. Any startup value but 0 means the program starts at logon.
    QTest::newRow("after a delay without one")
        << Impostazioni { 2, QVariant(), 0 } << 0 << QString() << false << true;
    QTest::newRow("unknown policy") << Impostazioni { 5, 3, 0 } << 0 << QString() << false << true;
    QTest::newRow("policy -1") << Impostazioni { -1, 3, 0 } << 0 << QString() << false << true;
    // A fraction is refused, not rounded: cut down to 2, this policy with its delay of 3 would be
    // valid and would select the last option.
    QTest::newRow("policy 2.5") << Impostazioni { 2.5, 3, 0 } << 0 << QString() << false << true;
    QTest::newRow("delay 11") << Impostazioni { 2, 11, 0 } << 0 << QString() << false << true;
    QTest::newRow("delay 0") << Impostazioni { 2, 0, 0 } << 0 << QString() << false << true;
    QTest::newRow("delay -5") << Impostazioni { 2, -5, 0 } << 0 << QString() << false << true;
    QTest::newRow("delay 2.5") << Impostazioni { 2, 2.5, 0 } << 0 << QString() << false << true;
    // A missing policy counts as the first option without a notice, unlike a missing delay under
    // policy 2, which does raise one.
    QTest::newRow("no policy") << Impostazioni { QVariant(), 3, QVariant() } << 0 << QString()
                               << false << false;
    QTest::newRow("startup -1") << Impostazioni { 0, 1, -1 } << 0 << QString() << true << false;
}

void TestFrmConfig::load()
{
    QFETCH(Impostazioni, stored);
    QFETCH(int, option);
    QFETCH(QString, delay);
    QFETCH(bool, startup);
    QFETCH(bool, notice);
    scrivi(stored);
    if (notice)
        MessageBox::setNextAnswer(QMessageBox::Ok);
    // The answer had to be queued before this call, because the notice can come up while the
    // dialog is being shown.
    auto f = apri();
    QVERIFY(f->caricato());
    QCOMPARE(scelta(*f), option);
    QCOMPARE(f->txtGiorni->isEnabled(), option == 2);
    QCOMPARE(f->txtGiorni->text(), delay);
    QCOMPARE(f->chkStartUp->isChecked(), startup);
    // Runs the event loop until the queued answer has been used, as the notice may come only after
    // the window is shown. Without a notice the queue is already empty and this passes at once.
    QTRY_COMPARE(MessageBox::queuedAnswers(), 0);
    const QList<MessageBox::Shown> detti = MessageBox::shown();
    QCOMPARE(detti.size(), notice ? 1 : 0);
    if (notice) {
        qInfo("%s", qPrintable(detti[0].text));
        QCOMPARE(detti[0].icon, MessageBox::Icon::Exclamation);
        QVERIFY2(detti[0].text.contains(QStringLiteral("fuori dall'intervallo")),
            qPrintable(detti[0].text));
        // The notice has to name the stored value itself, so that the user can see what is wrong:
        // a delay of 11 gives "giorni = 11", and NULL gives "giorni = vuoto".
        QVERIFY2(
            detti[0].text.contains(QStringLiteral("giorni = %1")
                                       .arg(stored.giorni.isNull() ? QStringLiteral("vuoto")
                                                                   : stored.giorni.toString())),
            qPrintable(detti[0].text));
        // Once: shown again, the dialog says nothing more.
        f->hide();
        f->show();
        // Gives a second notice time to appear before the boxes are counted. shown() is asked
        // again because detti is a copy from before the dialog was hidden.
        QTest::qWait(20);
        QCOMPARE(MessageBox::shown().size(), 1);
    }
}

// OK on a dialog the user did not touch writes nothing: a policy out of range, shown as the
// first option, stays as it is stored, and keeps every row.
void TestFrmConfig::untouchedOkWritesNothing_data()
{
    // In the rows with a notice the dialog shows something other than what is stored. Policy 7
    // appears as the first option, so an OK that simply wrote the controls would turn 7 into 0.
    QTest::addColumn<Impostazioni>("stored");
    QTest::addColumn<bool>("notice");
    QTest::newRow("never") << Impostazioni { 0, 5, 0 } << false;
    QTest::newRow("after 7 days, at logon") << Impostazioni { 2, 7, 1 } << false;
    QTest::newRow("policy 2.5, delay 11") << Impostazioni { 2.5, 11, 0 } << true;
    QTest::newRow("delay 11") << Impostazioni { 2, 11, 0 } << true;
    QTest::newRow("delay -5") << Impostazioni { 2, -5, 0 } << true;
    QTest::newRow("policy 7") << Impostazioni { 7, 3, 0 } << true;
}

void TestFrmConfig::untouchedOkWritesNothing()
{
    QFETCH(Impostazioni, stored);
    QFETCH(bool, notice);
    scrivi(stored);
    // Taken before the dialog opens, so loading the row and giving the notice must not write
    // either.
    const QByteArray prima = contenutoFile();
    if (notice)
        MessageBox::setNextAnswer(QMessageBox::Ok);
    auto f = apri();
    QTRY_COMPARE(MessageBox::queuedAnswers(), 0);
    premi(*f, 0);
    QVERIFY(!f->isVisible());
    // Closes the dialog's connection before the comparison, so that anything written on closing
    // would count as well.
    m_db.reset();
    QCOMPARE(contenutoFile(), prima);
    // Touched, it writes what it shows.
    MessageBox::clearShown();
    // The row still holds the values out of range, so a second dialog gives its notice again and
    // needs an answer of its own.
    if (notice)
        MessageBox::setNextAnswer(QMessageBox::Ok);
    f = apri();
    QTRY_COMPARE(MessageBox::queuedAnswers(), 0);
    // A policy the dialog can store, with a delay in range: the same OK now has to replace even a
    // row like 2.5 and 11 with 2 and 4.
    scegli(*f, 2);
    f->txtGiorni->setText(QStringLiteral("4"));
    premi(*f, 0);
    const Impostazioni r = letto();
    QCOMPARE(r.elimina.toInt(), 2);
    QCOMPARE(r.giorni.toInt(), 4);
}

void TestFrmConfig::optionClicksEnableTheDelay()
{
    auto f = apri();
    QVERIFY(!f->txtGiorni->isEnabled());
    scegli(*f, 2);
    QCOMPARE(scelta(*f), 2);
    QVERIFY(f->txtGiorni->isEnabled());
    scegli(*f, 1);
    QCOMPARE(scelta(*f), 1);
    QVERIFY(!f->txtGiorni->isEnabled());
    // Goes back to option 2 first, so that the box is enabled again and the click on option 0 has
    // something to disable.
    scegli(*f, 2);
    scegli(*f, 0);
    QCOMPARE(scelta(*f), 0);
    QVERIFY(!f->txtGiorni->isEnabled());
}

void TestFrmConfig::emptyDelayShowsTheMessageAndSavesNothing()
{
    // Policy 1 keeps the stored delay of 4 out of the box, so choosing option 2 later leaves the
    // box enabled and empty.
    scrivi({ 1, 4, 0 });
    auto f = apri();
    const QByteArray prima = contenutoFile();
    scegli(*f, 2);
    // A second change, which must be held back as well: a save that wrote the startup value before
    // checking the delay would show in the file.
    f->chkStartUp->setChecked(true);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    premi(*f, 0);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown()[0].icon, MessageBox::Icon::Exclamation);
    QCOMPARE(MessageBox::shown()[0].title, QStringLiteral("Errore"));
    QCOMPARE(MessageBox::shown()[0].text, messaggioGiorni);
    QCOMPARE(MessageBox::shown()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // A refused OK leaves the dialog open, so the user can type the missing delay.
    QVERIFY(f->isVisible());
    QCOMPARE(contenutoFile(), prima);
    // Applica is refused the same way.
    MessageBox::clearShown();
    // Each box uses up one queued answer, so the second refusal needs another.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    premi(*f, 2);
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(f->isVisible());
    QCOMPARE(contenutoFile(), prima);
    const Impostazioni r = letto();
    QCOMPARE(r.elimina.toInt(), 1);
    QCOMPARE(r.giorni.toInt(), 4);
    QCOMPARE(r.startup.toInt(), 0);
}

void TestFrmConfig::savingPolicy0Or1KeepsTheDelay_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("option");
    QTest::newRow("2 to 0") << 2 << 0;
    QTest::newRow("2 to 1") << 2 << 1;
    QTest::newRow("0 to 1") << 0 << 1;
    QTest::newRow("1 to 0") << 1 << 0;
}

void TestFrmConfig::savingPolicy0Or1KeepsTheDelay()
{
    QFETCH(int, from);
    QFETCH(int, option);
    scrivi({ from, 7, 0 });
    // The row "2 to 0" traced: 7 is stored, 3 is typed, option 0 is chosen and OK pressed. The row
    // must then read policy 0 and delay 7, so neither the typed 3 nor an empty value replaces the
    // old delay.
    auto f = apri();
    if (from == 2) {
        // A delay typed and then left for another policy is not written either.
        f->txtGiorni->setText(QStringLiteral("3"));
    }
    scegli(*f, option);
    premi(*f, 0);
    const Impostazioni r = letto();
    QCOMPARE(r.elimina.toInt(), option);
    QCOMPARE(r.giorni.toInt(), 7);
}

void TestFrmConfig::savingPolicy2WritesTheDelay_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::newRow("4") << QStringLiteral("4") << 4;
    QTest::newRow("10") << QStringLiteral("10") << 10;
    QTest::newRow("1") << QStringLiteral("1") << 1;
    // The box keeps "00" (only "0" becomes "1"); the purge delay is still at least one day.
    QTest::newRow("00") << QStringLiteral("00") << 1;
}

void TestFrmConfig::savingPolicy2WritesTheDelay()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    scrivi({ 0, 7, 0 });
    auto f = apri();
    // The option comes first, since the delay box is disabled under policy 0.
    scegli(*f, 2);
    f->txtGiorni->setText(typed);
    premi(*f, 0);
    QVERIFY(!f->isVisible());
    const Impostazioni r = letto();
    QCOMPARE(r.elimina.toInt(), 2);
    QCOMPARE(r.giorni.toInt(), stored);
}

// Goes through the stored row twice: the first dialog saves startup as 1, the second must load it
// as checked and then save it as 0. Loading and saving thus have to agree on the meaning of the
// value.
void TestFrmConfig::okSavesAndCloses()
{
    auto f = apri();
    scegli(*f, 1);
    clic(f->chkStartUp);
    QVERIFY(f->chkStartUp->isChecked());
    premi(*f, 0);
    QVERIFY(!f->isVisible());
    Impostazioni r = letto();
    QCOMPARE(r.elimina.toInt(), 1);
    QCOMPARE(r.startup.toInt(), 1);

    // And back: a clear box writes 0.
    f = apri();
    QVERIFY(f->chkStartUp->isChecked());
    clic(f->chkStartUp);
    premi(*f, 0);
    QCOMPARE(letto().startup.toInt(), 0);
}

void TestFrmConfig::applyThenCancelKeepsWhatWasApplied()
{
    auto f = apri();
    scegli(*f, 2);
    f->txtGiorni->setText(QStringLiteral("6"));
    premi(*f, 2);
    // Applica saves like OK but leaves the dialog open for more changes.
    QVERIFY(f->isVisible());
    Impostazioni r = letto();
    QCOMPARE(r.elimina.toInt(), 2);
    QCOMPARE(r.giorni.toInt(), 6);

    // This change comes after Applica and is the only one Annulla drops: the row stays at policy 2
    // with 6 days.
    scegli(*f, 0);
    premi(*f, 1);
    QVERIFY(!f->isVisible());
    r = letto();
    QCOMPARE(r.elimina.toInt(), 2);
    QCOMPARE(r.giorni.toInt(), 6);
}

void TestFrmConfig::cancelSavesNothing()
{
    scrivi({ 0, 3, 0 });
    auto f = apri();
    // Taken once the dialog is open, so the comparison covers just the edits and the Annulla that
    // follow. All three settings are changed, so saving any one of them would show.
    const QByteArray prima = contenutoFile();
    scegli(*f, 2);
    f->txtGiorni->setText(QStringLiteral("9"));
    clic(f->chkStartUp);
    premi(*f, 1);
    QVERIFY(!f->isVisible());
    QCOMPARE(contenutoFile(), prima);
}

void TestFrmConfig::theDelayBoxTakesDigitsUpTo10_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    // The limit works on the whole text, not on single keys: 1 is kept, then 5 would make 15,
    // which is cut to the maximum of 10.
    QTest::newRow("15 becomes 10") << QStringLiteral("15") << QStringLiteral("10");
    QTest::newRow("0 becomes 1") << QStringLiteral("0") << QStringLiteral("1");
    QTest::newRow("9 is kept") << QStringLiteral("9") << QStringLiteral("9");
    // The backspace comes after the 3 on purpose: if the box obeyed it, the text would end up
    // empty.
    QTest::newRow("letters, blanks and backspace dropped")
        << QStringLiteral("a3 \b") << QStringLiteral("3");
}

void TestFrmConfig::theDelayBoxTakesDigitsUpTo10()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    auto f = apri();
    // The same digit box as the advance days of the main window, with its own maximum.
    QCOMPARE(f->txtGiorni->massimo(), 10);
    // A disabled box takes neither focus nor keys, so the option is chosen before typing.
    scegli(*f, 2);
    f->txtGiorni->setFocus();
    QTest::keyClicks(f->txtGiorni, keys);
    QCOMPARE(f->txtGiorni->text(), shown);
    // Pasted text is cleaned to its digits and clamped the same way.
    f->txtGiorni->clear();
    f->txtGiorni->insert(QStringLiteral("x4 giorni"));
    QCOMPARE(f->txtGiorni->text(), QStringLiteral("4"));
    f->txtGiorni->clear();
    f->txtGiorni->insert(QStringLiteral("99 giorni"));
    QCOMPARE(f->txtGiorni->text(), QStringLiteral("10"));
}

void TestFrmConfig::theDelayBoxKeepsDeleteAndTheMovingKeys()
{
    using namespace TastiX;
    // With policy 2 stored, the box opens enabled and already filled, and no option has to be
    // clicked.
    scrivi({ 2, 7, 0 });
    auto f = apri();
    f->txtGiorni->setFocus();
    QCOMPARE(f->txtGiorni->text(), QStringLiteral("7"));
    // Keys as the X server sends them: Delete with the DEL character as its text.
    TastiX::premi(f->txtGiorni, { sposta(Qt::Key_Home), canc() });
    QCOMPARE(f->txtGiorni->text(), QString());
    // Typing 12 is cut to 10. The cursor then stands at the end, so moving left and deleting takes
    // away the 0 and leaves 1, and a 0 typed at the end makes 10 again.
    TastiX::premi(f->txtGiorni, { carattere('1'), carattere('2') });
    QCOMPARE(f->txtGiorni->text(), QStringLiteral("10"));
    // The namespace is spelled out because the class has a static premi() of its own, which would
    // be found first despite the using directive.
    TastiX::premi(f->txtGiorni, { indietro() });
    QCOMPARE(f->txtGiorni->text(), QStringLiteral("10"));
    TastiX::premi(f->txtGiorni, { sposta(Qt::Key_Left), canc() });
    QCOMPARE(f->txtGiorni->text(), QStringLiteral("1"));
    TastiX::premi(f->txtGiorni, { sposta(Qt::Key_End), carattere('0') });
    QCOMPARE(f->txtGiorni->text(), QStringLiteral("10"));
    // Typing over a selection replaces it: the text becomes 3, not 103 or a clamped 10.
    TastiX::premi(f->txtGiorni,
        { sposta(Qt::Key_Home), sposta(Qt::Key_End, Qt::ShiftModifier), carattere('3') });
    QCOMPARE(f->txtGiorni->text(), QStringLiteral("3"));
    TastiX::premi(f->txtGiorni, { selezionaTutto(), cancTastierino() });
    QCOMPARE(f->txtGiorni->text(), QString());
}

void TestFrmConfig::startupCheckedMakesTheLogonShortcut()
{
#ifdef Q_OS_WIN
    // QSKIP ends the test at run time only; the code below it must still compile on Windows.
    QSKIP("The desktop's autostart entry; on Windows the logon shortcut is a shell link in the "
          "Startup folder, which tst_shell_link and tst_setup_windows read back");
#endif
    auto f = apri();
    clic(f->chkStartUp);
    // Applica and not OK, so the same dialog can save a second time further down.
    premi(*f, 2);
    QCOMPARE(letto().startup.toInt(), 1);
    const QString voce = autostart() + QStringLiteral("/Vildaro.desktop");
    QVERIFY2(QFileInfo::exists(voce), qPrintable(voce));
    // Split into lines so that each check matches a complete line, not a part of a longer one.
    const QStringList righe = QString::fromUtf8(contenuto(voce)).split(QLatin1Char('\n'));
    QVERIFY(righe.contains(QStringLiteral("Type=Application")));
    QVERIFY(righe.contains(QStringLiteral("Name=Vildaro")));
    // The running program itself, with no arguments; its path holds nothing to quote.
    const QString programma = QCoreApplication::applicationFilePath();
    // Both spellings of the command are accepted, the path in double quotes or bare.
    QVERIFY(righe.contains(QStringLiteral("Exec=\"%1\"").arg(programma))
        || righe.contains(QStringLiteral("Exec=%1").arg(programma)));
    QCOMPARE(f->PercorsoStartup, autostart());

    // Saving again with the box checked leaves one entry, the same.
    const QByteArray prima = contenuto(voce);
    premi(*f, 0);
    QCOMPARE(contenuto(voce), prima);
    QCOMPARE(elenco(autostart()), QStringList { QStringLiteral("Vildaro.desktop") });
}

void TestFrmConfig::startupClearRemovesTheLogonShortcut()
{
#ifdef Q_OS_WIN
    QSKIP("The desktop's autostart entry; on Windows the logon shortcut is a shell link in the "
          "Startup folder, which tst_shell_link and tst_setup_windows read back");
#endif
    auto f = apri();
    clic(f->chkStartUp);
    premi(*f, 2);
    // Makes sure the entry exists; without it, the removal below would prove nothing.
    QVERIFY(QFileInfo::exists(autostart() + QStringLiteral("/Vildaro.desktop")));
    // Another program's entry stays.
    QFile altro(autostart() + QStringLiteral("/altro.desktop"));
    QVERIFY(altro.open(QIODevice::WriteOnly));
    altro.close();
    // The second click clears the box again, so OK stores 0 and has to remove the program's own
    // entry while leaving its neighbour.
    clic(f->chkStartUp);
    premi(*f, 0);
    QCOMPARE(letto().startup.toInt(), 0);
    QCOMPARE(elenco(autostart()), QStringList { QStringLiteral("altro.desktop") });
    QCOMPARE(f->PercorsoStartup, autostart());
}

void TestFrmConfig::removingWhenThereIsNoShortcutChangesNothing()
{
    // The row says the program starts at logon although no entry was ever made. Clearing the box
    // must store 0 without reporting that there was nothing to remove.
    scrivi({ 0, 1, 1 });
    auto f = apri();
    QVERIFY(f->chkStartUp->isChecked());
    clic(f->chkStartUp);
    premi(*f, 0);
    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(letto().startup.toInt(), 0);
    QCOMPARE(elenco(autostart()), QStringList());
}

void TestFrmConfig::dirStartupNamesTheAutostartFolder()
{
#ifdef Q_OS_WIN
    QSKIP("The desktop's autostart entry; on Windows the logon shortcut is a shell link in the "
          "Startup folder, which tst_shell_link and tst_setup_windows read back");
#endif
    auto f = apri();
    // Opening the dialog does not make the folder; the call to DirStartup() below does.
    QVERIFY(!QFileInfo::exists(autostart()));
    // The return value is only the folder's own name. The full path is left in PercorsoStartup,
    // which is why that is checked after the call.
    QCOMPARE(f->DirStartup(), QStringLiteral("autostart"));
    QCOMPARE(f->PercorsoStartup, autostart());
    // Made when missing.
    QVERIFY(QFileInfo(autostart()).isDir());
}

void TestFrmConfig::shortcutFailureComesAfterTheRowIsStored()
{
#ifdef Q_OS_WIN
    QSKIP("The desktop's autostart entry; on Windows the logon shortcut is a shell link in the "
          "Startup folder, which tst_shell_link and tst_setup_windows read back");
#endif
    // Where the folder should be stands a file: no entry can be made there.
    QFile ostacolo(autostart());
    QVERIFY(ostacolo.open(QIODevice::WriteOnly));
    ostacolo.close();
    auto f = apri();
    scegli(*f, 1);
    clic(f->chkStartUp);
    premi(*f, 0);
    // The failure arrives through the callback given to the constructor, and exactly once. The
    // message must name the entry that could not be made.
    QCOMPARE(m_fallimenti.size(), 1);
    QVERIFY2(m_fallimenti[0].contains(QStringLiteral("Vildaro")), qPrintable(m_fallimenti[0]));
    m_fallimenti.clear();
    // The settings were stored first, and stay.
    const Impostazioni r = letto();
    QCOMPARE(r.elimina.toInt(), 1);
    QCOMPARE(r.startup.toInt(), 1);
    // The file in the way is still a file: it was not replaced by a folder to make room for the
    // entry.
    QVERIFY(QFileInfo(autostart()).isFile());
}

void TestFrmConfig::escapeCancelsAndCloseRequestIsRefused()
{
    scrivi({ 0, 3, 0 });
    auto f = apri();
    const QByteArray prima = contenutoFile();
    // A change not yet saved, so that a save on either way out would alter the file.
    scegli(*f, 1);
    // The window manager's close saves nothing and closes nothing.
    QVERIFY(!f->close());
    QVERIFY(f->isVisible());
    // Escape does what "Annulla" does.
    QTest::keyClick(f.get(), Qt::Key_Escape);
    QVERIFY(!f->isVisible());
    QCOMPARE(contenutoFile(), prima);
}

void TestFrmConfig::storeFailureOnSaveIsReportedAndLeavesTheRow()
{
    scrivi({ 0, 3, 0 });
    auto f = apri();
    scegli(*f, 1);
    {
        // Another program holds the file for writing.
        ConnessioneEsterna altro(database(), CartellaProgramma::password());
        // The lock is held by a separate connection and lasts until the ROLLBACK, so the OK
        // between the two statements meets a store that it cannot write.
        QVERIFY(altro.esegui(QStringLiteral("BEGIN EXCLUSIVE;")));
        premi(*f, 0);
        // Ends the lock before letto() opens the file to check the row.
        QVERIFY(altro.esegui(QStringLiteral("ROLLBACK;")));
    }
    QCOMPARE(m_fallimenti.size(), 1);
    m_fallimenti.clear();
    // The policy is still 0, not the 1 that was chosen, so the failed save left nothing behind.
    QCOMPARE(letto().elimina.toInt(), 0);
}

void TestFrmConfig::loadFailureIsReported()
{
    ConnessioneEsterna c(database(), CartellaProgramma::password());
    // The table stays but has no row, so there is nothing for the dialog to load.
    QVERIFY(c.esegui(QStringLiteral("DELETE FROM Config;")));
    auto f = apri();
    // apri() still returns a dialog, but one that was not shown and reports that it did not load.
    QVERIFY(!f->caricato());
    QCOMPARE(m_fallimenti.size(), 1);
    m_fallimenti.clear();
}

// Expected place and size of each control as x, y, width and height in twips. At 15 twips to a
// pixel, Frame1 starts at 8, 8 and measures 297 by 105.
void TestFrmConfig::layoutInTwips_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QRect>("twip");
    QTest::newRow("Frame1") << QStringLiteral("Frame1") << QRect(120, 120, 4455, 1575);
    QTest::newRow("chkElimina(0)") << QStringLiteral("chkElimina(0)") << QRect(120, 360, 3255, 255);
    QTest::newRow("chkElimina(1)") << QStringLiteral("chkElimina(1)") << QRect(120, 720, 3255, 255);
    QTest::newRow("chkElimina(2)")
        << QStringLiteral("chkElimina(2)") << QRect(120, 1080, 2655, 255);
    QTest::newRow("txtGiorni") << QStringLiteral("txtGiorni") << QRect(2760, 1080, 495, 285);
    QTest::newRow("Label1") << QStringLiteral("Label1") << QRect(3360, 1100, 615, 255);
    QTest::newRow("chkStartUp") << QStringLiteral("chkStartUp") << QRect(120, 1800, 1575, 255);
    QTest::newRow("Pulsante(0)") << QStringLiteral("Pulsante(0)") << QRect(2520, 2160, 375, 255);
    QTest::newRow("Pulsante(1)") << QStringLiteral("Pulsante(1)") << QRect(3000, 2160, 735, 255);
    QTest::newRow("Pulsante(2)") << QStringLiteral("Pulsante(2)") << QRect(3840, 2160, 735, 255);
}

void TestFrmConfig::layoutInTwips()
{
    QFETCH(QString, nome);
    QFETCH(QRect, twip);
    auto f = apri();
    QCOMPARE(f->windowTitle(), QStringLiteral("Configura"));
    QCOMPARE(f->size(), QSize(4680 / 15, 2505 / 15));
    // Equal limits mean that the user cannot resize the window, here 312 by 167 pixels.
    QCOMPARE(f->minimumSize(), f->maximumSize());
    QVERIFY(!(f->windowFlags() & Qt::WindowCloseButtonHint));
    // Looks the control up by its object name, which includes the index for the grouped ones, as
    // in "chkElimina(1)". A renamed control is not found and fails on the next line.
    auto* w = f->findChild<QWidget*>(nome);
    QVERIFY(w);
    // geometry() is relative to the control's parent, so the table's positions are too.
    QCOMPARE(w->geometry(), daTwip(twip));
#ifdef Q_OS_WIN
    // The icon in the title bar as Windows draws it, the close button unavailable.
    controllaBarraFissa(*f);
#endif
}

void TestFrmConfig::everyCaptionIsWhole()
{
    auto f = apri();
    // The caption's room is what the style leaves beside the indicator.
    for (QAbstractButton* b : f->findChildren<QAbstractButton*>()) {
        QStyleOptionButton opzione;
        // Copies the widget's rectangle, state and font metrics into the option, from which the
        // style works out the room for the caption.
        opzione.initFrom(b);
        // Radio buttons and check boxes have separate indicators, so the style must be asked about
        // the matching kind.
        const bool radio = qobject_cast<QRadioButton*>(b) != nullptr;
        const QRect spazio = b->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &opzione, b);
        const int serve = QFontMetrics(b->font()).horizontalAdvance(b->text());
        QVERIFY2(serve <= spazio.width(),
            qPrintable(
                QStringLiteral("%1 needs %2 of %3").arg(b->text()).arg(serve).arg(spazio.width())));
    }
    QVERIFY(f->Label1->sizeHint().width() <= f->Label1->width());
    // These captions are measured against the whole width of the button, with the font that the
    // button itself reports.
    for (PulsanteTesto* p : f->Pulsante)
        QVERIFY(
            QFontMetrics(p->carattereAttuale()).horizontalAdvance(p->didascalia()) <= p->width());
}

void TestFrmConfig::accessibility()
{
    auto f = apri();
    // In the order of the button indices, the same order that premi() relies on.
    const QStringList didascalie
        = { QStringLiteral("OK"), QStringLiteral("Annulla"), QStringLiteral("Applica") };
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f->Pulsante[i]);
        QCOMPARE(a->role(), QAccessible::Button);
        QCOMPARE(a->text(QAccessible::Name), didascalie[i]);
        QVERIFY(a->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        QCOMPARE(QAccessible::queryAccessibleInterface(f->chkElimina[i])->text(QAccessible::Name),
            f->chkElimina[i]->text());
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(f->chkStartUp)->text(QAccessible::Name),
        QStringLiteral("Esegui all'avvio"));
    QAccessibleInterface* giorni = QAccessible::queryAccessibleInterface(f->txtGiorni);
    QCOMPARE(giorni->text(QAccessible::Name), QStringLiteral("giorni"));
    QCOMPARE(giorni->text(QAccessible::Description),
        QStringLiteral("Immettere un valore compreso tra 1 e 10"));
    QCOMPARE(f->txtGiorni->toolTip(), QStringLiteral("Immettere un valore compreso tra 1 e 10"));

    // "Applica" pressed by an assistive tool saves as a click does.
    scegli(*f, 1);
    // Presses the button through its accessibility interface alone, without a mouse event.
    QAccessible::queryAccessibleInterface(f->Pulsante[2])
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    // Waits, since the action may take effect only when the event loop runs. Each try reads the
    // row again through a new connection.
    QTRY_COMPARE(letto().elimina.toInt(), 1);
    QVERIFY(f->isVisible());
}

// Supplies main(), which runs the private slots as tests. The generated moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFrmConfig)
#include "tst_frm_config.moc"
