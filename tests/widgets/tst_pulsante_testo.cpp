/*
 * Drives one caption button in a small window by pointer, mouse and keyboard, then reads back its
 * look, its signals, who holds the mouse capture and the pixels of its snapshot. Hovering goes in
 * stages: the first move over the button only takes the capture, the next one inside highlights
 * it, and a move off, a leave or disabling returns it to rest and frees the capture. Each test
 * gets a new window from init(), while cleanup() frees the capture, which would otherwise outlive
 * the test. Drawing is checked either by scanning a snapshot for ink or by comparing it with a
 * second button put directly into the expected state.
 */
#include "common/avvisi_attesi.h"

#include "widgets/pulsante_testo.h"

#include "common/puntatore_di_sistema.h"
#include "platform/caratteri_e_stile.h"
#include "platform/mouse_capture.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace Capture = Platform::MouseCapture;

namespace {

// A snapshot's pixels. A child's grab holds an alpha channel and a window's none, so two
// snapshots are compared by their colours alone.
QImage pixelDi(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// Where the caption's ink lies in a snapshot, and which colours it uses.
struct Inchiostro {
    // Starts as a null rectangle and grows by one pixel square at a time, so it stays invalid when
    // the snapshot holds no ink.
    QRect limiti;
    // One pixel of exactly this colour is enough; the softened edges of the letters do not count.
    bool neroPuro = false;
    bool bluPuro = false;
    bool altraTinta = false; // a pixel neither grey nor a blend of blue and the background
};

// Visits each pixel and takes for ink whatever differs from the background. The comparison is
// exact, so the background passed in must be the very colour the button is filled with: one level
// off and the whole box would count as ink.
Inchiostro inchiostroDi(const QPixmap& pixmap, const QColor& background)
{
    const QImage image = pixelDi(pixmap);
    Inchiostro ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == background)
                continue;
            ink.limiti |= QRect(x, y, 1, 1);
            if (c == QColor(0, 0, 0))
                ink.neroPuro = true;
            if (c == QColor(0, 0, 255))
                ink.bluPuro = true;
            const bool grey = c.red() == c.green() && c.green() == c.blue();
            // Blue text blended into a grey background lowers red and green equally and leaves
            // blue at least as high. Halfway between (240, 240, 240) and (0, 0, 255) lies about
            // (120, 120, 247), which passes; (200, 240, 240) has unequal red and green and sets
            // altraTinta.
            const bool blueBlend = c.red() == c.green() && c.blue() >= c.red();
            if (!grey && !blueBlend)
                ink.altraTinta = true;
        }
    }
    return ink;
}

} // namespace

class TestPulsanteTesto : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsAtRestInTheResetStyle();
    void firstMoveTakesCaptureAndDrawsAtRest();
    void nextMoveInsideHighlights();
    void boundsOfTheButton_data();
    void boundsOfTheButton();
    void moveOffReturnsToRestAndReleases();
    void moveBackAfterLeavingStartsOver();
    void leaveTakenByAnotherWindowReturnsToRest_data();
    void leaveTakenByAnotherWindowReturnsToRest();
    void captionDrawnAtTopLeftInTheCurrentLook();
    void newCaptionIsDrawnInTheCurrentLook();
    void mouseMoveHandledSeesTheNewLook();

    void repaintLetsTheOwnerResetTheStyle();
    void ownRedrawsAreNoRepaints();
    void changesDuringTheRepaintRuleAreDrawnByThatPaint();
    void snapshotIsNoRepaint();

    void click_data();
    void click();
    void clickLeavesTheLookAndReleasesTheCapture();
    void mouseDoesNotTakeTheFocus();

    void disabledButtonKeepsItsCaption();
    void disabledButtonIgnoresTheMouse();
    void disablingReleasesTheCapture();
    void disablingUnderThePointerReturnsToRest();

    void tabReachesTheButton();
    void keys_data();
    void keys();
    void focusIsShown();

