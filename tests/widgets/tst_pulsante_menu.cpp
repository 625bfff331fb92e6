// The side menu's button on its own: the capture sequence, the slide open to the left in 10-twip
// steps with the right edge fixed, the full caption in bold blue, the slide shut with a black
// letter, a click that leaves it at rest before anything else runs, the keyboard and the
// accessibility Press action. Three buttons as the main window lays them out.

#include "common/avvisi_attesi.h"

#include "widgets/pulsante_menu.h"

#include "common/puntatore_di_sistema.h"
#include "platform/caratteri_e_stile.h"
#include "platform/mouse_capture.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace Capture = Platform::MouseCapture;

namespace {

struct Disegno {
    QString lettera;
    QString didascalia;
    int cima;
    int aperta;
};

const Disegno disegni[] = {
    { QStringLiteral("C"), QStringLiteral("Configura"), 240, 900 },
    { QStringLiteral("I"), QStringLiteral("Info"), 600, 500 },
    { QStringLiteral("E"), QStringLiteral("Esci"), 960, 500 },
};

// Counts the paints a widget receives.
class ContaDipinti : public QObject {
public:
    int dipinti = 0;
    QList<int> larghezze; // the width at each paint
    bool eventFilter(QObject* oggetto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Paint) {
            ++dipinti;
            larghezze.append(static_cast<QWidget*>(oggetto)->width());
        }
        return false;
    }
};

// The caption's ink in a snapshot: whether any pixel is (nearly) pure blue.
bool haInchiostroBlu(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 80 && c.green() < 80)
                return true;
        }
    return false;
}

// The name changes the program tells assistive technology, per object, while one is counting.
QHash<QObject*, int> g_cambiNome;
QAccessible::UpdateHandler g_gestorePrecedente = nullptr;

void contaCambiNome(QAccessibleEvent* evento)
{
    if (evento->type() == QAccessible::NameChanged)
        ++g_cambiNome[evento->object()];
}

} // namespace

class TestPulsanteMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void restsAsDesigned_data();
    void restsAsDesigned();
    void firstMoveOnlyTakesTheCapture_data();
    void firstMoveOnlyTakesTheCapture();
    void opensToTheLeftWithTheFullCaption_data();
    void opensToTheLeftWithTheFullCaption();
    void everyStepIsPaintedAsItHappens();
    void movingOffClosesBackToRest_data();
    void movingOffClosesBackToRest();
    void leaveClosesIt();
    void repaintKeepsWhatItShows();
    void openButtonLiesOverItsNeighbours();
    void clickLeavesItAtRestBeforeTheHandler_data();
    void clickLeavesItAtRestBeforeTheHandler();
    void keysClickIt();
    void accessibleNameIsTheFullCaption();
    void accessiblePressClicksIt();
    void slideTellsNoNameChange_data();
    void slideTellsNoNameChange();

private:
    void muoviInFinestra(QPoint position) { QTest::mouseMove(m_window.get(), position); }
    void muoviSopra(PulsanteMenu* b, QPoint position)
    {
        muoviInFinestra(b->mapTo(m_window.get(), position));
    }
    void open(PulsanteMenu* b)
    {
        muoviSopra(b, QPoint(5, 5));
        muoviSopra(b, QPoint(6, 6));
        QVERIFY(b->evidenziato());
    }
    static void verificaARiposo(PulsanteMenu* b, const Disegno& d);

    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_edit = nullptr;
    QList<PulsanteMenu*> m_menu;
    const QPoint m_outside { 100, 120 };
};

void TestPulsanteMenu::initTestCase()
{
    Platform::installaSostitutiDeiFont();
    // Nothing here looks at the screen: no pause between the steps.
    PulsanteMenu::impostaPausaPasso(0);
}

void TestPulsanteMenu::init()
{

    soloAvvisiAttesi();
    // The main window's client area, 4875 x 2325 twips.
    m_window = std::make_unique<QWidget>();
    m_window->setFixedSize(325, 155);
    m_edit = new QLineEdit(m_window.get());
    m_edit->setGeometry(16, 16, 81, 19);
    m_menu.clear();
    for (const Disegno& d : disegni)
        m_menu.append(new PulsanteMenu(
            d.lettera, d.didascalia, QRect(4560, d.cima, 255, 255), d.aperta, m_window.get()));
    m_window->show();
    m_edit->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    muoviInFinestra(m_outside + QPoint(10, 0));
    muoviInFinestra(m_outside);
    QCOMPARE(Capture::holder(), nullptr);
}

