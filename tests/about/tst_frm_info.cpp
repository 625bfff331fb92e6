// The About box as the user sees it: its window, the layout in twips, the title band, every
// text whole in its label, Qt's notice, the version label from the project's version, and the
// "OK" button closing it by mouse, keyboard and accessibility action.

#include "common/avvisi_attesi.h"
#include "common/twip_atteso.h"
#ifdef _WIN32
#include "common/finestra_windows.h"
#endif

#include "about/frm_info.h"

#include "platform/caratteri_e_stile.h"
#include "version.h"
#include "widgets/pulsante_testo.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCloseEvent>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>

class TestFrmInfo : public QObject {
    Q_OBJECT

private slots:

    void init() { soloAvvisiAttesi(); }
    void initTestCase() { Platform::installaSostitutiDeiFont(); }

    void window();
    void layoutInTwips_data();
    void layoutInTwips();
    void versionLabel();
    void everyTextIsWhole();
    void looks();
    void titleBandIsPainted();
    void closeRequestIsRefused();
    void okCloses_data();
    void okCloses();
};

void TestFrmInfo::window()
{
    frmInfo f;
    QCOMPARE(f.windowTitle(), QStringLiteral("Info"));
    QCOMPARE(f.size(), QSize(312, 209));
    QCOMPARE(f.minimumSize(), f.maximumSize());
    const Qt::WindowFlags flags = f.windowFlags();
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!f.windowIcon().isNull());
    QCOMPARE(f.palette().color(QPalette::Window), QColor(255, 255, 192));
    // The image shows the window's own icon.
    QCOMPARE(f.Image1->pixmap().toImage(), f.windowIcon().pixmap(QSize(32, 32)).toImage());
#ifdef Q_OS_WIN
    // The icon in the title bar as Windows draws it, the close button unavailable.
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    controllaBarraFissa(f);
#endif
}

void TestFrmInfo::layoutInTwips_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QRect>("twip");
    QTest::newRow("Shape1") << QStringLiteral("Shape1") << QRect(0, 0, 4695, 735);
    QTest::newRow("Image1") << QStringLiteral("Image1") << QRect(120, 120, 480, 480);
    QTest::newRow("Label1") << QStringLiteral("Label1") << QRect(840, 120, 3735, 495);
    QTest::newRow("credits, first") << QStringLiteral("Label2") << QRect(720, 840, 1935, 255);
    QTest::newRow("credits, name") << QStringLiteral("Label3") << QRect(2760, 840, 1335, 255);
    QTest::newRow("credits, second") << QStringLiteral("Label4") << QRect(120, 1200, 4455, 255);
    QTest::newRow("Qt's notice") << QStringLiteral("Label5") << QRect(120, 1560, 4455, 255);
    QTest::newRow("licence texts") << QStringLiteral("Label6") << QRect(120, 1860, 4455, 255);
    QTest::newRow("Frame1") << QStringLiteral("Frame1") << QRect(0, 2280, 4695, 120);
    QTest::newRow("Label8") << QStringLiteral("Label8") << QRect(0, 2400, 2055, 255);
    QTest::newRow("OK") << QStringLiteral("OK") << QRect(2093, 2760, 495, 255);
}

void TestFrmInfo::layoutInTwips()
{
    QFETCH(QString, nome);
    QFETCH(QRect, twip);
    frmInfo f;
    auto* w = f.findChild<QWidget*>(nome);
    // A row whose name matches no child's object name stops here, before the null pointer is used.
    QVERIFY(w);
    QCOMPARE(w->geometry(), daTwip(twip));
}