private:
    // Takes window coordinates and aims the move at the window, not at the button. When the button
    // still reacts to a point outside itself, that is the capture at work.
    void muoviInFinestra(QPoint position) { QTest::mouseMove(m_window.get(), position); }
    // Takes button coordinates, which may lie outside the button. With the button at (40, 10), (5,
    // 5) becomes (45, 15) in the window and (-1, 8) becomes (39, 18), just left of it.
    void muoviSulPulsante(QPoint position)
    {
        muoviInFinestra(m_button->mapTo(m_window.get(), position));
    }
    // Needs two different points: the first move takes the capture and leaves the look at rest,
    // the second highlights. Tests that count signals from the highlighted state on create their
    // spy after this call.
    void evidenziaConDueMosse()
    {
        muoviSulPulsante(QPoint(5, 5));
        muoviSulPulsante(QPoint(6, 6));
        QVERIFY(m_button->evidenziato());
    }
    QColor background() const { return m_button->palette().color(m_button->backgroundRole()); }

    // Owns the line edit and the button as their parent, so the two raw pointers below are valid
    // only from init() to the reset in cleanup().
    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_edit = nullptr;
    PulsanteTesto* m_button = nullptr;
    // A bare spot of the window, clear of both the button and the line edit; set in init().
    QPoint m_outside;
};

// Runs once, ahead of the first init(), so the font substitutes are in place before a button is
// built or measured.
void TestPulsanteTesto::initTestCase()
{
    Platform::installaSostitutiDeiFont();
}

void TestPulsanteTesto::init()
{

    soloAvvisiAttesi();
    m_window = std::make_unique<QWidget>();
    m_window->resize(240, 90);
    m_edit = new QLineEdit(m_window.get());
    m_edit->setGeometry(8, 50, 100, 20);
    // 735 x 255 twips, the size of a mode button.
    m_button = new PulsanteTesto(QStringLiteral("Modifica"), m_window.get());
    // At 15 twips to the pixel, 735 / 15 = 49 and 255 / 15 = 17. Qt's last pixel inside is
    // therefore (48, 16), while the tests below treat (49, 17) as still over the button.
    m_button->setGeometry(40, 10, 49, 17);
    m_outside = QPoint(180, 60);
    m_window->show();
    // Keeps the focus off the button at the start; the focus and Tab tests rely on the line edit
    // having it.
    m_edit->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The pointer starts off the button, wherever the previous test left it: a move to where
    // the pointer already is never reaches a widget, so of two different moves one is real.
    muoviInFinestra(m_outside + QPoint(10, 0));
    // Ends one pixel above m_outside, so that a test's own move to m_outside is still a change of
    // position.
    muoviInFinestra(m_outside - QPoint(0, 1));
    QCOMPARE(Capture::holder(), nullptr);
}

// Qt Test runs this after a failed test too. The capture is released first, while the button that
// may hold it still exists; the pointers are cleared because the window takes its children with
// it.
void TestPulsanteTesto::cleanup()
{
    Capture::release();
    m_window.reset();
    m_button = nullptr;
    m_edit = nullptr;
}