void TestPulsanteMenu::cleanup()
{
    Capture::release();
    m_window.reset();
    m_menu.clear();
    m_edit = nullptr;
}

void TestPulsanteMenu::verificaARiposo(PulsanteMenu* b, const Disegno& d)
{
    QVERIFY(b->aRiposo());
    QCOMPARE(b->larghezzaTwip(), 255);
    QCOMPARE(b->sinistraTwip(), 4560);
    // 4560,cima 255 x 255 twips.
    QCOMPARE(b->geometry(), QRect(304, d.cima / 15, 17, 17));
    QCOMPARE(b->didascalia(), d.lettera);
    QVERIFY(!b->carattereAttuale().bold());
    QCOMPARE(b->coloreAttuale(), QColor(0, 0, 0));
    QVERIFY(!haInchiostroBlu(b->istantanea()));
}

void TestPulsanteMenu::restsAsDesigned_data()
{
    QTest::addColumn<int>("indice");
    for (int i = 0; i < 3; ++i)
        QTest::newRow(qPrintable(disegni[i].didascalia)) << i;
}

void TestPulsanteMenu::restsAsDesigned()
{
    QFETCH(int, indice);
    PulsanteMenu* b = m_menu[indice];
    verificaARiposo(b, disegni[indice]);
    QCOMPARE(b->larghezzaApertaTwip(), disegni[indice].aperta);
    // Filled with the button face, as the main window's other boxes are not.
    QCOMPARE(
        b->palette().color(b->backgroundRole()), QApplication::palette().color(QPalette::Button));
}

void TestPulsanteMenu::firstMoveOnlyTakesTheCapture_data()
{
    restsAsDesigned_data();
}

void TestPulsanteMenu::firstMoveOnlyTakesTheCapture()
{
    SALTA_SENZA_PUNTATORE();
    QFETCH(int, indice);
    PulsanteMenu* b = m_menu[indice];
    QSignalSpy moves(b, &PulsanteTesto::movimentoGestito);
    muoviSopra(b, QPoint(5, 5));
    QCOMPARE(moves.size(), 1);
    QCOMPARE(Capture::holder(), b);
    verificaARiposo(b, disegni[indice]);
    // The next move opens it.
    muoviSopra(b, QPoint(6, 6));
    QVERIFY(!b->aRiposo());
}

void TestPulsanteMenu::opensToTheLeftWithTheFullCaption_data()
{
    restsAsDesigned_data();
}

void TestPulsanteMenu::opensToTheLeftWithTheFullCaption()
{
    SALTA_SENZA_PUNTATORE();
    QFETCH(int, indice);
    const Disegno& d = disegni[indice];
    PulsanteMenu* b = m_menu[indice];
    const int destra = b->geometry().right();
    open(b);
    QVERIFY2(b->larghezzaTwip() >= d.aperta, qPrintable(QString::number(b->larghezzaTwip())));
    // Whole steps of 10 twips from 255, no more than one past the open width.
    QCOMPARE((b->larghezzaTwip() - 255) % 10, 0);
    QVERIFY(b->larghezzaTwip() < d.aperta + 10);
    QCOMPARE(b->sinistraTwip() + b->larghezzaTwip(), 4560 + 255);
    QCOMPARE(b->geometry().right(), destra);
    QCOMPARE(b->width(), 321 - b->sinistraTwip() / 15);
    QCOMPARE(b->didascalia(), d.didascalia);
    QVERIFY(b->carattereAttuale().bold());
    QCOMPARE(b->coloreAttuale(), QColor(0, 0, 255));
    QVERIFY(haInchiostroBlu(b->istantanea()));
    // The full caption fits the open box.
    QVERIFY(QFontMetrics(b->carattereAttuale()).horizontalAdvance(d.didascalia) <= b->width());
    QCOMPARE(Capture::holder(), b);

    // Further moves over it keep it open and change nothing.
    const QRect aperto = b->geometry();
    muoviSopra(b, QPoint(b->width() - 3, 4));
    QCOMPARE(b->geometry(), aperto);
    QVERIFY(b->evidenziato());
}

