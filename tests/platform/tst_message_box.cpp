/*
 * Tests the program's message boxes in their two modes. With an answer queued, the call returns it
 * and opens nothing; with the queue empty, a real QMessageBox opens and a ModalCloser answers it
 * and keeps what it saw. In both modes the request is added to the record read through shown().
 * Queue and record are static and shared by the tests, so both are emptied before and after each
 * one. A closer has to exist before the call that opens a box, because that call returns only once
 * the box is answered.
 */
#include "platform/message_box.h"

#include "common/avvisi_attesi.h"
#include "common/modal_closer.h"

#include <QTest>
#include <QTranslator>

using Platform::MessageBox;
using Icon = Platform::MessageBox::Icon;

// Lets the type be used in a QTest data column. The macro specialises a Qt template, so it stands
// at global scope, ahead of the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(Platform::MessageBox::Icon)

namespace {

// Each kind of box the program asks for, by the function that asks it.
enum class Kind { Critical, Exclamation, Question };

QMessageBox::StandardButton ask(Kind kind, const QString& title, const QString& text)
{
    switch (kind) {
    case Kind::Critical:
        return MessageBox::critical(nullptr, title, text);
    case Kind::Exclamation:
        return MessageBox::exclamation(nullptr, title, text);
    case Kind::Question:
        return MessageBox::question(nullptr, title, text);
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind is added without its case.
    return QMessageBox::NoButton;
}

} // namespace

// Placed after the unnamed namespace closes, since the specialisation cannot be made inside it;
// the type's name is still visible here.
Q_DECLARE_METATYPE(Kind)

class TestMessageBox : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void queuedAnswerIsReturnedWithoutABox_data();
    void queuedAnswerIsReturnedWithoutABox();
    void queuedAnswersAreUsedInOrder();

    void realBoxShowsWhatWasAsked_data();
    void realBoxShowsWhatWasAsked();
    void linesJoinedByCrLfShowAsLines();
    void explicitButtonsAndDefault();
    void escapeOnAQuestionAnswersNo();
    void italianButtonTexts_data();
    void italianButtonTexts();
};

void TestMessageBox::init()
{
    soloAvvisiAttesi();
    // An answer left in the queue would be taken by the next test's first box, which would then
    // never open.
    MessageBox::clearAnswers();
    MessageBox::clearShown();
}

void TestMessageBox::cleanup()
{
    MessageBox::clearAnswers();
    MessageBox::clearShown();
    // A box still open after a test shows up here as a visible window, and the failed comparison
    // names it.
    QCOMPARE(visibleTopLevels(), QStringList());
}

void TestMessageBox::queuedAnswerIsReturnedWithoutABox_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<QMessageBox::StandardButton>("defaultButton");
    const QMessageBox::StandardButtons yesNo = QMessageBox::Yes | QMessageBox::No;
    QTest::newRow("question answered Yes")
        << Kind::Question << QMessageBox::Yes << Icon::Question << yesNo << QMessageBox::Yes;
    // The answer differs from the default button, Yes, so code that returned the default instead
    // of the queued answer would fail this row.
    QTest::newRow("question answered No")
        << Kind::Question << QMessageBox::No << Icon::Question << yesNo << QMessageBox::Yes;
    QTest::newRow("error") << Kind::Exclamation << QMessageBox::Ok << Icon::Exclamation
                           << QMessageBox::StandardButtons(QMessageBox::Ok)
                           << QMessageBox::NoButton;
    QTest::newRow("wrong argument")
        << Kind::Critical << QMessageBox::Ok << Icon::Critical
        << QMessageBox::StandardButtons(QMessageBox::Ok) << QMessageBox::NoButton;
}

void TestMessageBox::queuedAnswerIsReturnedWithoutABox()
{
    QFETCH(Kind, kind);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(Icon, icon);
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QMessageBox::StandardButton, defaultButton);

    // Should a box open after all, this closes it with a different answer so the test fails
    // rather than hangs.
    ModalCloser closer(QMessageBox::Cancel);
    MessageBox::setNextAnswer(answer);
    const auto title = QStringLiteral("Conferma eliminazione");
    const auto text = QStringLiteral("Il record corrente verrà eliminato. Continuare?");
    QCOMPARE(ask(kind, title, text), answer);
    // The closer has met no box, so the answer can only have come from the queue.
    QVERIFY(!closer.done());
    // The one queued answer has been used up and cannot leak into a later call.
    QCOMPARE(MessageBox::queuedAnswers(), 0);

    const QList<MessageBox::Shown> shown = MessageBox::shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, icon);
    QCOMPARE(shown[0].title, title);
    QCOMPARE(shown[0].text, text);
    QCOMPARE(shown[0].buttons, buttons);
    QCOMPARE(shown[0].defaultButton, defaultButton);
    QCOMPARE(shown[0].answer, answer);
}

void TestMessageBox::queuedAnswersAreUsedInOrder()
{
    // Two different answers, so that a queue served from the wrong end would give Yes first and
    // fail.
    MessageBox::setNextAnswer(QMessageBox::No);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    QCOMPARE(MessageBox::queuedAnswers(), 2);
    QCOMPARE(MessageBox::question(nullptr, "A", "first"), QMessageBox::No);
    QCOMPARE(MessageBox::question(nullptr, "B", "second"), QMessageBox::Yes);
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(MessageBox::shown()[0].text, QStringLiteral("first"));
    QCOMPARE(MessageBox::shown()[1].text, QStringLiteral("second"));

    // Once the queue is empty the next box is shown again.
    ModalCloser closer;
    MessageBox::exclamation(nullptr, "Errore", "third");
    QVERIFY(closer.done());
    // The box that really opened is recorded too, after the two answered from the queue.
    QCOMPARE(MessageBox::shown().size(), 3);
}