// Nothing has passed over the button yet, so these values, regular 8 point type in black, are what
// "at rest" means in the tests that follow.
void TestPulsanteTesto::startsAtRestInTheResetStyle()
{
    QCOMPARE(m_button->didascalia(), QStringLiteral("Modifica"));
    QVERIFY(!m_button->evidenziato());
    QCOMPARE(m_button->carattereAttuale().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(m_button->carattereAttuale().pointSizeF(), 8.0);
    QVERIFY(!m_button->carattereAttuale().bold());
    QCOMPARE(m_button->coloreAttuale(), QColor(0, 0, 0));
}

void TestPulsanteTesto::firstMoveTakesCaptureAndDrawsAtRest()
{
    SALTA_SENZA_PUNTATORE();
    QSignalSpy moves(m_button, &PulsanteTesto::movimentoGestito);
    muoviSulPulsante(QPoint(5, 5));
    // The signal shows that the move was handled although the look did not change; only the
    // capture did.
    QCOMPARE(moves.size(), 1);
    QCOMPARE(Capture::holder(), m_button);
    QVERIFY(!m_button->evidenziato());
    QVERIFY(!m_button->carattereAttuale().bold());
    QCOMPARE(m_button->coloreAttuale(), QColor(0, 0, 0));
}

void TestPulsanteTesto::nextMoveInsideHighlights()
{
    SALTA_SENZA_PUNTATORE();
    muoviSulPulsante(QPoint(5, 5));
    muoviSulPulsante(QPoint(20, 8));
    QVERIFY(m_button->evidenziato());
    QVERIFY(m_button->carattereAttuale().bold());
    QCOMPARE(m_button->coloreAttuale(), QColor(0, 0, 255));
    // Only weight and colour change.
    QCOMPARE(m_button->carattereAttuale().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(m_button->carattereAttuale().pointSizeF(), 8.0);
    QCOMPARE(Capture::holder(), m_button);
    // A third move inside must keep the highlight, not toggle it or start the sequence again.
    muoviSulPulsante(QPoint(30, 9));
    QVERIFY(m_button->evidenziato());
}

void TestPulsanteTesto::boundsOfTheButton_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<bool>("over");
    // Both edges count as over the button: the far ones lie one pixel past Qt's own rectangle.
    QTest::newRow("top-left corner") << QPoint(0, 0) << true;
    QTest::newRow("bottom-right corner") << QPoint(49, 17) << true;
    QTest::newRow("right edge, middle") << QPoint(49, 8) << true;
    QTest::newRow("left of the button") << QPoint(-1, 8) << false;
    QTest::newRow("above the button") << QPoint(20, -1) << false;
    QTest::newRow("right of the button") << QPoint(50, 8) << false;
    QTest::newRow("below the button") << QPoint(20, 18) << false;
}

// The first move takes the capture, so that the second reaches the button even from outside. The
// accepted range is 0 to 49 across and 0 to 17 down, both ends included: (49, 8) highlights and
// keeps the capture, (50, 8) leaves the button at rest and frees it.
void TestPulsanteTesto::boundsOfTheButton()
{
    SALTA_SENZA_PUNTATORE();
    QFETCH(QPoint, position);
    QFETCH(bool, over);
    muoviSulPulsante(QPoint(5, 5));
    muoviSulPulsante(position);
    QCOMPARE(m_button->evidenziato(), over);
    QCOMPARE(Capture::holder() == m_button, over);
}

void TestPulsanteTesto::moveOffReturnsToRestAndReleases()
{
    SALTA_SENZA_PUNTATORE();
    evidenziaConDueMosse();
    QSignalSpy moves(m_button, &PulsanteTesto::movimentoGestito);
    // One fast move far off the button: the capture brings it here all the same.
    muoviInFinestra(m_outside);
    QVERIFY(!m_button->evidenziato());
    QCOMPARE(m_button->coloreAttuale(), QColor(0, 0, 0));
    QCOMPARE(Capture::holder(), nullptr);
    // Qt is asked as well as the capture module: a grab left behind in Qt would keep drawing the
    // mouse events to this button.
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
    QVERIFY(moves.size() >= 1);
    // Further moves elsewhere no longer reach the button.
    moves.clear();
    muoviInFinestra(m_outside + QPoint(5, 5));
    QCOMPARE(moves.size(), 0);
}

// Leaving forgets the earlier sequence. Coming back at (10, 5) only takes the capture again, and
// it needs the further move to (11, 5) to highlight.
void TestPulsanteTesto::moveBackAfterLeavingStartsOver()
{
    SALTA_SENZA_PUNTATORE();
    evidenziaConDueMosse();
    muoviInFinestra(m_outside);
    muoviSulPulsante(QPoint(10, 5));
    QVERIFY(!m_button->evidenziato());
    QCOMPARE(Capture::holder(), m_button);
    muoviSulPulsante(QPoint(11, 5));
    QVERIFY(m_button->evidenziato());
}

void TestPulsanteTesto::leaveTakenByAnotherWindowReturnsToRest_data()
{
    QTest::addColumn<bool>("popup");
    QTest::newRow("popup over the button") << true;
    QTest::newRow("modal window") << false;
}

void TestPulsanteTesto::leaveTakenByAnotherWindowReturnsToRest()
{
    SALTA_SENZA_PUNTATORE();
    QFETCH(bool, popup);
    evidenziaConDueMosse();
    QWidget other(nullptr, popup ? Qt::Popup : Qt::Window);
    if (popup) {
        // Covers the button with room to spare: in button coordinates the popup spans -5 to 74
        // across and -5 to 34 down, so the pointer, last at (6, 6), ends up under it.
        other.setGeometry(QRect(m_button->mapToGlobal(QPoint(-5, -5)), QSize(80, 40)));
    } else {
        // This window need not lie over the button; being modal to the application, it cuts the
        // button's window off from input.
        other.setWindowModality(Qt::ApplicationModal);
        other.resize(60, 40);
    }
    QSignalSpy moves(m_button, &PulsanteTesto::movimentoGestito);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // The button never sees a move off it: the leave stands in for it.
    QVERIFY(!m_button->evidenziato());
    QCOMPARE(Capture::holder(), nullptr);
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
    // The leave is reported through the same signal as a move, and just once, so an owner
    // listening to movimentoGestito learns of the return to rest.
    QCOMPARE(moves.size(), 1);
}

void TestPulsanteTesto::captionDrawnAtTopLeftInTheCurrentLook()
{
    SALTA_SENZA_PUNTATORE();
    // Measured before any move over the button, to give the width that the bold caption is
    // compared with at the end.
    const Inchiostro atRest = inchiostroDi(m_button->istantanea(), background());
    QVERIFY(atRest.limiti.isValid());
    QVERIFY2(atRest.limiti.left() <= 1, "caption starts at the left edge");
    const QFontMetrics metrics(m_button->carattereAttuale());
    // The text cell begins at the top edge: the ink starts within the cell's ascent.
    QVERIFY(atRest.limiti.top() < metrics.ascent());
    QVERIFY(atRest.neroPuro);
    QVERIFY(!atRest.bluPuro);
    QVERIFY(!atRest.altraTinta);

    evidenziaConDueMosse();
    QApplication::processEvents();
    const Inchiostro highlighted = inchiostroDi(m_button->istantanea(), background());
    QVERIFY(highlighted.bluPuro);
    QVERIFY(!highlighted.neroPuro);
    QVERIFY(!highlighted.altraTinta);
    QVERIFY(highlighted.limiti.left() <= 1);
    QVERIFY2(highlighted.limiti.width() > atRest.limiti.width(), "bold is wider");
}

void TestPulsanteTesto::newCaptionIsDrawnInTheCurrentLook()
{
    SALTA_SENZA_PUNTATORE();
    const QImage before = pixelDi(m_button->istantanea());
    evidenziaConDueMosse();
    m_button->impostaDidascalia(QStringLiteral("Salva"));
    QCOMPARE(m_button->didascalia(), QStringLiteral("Salva"));
    QVERIFY(m_button->evidenziato());
    const Inchiostro ink = inchiostroDi(m_button->istantanea(), background());
    QVERIFY(ink.bluPuro);

    // A button that never meets the pointer, put into the highlighted look by a direct call. It
    // needs the same size, since images of different sizes never compare equal.
    PulsanteTesto reference(QStringLiteral("Salva"));
    reference.resize(m_button->size());
    reference.evidenzia();
    QCOMPARE(pixelDi(m_button->istantanea()), pixelDi(reference.istantanea()));
    // Guards the comparison above: it would also hold if snapshots ignored the caption and the
    // look.
    QVERIFY(before != pixelDi(m_button->istantanea()));
}

// The slot reads the state while the signal is being emitted, so the list proves that the look
// changes first and the signal follows. The three moves give capture only (false), highlight
// (true) and move off (false); an extra signal would also fail the comparison.
void TestPulsanteTesto::mouseMoveHandledSeesTheNewLook()
{
    SALTA_SENZA_PUNTATORE();
    QList<bool> seen;
    connect(m_button, &PulsanteTesto::movimentoGestito, this,
        [&] { seen.append(m_button->evidenziato()); });
    muoviSulPulsante(QPoint(5, 5));
    muoviSulPulsante(QPoint(6, 5));
    muoviInFinestra(m_outside);
    QCOMPARE(seen, (QList<bool> { false, true, false }));
}

void TestPulsanteTesto::repaintLetsTheOwnerResetTheStyle()
{
    SALTA_SENZA_PUNTATORE();
    // The mode and navigation buttons' rule: a repaint resets the style.
    connect(
        m_button, &PulsanteTesto::ridipinturaRichiesta, m_button, &PulsanteTesto::ripristinaStile);
    QSignalSpy requested(m_button, &PulsanteTesto::ridipinturaRichiesta);
    QSignalSpy repainted(m_button, &PulsanteTesto::ridipinto);
    evidenziaConDueMosse();
    QApplication::processEvents();
    // Drawing the highlight is the button's own redraw and must not ask the owner, or the rule
    // connected above would undo the highlight at once.
    QCOMPARE(requested.size(), 0);

    // repaint() paints before it returns, so the counts can be read without running the event
    // loop.
    m_button->repaint();
    QCOMPARE(requested.size(), 1);
    QCOMPARE(repainted.size(), 1);
    QVERIFY(!m_button->evidenziato());
    QVERIFY(!inchiostroDi(m_button->istantanea(), background()).bluPuro);

    // At rest until the pointer moves again; the capture is still held, so one move will do.
    QCOMPARE(Capture::holder(), m_button);
    muoviSulPulsante(QPoint(7, 7));
    QVERIFY(m_button->evidenziato());
}

void TestPulsanteTesto::ownRedrawsAreNoRepaints()
{
    SALTA_SENZA_PUNTATORE();
    // Lets the paints left over from showing the window happen before the spy starts counting.
    QApplication::processEvents();
    QSignalSpy requested(m_button, &PulsanteTesto::ridipinturaRichiesta);
    // From here on come the button's own reasons to redraw: highlight, caption, an explicit
    // redraw, enabling, focus and the move off. Together they must not raise one request.
    evidenziaConDueMosse();
    m_button->impostaDidascalia(QStringLiteral("Annulla"));
    m_button->ridisegna();
    m_button->setEnabled(false);
    m_button->setEnabled(true);
    m_button->setFocus();
    m_edit->setFocus();
    muoviInFinestra(m_outside);
    QApplication::processEvents();
    QCOMPARE(requested.size(), 0);

    // A window exposed anew repaints its buttons.
    m_window->hide();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The paint after the window is shown again may arrive later than the exposure, so this waits
    // for the count to reach one.
    QTRY_COMPARE(requested.size(), 1);
}

// The owner's slot changes both style and caption in the middle of a paint. Those changes must go
// into the paint under way; if they scheduled another, each paint would request the next and the
// button would never settle.
void TestPulsanteTesto::changesDuringTheRepaintRuleAreDrawnByThatPaint()
{
    int paints = 0;
    connect(m_button, &PulsanteTesto::ridipinturaRichiesta, this, [&] {
        m_button->ripristinaStile();
        m_button->impostaDidascalia(QStringLiteral("Nuovo"));
    });
    connect(m_button, &PulsanteTesto::ridipinto, this, [&] { ++paints; });
    QApplication::processEvents();
    // Drops the paints from the first showing, so that only the one asked for below is counted.
    paints = 0;
    m_button->update();
    QApplication::processEvents();
    // The second pass would run a paint scheduled by the slot during the first; the count of 1
    // shows there was none.
    QApplication::processEvents();
    QCOMPARE(paints, 1);
    QCOMPARE(m_button->didascalia(), QStringLiteral("Nuovo"));

    PulsanteTesto reference(QStringLiteral("Nuovo"));
    reference.resize(m_button->size());
    QCOMPARE(pixelDi(m_button->istantanea()), pixelDi(reference.istantanea()));
}

// The other tests take snapshots freely because of this: a snapshot that counted as a repaint
// would set off the owner's rule and alter the look it is meant to record.
void TestPulsanteTesto::snapshotIsNoRepaint()
{
    QSignalSpy requested(m_button, &PulsanteTesto::ridipinturaRichiesta);
    m_button->istantanea();
    QCOMPARE(requested.size(), 0);
}

void TestPulsanteTesto::click_data()
{
    QTest::addColumn<QPoint>("pressAt");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("clicks");
    QTest::newRow("left, over it") << QPoint(5, 5) << QPoint(6, 5) << Qt::LeftButton << 1;
    QTest::newRow("left, on the far edge") << QPoint(5, 5) << QPoint(49, 17) << Qt::LeftButton << 1;
    QTest::newRow("left, released off it")
        << QPoint(5, 5) << QPoint(120, 40) << Qt::LeftButton << 0;
    QTest::newRow("right button") << QPoint(5, 5) << QPoint(5, 5) << Qt::RightButton << 0;
}

// Both positions are in button coordinates and the release decides: (49, 17) is on the far edge
// and still clicks, (120, 40) is off the 49 x 17 button and does not. Press and release are
// addressed to the button itself, so the click does not hang on where the pointer is.
void TestPulsanteTesto::click()
{
    QFETCH(QPoint, pressAt);
    QFETCH(QPoint, releaseAt);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, clicks);
    QSignalSpy clicked(m_button, &PulsanteTesto::cliccato);
    muoviSulPulsante(pressAt);
    // Qt keeps sending to the button until the release, wherever the pointer goes.
    QTest::mousePress(m_button, button, {}, pressAt);
    QTest::mouseRelease(m_button, button, {}, releaseAt);
    QCOMPARE(clicked.size(), clicks);
}