void TestPulsanteMenu::everyStepIsPaintedAsItHappens()
{
    SALTA_SENZA_PUNTATORE();
    PulsanteMenu* b = m_menu[0];
    ContaDipinti conta;
    b->installEventFilter(&conta);
    muoviSopra(b, QPoint(5, 5));
    conta.larghezze.clear();
    muoviSopra(b, QPoint(6, 6));
    // 65 steps from 255 to 905 twips, each painted before the next, inside the one move; the
    // paints see the box growing.
    QVERIFY2(conta.larghezze.size() >= 65, qPrintable(QString::number(conta.larghezze.size())));
    QCOMPARE(conta.larghezze.constFirst(), (4815 / 15) - (4550 / 15));
    QCOMPARE(conta.larghezze.constLast(), b->width());
    QVERIFY(std::is_sorted(conta.larghezze.cbegin(), conta.larghezze.cend()));

    conta.larghezze.clear();
    muoviInFinestra(m_outside);
    QVERIFY(conta.larghezze.size() >= 65);
    QVERIFY(std::is_sorted(conta.larghezze.crbegin(), conta.larghezze.crend()));
    b->removeEventFilter(&conta);
}

void TestPulsanteMenu::movingOffClosesBackToRest_data()
{
    restsAsDesigned_data();
}

void TestPulsanteMenu::movingOffClosesBackToRest()
{
    SALTA_SENZA_PUNTATORE();
    QFETCH(int, indice);
    PulsanteMenu* b = m_menu[indice];
    open(b);
    // One fast move far off: the capture brings it to the button all the same.
    muoviInFinestra(m_outside);
    verificaARiposo(b, disegni[indice]);
    QCOMPARE(Capture::holder(), nullptr);
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
    // And it opens again on the next pass over it, after the first move takes the capture.
    muoviSopra(b, QPoint(5, 5));
    QVERIFY(b->aRiposo());
    muoviSopra(b, QPoint(6, 6));
    QCOMPARE(b->didascalia(), disegni[indice].didascalia);
}

void TestPulsanteMenu::leaveClosesIt()
{
    SALTA_SENZA_PUNTATORE();
    PulsanteMenu* b = m_menu[1];
    open(b);
    // Another window takes the pointer: the leave stands in for the move off.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    verificaARiposo(b, disegni[1]);
    QCOMPARE(Capture::holder(), nullptr);
}

void TestPulsanteMenu::repaintKeepsWhatItShows()
{
    SALTA_SENZA_PUNTATORE();
    // Exposed again (another window moved away): at rest the letter, open the full caption,
    // until the pointer leaves.
    PulsanteMenu* b = m_menu[0];
    open(b);
    b->repaint();
    QCOMPARE(b->didascalia(), QStringLiteral("Configura"));
    QVERIFY(haInchiostroBlu(b->istantanea()));
    m_menu[1]->repaint();
    QCOMPARE(m_menu[1]->didascalia(), QStringLiteral("I"));
    muoviInFinestra(m_outside);
    b->repaint();
    verificaARiposo(b, disegni[0]);
}

void TestPulsanteMenu::openButtonLiesOverItsNeighbours()
{
    SALTA_SENZA_PUNTATORE();
    // A sibling made after the button, under the stretch the button opens over.
    auto* vicino = new QWidget(m_window.get());
    vicino->setGeometry(262, 10, 40, 40);
    vicino->show();
    PulsanteMenu* b = m_menu[0];
    open(b);
    const QPoint dentro = b->mapTo(m_window.get(), QPoint(3, 8));
    QCOMPARE(m_window->childAt(dentro), b);
}

void TestPulsanteMenu::clickLeavesItAtRestBeforeTheHandler_data()
{
    restsAsDesigned_data();
}

void TestPulsanteMenu::clickLeavesItAtRestBeforeTheHandler()
{
    SALTA_SENZA_PUNTATORE();
    QFETCH(int, indice);
    PulsanteMenu* b = m_menu[indice];
    bool aRiposoNelGestore = false;
    QRect geometriaNelGestore;
    connect(b, &PulsanteTesto::cliccato, this, [&] {
        aRiposoNelGestore = b->aRiposo();
        geometriaNelGestore = b->geometry();
    });
    QSignalSpy clicks(b, &PulsanteTesto::cliccato);
    open(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() - 4, 5));
    QCOMPARE(clicks.size(), 1);
    QVERIFY(aRiposoNelGestore);
    QCOMPARE(geometriaNelGestore, QRect(304, disegni[indice].cima / 15, 17, 17));
    verificaARiposo(b, disegni[indice]);
    // A modal window opened by the click must get the clicks: the pointer is free.
    QCOMPARE(Capture::holder(), nullptr);
}