void TestFrmInfo::versionLabel()
{
    frmInfo f;
    // The literal pins the number itself, so a new project version has to be entered here too; the
    // comparison after it follows the constants.
    QCOMPARE(f.lblVersion->text(), QStringLiteral("Versione 1.0.0"));
    // The project's version, not a text of its own.
    QCOMPARE(frmInfo::testoVersione(),
        QStringLiteral("Versione %1.%2.%3")
            .arg(Versione::maggiore)
            .arg(Versione::minore)
            .arg(Versione::revisione));
    QVERIFY(f.lblVersion->alignment() & Qt::AlignRight);
    // Laid out at 3600,2400 975 x 255: the right edge and the line stay where designed, and
    // the box is wide enough for the whole text in its font.
    const QRect g = f.lblVersion->geometry();
    // The sum gives 305. QRect::right() would give one less, as it names the last pixel inside.
    QCOMPARE(g.x() + g.width(), (3600 + 975) / 15);
    QCOMPARE(g.y(), 2400 / 15);
    QCOMPARE(g.height(), 255 / 15);
    QVERIFY(g.width() >= 975 / 15);
    QVERIFY(
        QFontMetrics(f.lblVersion->font()).horizontalAdvance(f.lblVersion->text()) <= g.width());
    // It does not run into the year line.
    QVERIFY(g.x() >= f.Label8->geometry().right());
}

void TestFrmInfo::everyTextIsWhole()
{
    frmInfo f;
    for (QLabel* l : f.findChildren<QLabel*>()) {
        if (l->text().isEmpty())
            continue;
        const QSize serve = QFontMetrics(l->font()).size(Qt::TextSingleLine, l->text());
        QVERIFY2(serve.width() <= l->width() && serve.height() <= l->height(),
            qPrintable(QStringLiteral("%1 «%2» needs %3x%4 in %5x%6")
                           .arg(l->objectName(), l->text())
                           .arg(serve.width())
                           .arg(serve.height())
                           .arg(l->width())
                           .arg(l->height())));
    }
    QVERIFY(QFontMetrics(f.OK->carattereAttuale()).horizontalAdvance(QStringLiteral("OK"))
        <= f.OK->width());
}