void TestPulsanteTesto::clickLeavesTheLookAndReleasesTheCapture()
{
    SALTA_SENZA_PUNTATORE();
    evidenziaConDueMosse();
    // Starts as true so that the test fails if the handler never runs.
    bool heldDuringClick = true;
    connect(m_button, &PulsanteTesto::cliccato, this,
        [&] { heldDuringClick = QWidget::mouseGrabber() != nullptr; });
    QTest::mouseClick(m_button, Qt::LeftButton, {}, QPoint(6, 6));
    // A box opened by the click handler must get the pointer.
    QVERIFY(!heldDuringClick);
    // The highlight outlives the click although the capture is gone. The next move over the button
    // takes the capture back, and with it the far jump below is noticed again.
    QVERIFY(m_button->evidenziato());
    muoviSulPulsante(QPoint(7, 6));
    QCOMPARE(Capture::holder(), m_button);
    muoviInFinestra(m_outside);
    QVERIFY(!m_button->evidenziato());
}

// A click leaves the focus in the field being edited; the keyboard can still bring it to the
// button, as tabReachesTheButton() checks.
void TestPulsanteTesto::mouseDoesNotTakeTheFocus()
{
    QVERIFY(m_edit->hasFocus());
    QTest::mouseClick(m_button, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(m_edit->hasFocus());
}

void TestPulsanteTesto::disabledButtonKeepsItsCaption()
{
    const QImage enabled = pixelDi(m_button->istantanea());
    m_button->setEnabled(false);
    QApplication::processEvents();
    // Not greyed: the very same pixels.
    QCOMPARE(pixelDi(m_button->istantanea()), enabled);
    m_button->impostaDidascalia(QStringLiteral("Elimina"));
    // The reference is enabled, so equal pixels mean that a caption set while disabled is drawn
    // just as on an enabled button.
    PulsanteTesto reference(QStringLiteral("Elimina"));
    reference.resize(m_button->size());
    QCOMPARE(pixelDi(m_button->istantanea()), pixelDi(reference.istantanea()));
}

// The same two moves would highlight an enabled button; here they must not even take the capture.
void TestPulsanteTesto::disabledButtonIgnoresTheMouse()
{
    m_button->setEnabled(false);
    QSignalSpy moves(m_button, &PulsanteTesto::movimentoGestito);
    QSignalSpy clicked(m_button, &PulsanteTesto::cliccato);
    muoviSulPulsante(QPoint(5, 5));
    muoviSulPulsante(QPoint(6, 5));
    QTest::mouseClick(m_button, Qt::LeftButton, {}, QPoint(6, 5));
    QCOMPARE(moves.size(), 0);
    QCOMPARE(clicked.size(), 0);
    QCOMPARE(Capture::holder(), nullptr);
    QVERIFY(!m_button->evidenziato());
}

// A single move is enough, since the capture is held before the highlight appears. It has to be
// given up at once: a disabled button ignores the moves that would otherwise release it.
void TestPulsanteTesto::disablingReleasesTheCapture()
{
    SALTA_SENZA_PUNTATORE();
    muoviSulPulsante(QPoint(5, 5));
    QCOMPARE(Capture::holder(), m_button);
    m_button->setEnabled(false);
    QCOMPARE(Capture::holder(), nullptr);
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
}

void TestPulsanteTesto::disablingUnderThePointerReturnsToRest()
{
    SALTA_SENZA_PUNTATORE();
    const QImage atRest = pixelDi(m_button->istantanea());
    evidenziaConDueMosse();
    // Created after the highlight, so it counts only the signal caused by disabling.
    QSignalSpy moves(m_button, &PulsanteTesto::movimentoGestito);
    m_button->setEnabled(false);
    QApplication::processEvents();
    QVERIFY(!m_button->evidenziato());
    QCOMPARE(m_button->coloreAttuale(), QColor(0, 0, 0));
    QCOMPARE(pixelDi(m_button->istantanea()), atRest);
    // The owner redraws what belongs beside a look the pointer set (the mode buttons' "Elimina").
    QCOMPARE(moves.size(), 1);

    // Enabled again, still at rest: the pointer has to move over it first.
    m_button->setEnabled(true);
    QVERIFY(!m_button->evidenziato());
    QCOMPARE(pixelDi(m_button->istantanea()), atRest);
}

// The button was made right after the line edit, which places it next in the tab order.
void TestPulsanteTesto::tabReachesTheButton()
{
    QVERIFY(m_edit->hasFocus());
    QTest::keyClick(m_edit, Qt::Key_Tab);
    QVERIFY(m_button->hasFocus());
}

void TestPulsanteTesto::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("clicks");
    QTest::newRow("Space") << int(Qt::Key_Space) << 1;
    QTest::newRow("Return") << int(Qt::Key_Return) << 1;
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << 1;
    QTest::newRow("a letter") << int(Qt::Key_A) << 0;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0;
}

