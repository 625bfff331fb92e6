// The fixed window that every form of the program is: its size from twips, no close, minimize
// or maximize button, a close request refused, centred once, and the modal run that
// waits for the window to be closed by its own buttons.

#include "common/avvisi_attesi.h"

#include "widgets/finestra_fissa.h"

#ifdef _WIN32
#include "common/finestra_windows.h"

#include <windows.h>
#endif

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

class TestFinestraFissa : public QObject {
    Q_OBJECT

private slots:

    void init() { soloAvvisiAttesi(); }
    void sizeAndButtons()
    {
        FinestraFissa f(4680, 2505);
        QCOMPARE(f.size(), QSize(312, 167));
        QCOMPARE(f.minimumSize(), f.maximumSize());
        const Qt::WindowFlags flags = f.windowFlags();
        QVERIFY(flags.testFlag(Qt::Window));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    }

#ifdef Q_OS_WIN
    // Windows draws a title bar's icon only beside a window menu: the window has one, without
    // its Close entry, so that the close button is unavailable; no minimise or maximise box, no
    // resizing border. Read back as Windows keeps it, for a window and for a dialog over it,
    // and again when a window is shown a second time.
    void titleBarOnWindows()
    {
        FinestraFissa principale(4875, 2325);
        QPixmap disegno(16, 16);
        disegno.fill(Qt::red);
        principale.setWindowIcon(QIcon(disegno));
        principale.show();
        QVERIFY(QTest::qWaitForWindowExposed(&principale));
        FinestraFissa dialogo(4680, 2505, &principale);
        dialogo.setWindowIcon(QIcon(disegno));
        dialogo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
        for (int volta = 0; volta < 2; ++volta) {
            for (FinestraFissa* f : { &principale, &dialogo }) {
                controllaBarraFissa(*f);
                if (QTest::currentTestFailed())
                    return;
                // What Alt+F4 and a window menu's Close send: the window stays.
                ::SendMessageW(reinterpret_cast<HWND>(f->winId()), WM_SYSCOMMAND, SC_CLOSE, 0);
                ::SendMessageW(reinterpret_cast<HWND>(f->winId()), WM_CLOSE, 0, 0);
                QCoreApplication::processEvents();
                QVERIFY(f->isVisible());
            }
            dialogo.hide();
            principale.hide();
            principale.show();
            dialogo.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
        }
    }
#endif

    void closeRequestIsRefused()
    {
        FinestraFissa f(1500, 1500);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(!f.close());
        QVERIFY(f.isVisible());
    }

    // A title bar that draws a maximise button whatever the hints say (Qt's own under Wayland)
    // can only ask for the state: the window stays as it is, and says so, so that the button's
    // icon does not turn to "restore" over a window that never grew. Full screen likewise.
    void maximiseIsUndone_data()
    {
        QTest::addColumn<int>("stato");
        QTest::newRow("maximised") << int(Qt::WindowMaximized);
        QTest::newRow("full screen") << int(Qt::WindowFullScreen);
        // No minimise button either, yet openbox draws one and minimises the main window with a
        // dialog over it: both come back at once.
        QTest::newRow("minimised") << int(Qt::WindowMinimized);
    }

    void maximiseIsUndone()
    {
        QFETCH(int, stato);
        FinestraFissa f(3000, 1500);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const QRect prima = f.geometry();
        f.windowHandle()->setWindowStates(Qt::WindowStates(stato));
        QTRY_COMPARE(f.windowHandle()->windowStates(), Qt::WindowStates(Qt::WindowNoState));
        QCOMPARE(f.windowState(), Qt::WindowNoState);
        QCOMPARE(f.geometry(), prima);
        QVERIFY(f.isVisible());
    }

    // Centred the first time; a window the user moved stays where it was put when shown again.
    void centredOnFirstShowOnly()
    {
        FinestraFissa f(3000, 1500);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const QPoint centro = f.screen()->availableGeometry().center();
        QVERIFY2((f.frameGeometry().center() - centro).manhattanLength() <= 2,
            qPrintable(QStringLiteral("centre at %1,%2")
                           .arg(f.frameGeometry().center().x())
                           .arg(f.frameGeometry().center().y())));
        f.hide();
        f.move(10, 20);
        f.show();
        QCOMPARE(f.pos(), QPoint(10, 20));
    }

    // The modal run returns once the window's own button closes it, and is modal meanwhile.
    void modalRunEndsWhenClosed()
    {
        FinestraFissa f(1500, 1500);
        bool modaleDurante = false;
        QTimer::singleShot(0, &f, [&] {
            modaleDurante = QApplication::activeModalWidget() == &f;
            f.chiudiModale();
        });
        f.eseguiModale();
        QVERIFY(modaleDurante);
        QVERIFY(!f.isVisible());
    }
};

QTEST_MAIN(TestFinestraFissa)
#include "tst_finestra_fissa.moc"
