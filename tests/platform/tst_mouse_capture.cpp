/*
 * Checks that Platform::MouseCapture and Qt agree on which widget has the mouse grab. init() shows
 * a window with two child widgets; each test gives the grab to the first one and then ends that
 * hold in its own way: by release, by passing it on, or by deleting, hiding or outgrabbing the
 * holder. The results are read from both holder() and QWidget::mouseGrabber().
 */
#include "common/avvisi_attesi.h"

#include "platform/mouse_capture.h"

#include <QTest>
#include <QWidget>

#include <memory>

namespace Capture = Platform::MouseCapture;

class TestMouseCapture : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void setGivesThePointerAndReleaseTakesItBack();
    void passesFromOneWidgetToTheNext();
    void destroyedHolderHoldsNothing();
    void grabTakenElsewhereEndsTheHold();
    void hiddenHolderHoldsNothing();

private:
    std::unique_ptr<QWidget> m_window;
    QWidget* m_first = nullptr;
    QWidget* m_second = nullptr;
};

void TestMouseCapture::init()
{
    soloAvvisiAttesi();
    m_window = std::make_unique<QWidget>();
    m_window->resize(200, 100);
    m_first = new QWidget(m_window.get());
    m_first->setGeometry(10, 10, 50, 20);
    m_second = new QWidget(m_window.get());
    m_second->setGeometry(100, 10, 50, 20);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestMouseCapture::cleanup()
{
    // Runs even when a test stopped at a failed check, so a grab left behind does not reach the
    // next test.
    Capture::release();
    m_window.reset();
}

void TestMouseCapture::setGivesThePointerAndReleaseTakesItBack()
{
    QCOMPARE(Capture::holder(), nullptr);
    Capture::set(m_first);
    QCOMPARE(Capture::holder(), m_first);
    QCOMPARE(QWidget::mouseGrabber(), m_first);
    Capture::release();
    QCOMPARE(Capture::holder(), nullptr);
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
    Capture::set(m_first);
    // Setting a null widget has the same effect as release().
    Capture::set(nullptr);
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
}

void TestMouseCapture::passesFromOneWidgetToTheNext()
{
    Capture::set(m_first);
    Capture::set(m_second);
    QCOMPARE(Capture::holder(), m_second);
    QCOMPARE(QWidget::mouseGrabber(), m_second);
    Capture::release();
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
}

void TestMouseCapture::destroyedHolderHoldsNothing()
{
    Capture::set(m_first);
    // The window owns both children. Deleting one takes it off the parent's list, so the later
    // m_window.reset() does not delete it twice.
    delete m_first;
    m_first = nullptr;
    QCOMPARE(Capture::holder(), nullptr);
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
    Capture::release(); // nothing left to release: must not touch the dead widget
}

void TestMouseCapture::grabTakenElsewhereEndsTheHold()
{
    Capture::set(m_first);
    m_second->grabMouse();
    QCOMPARE(Capture::holder(), nullptr);
    // Releasing through the helper must not end a grab that it did not take.
    Capture::release();
    QCOMPARE(QWidget::mouseGrabber(), m_second);
    m_second->releaseMouse();
}

void TestMouseCapture::hiddenHolderHoldsNothing()
{
    Capture::set(m_first);
    m_first->hide();
    QCOMPARE(Capture::holder(), nullptr);
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
}

QTEST_MAIN(TestMouseCapture)
#include "tst_mouse_capture.moc"