void TestMessageBox::realBoxShowsWhatWasAsked_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QMessageBox::Icon>("qtIcon");
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::newRow("critical") << Kind::Critical << QMessageBox::Critical
                              << QMessageBox::StandardButtons(QMessageBox::Ok);
    // Qt's icon set has no exclamation; the matching value is Warning.
    QTest::newRow("exclamation") << Kind::Exclamation << QMessageBox::Warning
                                 << QMessageBox::StandardButtons(QMessageBox::Ok);
    QTest::newRow("question") << Kind::Question << QMessageBox::Question
                              << (QMessageBox::Yes | QMessageBox::No);
}

void TestMessageBox::realBoxShowsWhatWasAsked()
{
    QFETCH(Kind, kind);
    QFETCH(QMessageBox::Icon, qtIcon);
    QFETCH(QMessageBox::StandardButtons, buttons);

    const auto title = QStringLiteral("Errore");
    const auto text = QStringLiteral("E' necessario i giorni d'anticipo di notifica");
    ModalCloser closer;
    const QMessageBox::StandardButton answer = ask(kind, title, text);
    QVERIFY(closer.done());
    QCOMPARE(closer.seen().className, QStringLiteral("QMessageBox"));
    QCOMPARE(closer.seen().title, title);
    QCOMPARE(closer.seen().text, text);
    QCOMPARE(closer.seen().icon, qtIcon);
    QCOMPARE(closer.seen().standardButtons, buttons);
    // The closer was given no button, so the answer is whichever way out the box offers. It must
    // still be one of the box's own buttons; NoButton fails here, as testFlag of zero is false on
    // a set that is not empty.
    QVERIFY(buttons.testFlag(answer));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown()[0].answer, answer);
}

void TestMessageBox::linesJoinedByCrLfShowAsLines()
{
    // Three CR LF pairs make four lines. The box must show them with three bare LF, so a carriage
    // return left in the text would fail the comparison below.
    const QString text = QStringLiteral("E' necessario immettere una data in uno dei seguenti "
                                        "formati:\r\ngg\r\ngg/mm\r\ngg/mm/aaaa");
    ModalCloser closer;
    MessageBox::exclamation(nullptr, "Errore", text);
    QCOMPARE(closer.seen().text,
        QStringLiteral("E' necessario immettere una data in uno dei seguenti "
                       "formati:\ngg\ngg/mm\ngg/mm/aaaa"));
    // The record keeps the text as the program asked for it.
    QCOMPARE(MessageBox::shown()[0].text, text);
}

void TestMessageBox::explicitButtonsAndDefault()
{
    // The closer presses Retry while the default is Cancel, so the returned answer shows the
    // button pressed and not the default.
    ModalCloser closer(QMessageBox::Retry);
    const auto answer = MessageBox::show(Icon::Exclamation, nullptr, "T", "x",
        QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel);
    QCOMPARE(answer, QMessageBox::Retry);
    // The label is Qt's untranslated English text, since no translator is installed during this
    // test.
    QCOMPARE(closer.seen().defaultButtonText, QStringLiteral("Cancel"));
}

void TestMessageBox::escapeOnAQuestionAnswersNo()
{
    // Without a button to press, the closer takes the box's way out, as Escape does.
    ModalCloser closer;
    // The default is Yes, yet leaving the box without choosing must answer No, so that dismissing
    // a request to delete does not confirm it.
    QCOMPARE(MessageBox::question(nullptr, "Conferma eliminazione", "?"), QMessageBox::No);
    QCOMPARE(closer.seen().defaultButtonText, QStringLiteral("Yes"));
}

void TestMessageBox::italianButtonTexts_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("defaultText");
    QTest::newRow("question") << Kind::Question << QStringList { "Sì", "No" } << "Sì";
    QTest::newRow("error") << Kind::Exclamation << QStringList { "OK" } << "";
}

void TestMessageBox::italianButtonTexts()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, texts);
    QFETCH(QString, defaultText);

    QTranslator italian;
    // The name is put together from the parts and the locale, as in qtbase_it.qm, and looked for
    // in the given folder.
    QVERIFY(italian.load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
        Platform::cartellaTraduzioniQt()));
    // Installed before the box is made, because the standard buttons take their texts when they
    // are created.
    QVERIFY(QCoreApplication::installTranslator(&italian));

    // The button is chosen by its standard value, not by its label, so the press works in any
    // language.
    ModalCloser closer(kind == Kind::Question ? QMessageBox::Yes : QMessageBox::Ok);
    ask(kind, "Conferma eliminazione", "Il record corrente verrà eliminato. Continuare?");
    // The closer has already gathered the texts, so the translator can go now. The comparisons
    // below return from the function at the first mismatch and would skip a removal placed after
    // them.
    QCoreApplication::removeTranslator(&italian);

    QStringList seen = closer.seen().buttonTexts;
    // The order of the buttons depends on the platform's layout, so both lists are sorted and only
    // the texts count.
    seen.sort();
    texts.sort();
    QCOMPARE(seen, texts);
    // The default button is checked only for rows that name one.
    if (!defaultText.isEmpty())
        QCOMPARE(closer.seen().defaultButtonText, defaultText);
}

QTEST_MAIN(TestMessageBox)
#include "tst_message_box.moc"