// The key travels through the data table as an int and is cast back here. keyClick() sends a press
// and a release, and the pair must count as one click, not two.
void TestPulsanteTesto::keys()
{
    QFETCH(int, key);
    QFETCH(int, clicks);
    m_button->setFocus();
    QVERIFY(m_button->hasFocus());
    QSignalSpy clicked(m_button, &PulsanteTesto::cliccato);
    QTest::keyClick(m_button, Qt::Key(key));
    QCOMPARE(clicked.size(), clicks);
    // Keys leave the look alone.
    QVERIFY(!m_button->evidenziato());
}

void TestPulsanteTesto::focusIsShown()
{
    const QImage unfocused = pixelDi(m_button->istantanea());
    // As everywhere on the desktop, the indicator shows once the keyboard moves the focus.
    QTest::keyClick(m_edit, Qt::Key_Tab);
    QVERIFY(m_button->hasFocus());
    QVERIFY(pixelDi(m_button->istantanea()) != unfocused);
    // Moving the focus away must remove the indicator completely, leaving the same pixels as
    // before Tab.
    m_edit->setFocus();
    QCOMPARE(pixelDi(m_button->istantanea()), unfocused);
}

// The Q_OBJECT class is declared in this .cpp, so its moc code is included below, where the class
// is already known.
QTEST_MAIN(TestPulsanteTesto)
#include "tst_pulsante_testo.moc"