void TestFrmInfo::looks()
{
    frmInfo f;
    const auto font = [](QLabel* l) { return l->font(); };
    QCOMPARE(font(f.Label1).family(), QStringLiteral("Arial"));
    QCOMPARE(font(f.Label1).pointSizeF(), 18.0);
    QVERIFY(font(f.Label1).bold() && font(f.Label1).italic());
    QCOMPARE(f.Label1->palette().color(QPalette::WindowText), QColor(Qt::white));
    QVERIFY(f.Label1->alignment() & Qt::AlignHCenter);

    QCOMPARE(font(f.Label2).pointSizeF(), 9.0);
    QCOMPARE(font(f.Label3).pointSizeF(), 9.75);
    QVERIFY(font(f.Label3).bold() && font(f.Label3).italic() && font(f.Label3).underline());
    QCOMPARE(f.Label3->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(font(f.Label4).pointSizeF(), 9.0);
    QVERIFY(f.Label4->alignment() & Qt::AlignHCenter);
    QCOMPARE(font(f.Label8).pointSizeF(), 9.75);
    QVERIFY(font(f.Label8).italic() && !font(f.Label8).bold());
    QCOMPARE(font(f.lblVersion).pointSizeF(), 9.0);
    QVERIFY(font(f.lblVersion).bold() && font(f.lblVersion).italic());

    // The credits name the project's developers and its tools, and the licence.
    QCOMPARE(f.Label3->text(), QStringLiteral("team Vildaro"));
    QVERIFY(f.Label4->text().contains(QStringLiteral("C++")));
    QVERIFY(f.Label4->text().contains(QStringLiteral("Qt")));
    QVERIFY(f.Label4->text().contains(QStringLiteral("MIT")));
    // Qt's copyright and licence, and where the GPL's and the LGPL's texts are (the folder
    // that both packages carry), in the credits' look.
    QVERIFY(f.Label5->text().contains(QStringLiteral("Qt")));
    QVERIFY(f.Label5->text().contains(QStringLiteral("© The Qt Company Ltd.")));
    QVERIFY(f.Label5->text().contains(QStringLiteral("LGPL v3")));
    QVERIFY(f.Label6->text().contains(QStringLiteral("GPL e LGPL")));
    QVERIFY(f.Label6->text().contains(QStringLiteral("«licenze»")));
    for (QLabel* l : { f.Label5, f.Label6 }) {
        QCOMPARE(font(l).pointSizeF(), 9.0);
        QVERIFY(!font(l).bold() && !font(l).italic());
        QVERIFY(l->alignment() & Qt::AlignHCenter);
        QVERIFY(l->isVisibleTo(&f));
    }
    QCOMPARE(f.OK->didascalia(), QStringLiteral("OK"));
    QCOMPARE(f.OK->palette().color(f.OK->backgroundRole()), QColor(255, 255, 192));
}

void TestFrmInfo::titleBandIsPainted()
{
    frmInfo f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // At (300, 45) the band is free of letters: Label1 ends at y 41 and the band at 49. These
    // coordinates count on one device pixel per logical pixel.
    const QImage image = f.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Grey band under the title, with white letters on it; light yellow below.
    QCOMPARE(image.pixelColor(300, 45), QColor(128, 128, 128));
    bool bianco = false;
    // The scan covers Label1's box: 840 / 15 = 56 to 56 + 249 = 305 across, 8 to 41 down. One pure
    // white pixel is enough, since smoothed letter edges blend with the grey.
    for (int x = 56; x < 305 && !bianco; ++x)
        for (int y = 8; y < 41 && !bianco; ++y)
            bianco = image.pixelColor(x, y) == QColor(Qt::white);
    QVERIFY(bianco);
    QCOMPARE(image.pixelColor(300, 100), QColor(255, 255, 192));
}

void TestFrmInfo::closeRequestIsRefused()
{
    // The window manager's close (title bar, Alt+F4): only "OK" closes the box.
    frmInfo f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // close() returns false when the close event is ignored.
    QVERIFY(!f.close());
    QVERIFY(f.isVisible());
}

// okCloses() picks its branch by this word, and a word it does not know falls to the accessibility
// branch, so a new way needs a branch as well as a row.
void TestFrmInfo::okCloses_data()
{
    QTest::addColumn<QString>("come");
    QTest::newRow("mouse") << QStringLiteral("mouse");
    QTest::newRow("Space") << QStringLiteral("space");
    QTest::newRow("accessibility Press") << QStringLiteral("press");
    QTest::newRow("Escape") << QStringLiteral("escape");
}

void TestFrmInfo::okCloses()
{
    QFETCH(QString, come);
    frmInfo f;
    bool premuto = false;
    // Queued before eseguiModale() blocks, this runs once the event loop turns. A QVERIFY failing
    // in here leaves only the lambda.
    QTimer::singleShot(0, &f, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        premuto = true;
        if (come == u"mouse") {
            QTest::mouseMove(f.OK, QPoint(4, 4));
            QTest::mouseClick(f.OK, Qt::LeftButton, {}, QPoint(5, 5));
        } else if (come == u"space") {
            // The button accepts focus by Tab, not by click, so the box must give it the focus on
            // opening for Space to work at once.
            QVERIFY(f.OK->hasFocus());
            QTest::keyClick(f.OK, Qt::Key_Space);
        } else if (come == u"escape") {
            // Sent to the box, not to the button, whose own keys are Space, Return and Enter.
            QTest::keyClick(&f, Qt::Key_Escape);
        } else {
            QAccessible::queryAccessibleInterface(f.OK)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
        }
    });
    // Should the press not close it, the test ends it rather than wait for ever.
    bool scaduto = false;
    // With f as context the timer dies with the box, so it cannot fire later on locals that are
    // gone.
    QTimer::singleShot(5000, &f, [&] {
        scaduto = true;
        f.chiudiModale();
    });
    f.eseguiModale();
    // Tells a box closed by the action from one that returned before anything was pressed.
    QVERIFY(premuto);
    QVERIFY(!scaduto);
    QVERIFY(!f.isVisible());
}

QTEST_MAIN(TestFrmInfo)
#include "tst_frm_info.moc"