void TestPulsanteMenu::keysClickIt()
{
    PulsanteMenu* b = m_menu[2];
    QSignalSpy clicks(b, &PulsanteTesto::cliccato);
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
    QTest::keyClick(b, Qt::Key_Return);
    QCOMPARE(clicks.size(), 2);
}

void TestPulsanteMenu::accessibleNameIsTheFullCaption()
{
    SALTA_SENZA_PUNTATORE();
    for (int i = 0; i < 3; ++i) {
        PulsanteMenu* b = m_menu[i];
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::Button);
        QCOMPARE(a->text(QAccessible::Name), disegni[i].didascalia);
        open(b);
        QCOMPARE(a->text(QAccessible::Name), disegni[i].didascalia);
        muoviInFinestra(m_outside);
        QCOMPARE(a->text(QAccessible::Name), disegni[i].didascalia);
    }
}

void TestPulsanteMenu::accessiblePressClicksIt()
{
    SALTA_SENZA_PUNTATORE();
    PulsanteMenu* b = m_menu[0];
    QSignalSpy clicks(b, &PulsanteTesto::cliccato);
    QAccessibleActionInterface* azioni
        = QAccessible::queryAccessibleInterface(b)->actionInterface();
    QVERIFY(azioni);
    QVERIFY(azioni->actionNames().contains(QAccessibleActionInterface::pressAction()));
    open(b);
    // The press answers at once; the click follows from the event loop, so that a click that
    // opens a modal window does not keep the assistive tool waiting for its answer.
    azioni->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicks.size(), 0);
    QTRY_COMPARE(clicks.size(), 1);
    QVERIFY(b->aRiposo());

    // A disabled button offers no press and ignores one, also one asked just before.
    azioni->doAction(QAccessibleActionInterface::pressAction());
    b->setEnabled(false);
    QTest::qWait(20);
    QCOMPARE(clicks.size(), 1);
    QVERIFY(!azioni->actionNames().contains(QAccessibleActionInterface::pressAction()));
    azioni->doAction(QAccessibleActionInterface::pressAction());
    QTest::qWait(20);
    QCOMPARE(clicks.size(), 1);
}

void TestPulsanteMenu::slideTellsNoNameChange_data()
{
    QTest::addColumn<bool>("daTastiera");
    QTest::newRow("focus by the keyboard, then away") << true;
    QTest::newRow("pointer over, then off") << false;
}

void TestPulsanteMenu::slideTellsNoNameChange()
{
    QFETCH(bool, daTastiera);
    if (!daTastiera)
        SALTA_SENZA_PUNTATORE();
    // Each notice is read out by a screen reader: one per step of the slide leaves it behind
    // the focus. The name never changes, so nothing is told.
    g_cambiNome.clear();
    // Qt tells nothing while no assistive technology listens: as if one did.
    QPlatformAccessibility* piattaforma
        = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (!piattaforma)
        QSKIP("this platform has no accessibility");
    const bool attiva = piattaforma->isActive();
    piattaforma->setActive(true);
    g_gestorePrecedente = QAccessible::installUpdateHandler(contaCambiNome);
    const auto ripristina = qScopeGuard([piattaforma, attiva] {
        QAccessible::installUpdateHandler(g_gestorePrecedente);
        piattaforma->setActive(attiva);
    });
    for (int i = 0; i < 3; ++i) {
        PulsanteMenu* b = m_menu[i];
        if (daTastiera) {
            b->setFocus(Qt::BacktabFocusReason);
            QTRY_VERIFY(b->evidenziato());
            m_edit->setFocus(Qt::TabFocusReason);
        } else {
            open(b);
            muoviInFinestra(m_outside);
        }
        QTRY_VERIFY(b->aRiposo());
        QVERIFY2(g_cambiNome.value(b) <= 1,
            qPrintable(QStringLiteral("%1 name changes for %2")
                           .arg(g_cambiNome.value(b))
                           .arg(disegni[i].didascalia)));
        QCOMPARE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name),
            disegni[i].didascalia);
    }
}

QTEST_MAIN(TestPulsanteMenu)
#include "tst_pulsante_menu.moc"
