// The label that draws a text wider than itself narrower, smaller or short: the position label's
// counts up to a million stay whole or short, readable, inside the frame, and the label's own
// text, which assistive technology reads, and its tool tip stay whole.

#include "common/avvisi_attesi.h"

#include "platform/caratteri_e_stile.h"
#include "widgets/etichetta_adattata.h"
#include "widgets/twip.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>

namespace {

bool scuro(const QImage& immagine, int x, int y)
{
    return qGray(immagine.pixel(x, y)) < 128;
}

} // namespace

class TestEtichettaAdattata : public QObject {
    Q_OBJECT

private slots:

    // The program's own font, as its start sets it.
    void initTestCase()
    {
        Platform::installaSostitutiDeiFont();
        QApplication::setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    }
    void init() { soloAvvisiAttesi(); }

    void countsUpToAMillionStayReadable_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("disegnato"); // empty: the text itself
        QTest::newRow("3/7") << "3/7" << QString();
        QTest::newRow("99999/99999") << "99999/99999" << QString();
        QTest::newRow("1/1000000") << "1/1000000" << QString();
        QTest::newRow("100000/100000") << "100000/100000" << QStringLiteral("100000/\u2026");
        QTest::newRow("999999/1000000") << "999999/1000000" << QStringLiteral("999999/\u2026");
        QTest::newRow("1000000/1000000") << "1000000/1000000" << QStringLiteral("1000000/\u2026");
    }

    void countsUpToAMillionStayReadable()
    {
        QFETCH(QString, testo);
        QFETCH(QString, disegnato);
        QWidget finestra;
        // The position label as the main window lays it out.
        auto* l = new EtichettaAdattata(&finestra);
        l->setGeometry(Twip::rettangolo(2520, 1920, 735, 255));
        l->setFrameShape(QFrame::Box);
        l->setAlignment(Qt::AlignCenter);
        QPalette bianco = l->palette();
        bianco.setColor(QPalette::Window, Qt::white);
        bianco.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(bianco);
        l->setText(testo);
        finestra.resize(400, 100);
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra));

        const QString atteso = disegnato.isEmpty() ? testo : disegnato;
        QCOMPARE(l->testoDisegnato(), atteso);
        QCOMPARE(l->text(), testo);
        QCOMPARE(QAccessible::queryAccessibleInterface(l)->text(QAccessible::Name), testo);

        const QImage immagine = l->grab().toImage();
        const QRect dentro = l->contentsRect();
        int primaX = immagine.width(), ultimaX = -1, primaY = immagine.height(), ultimaY = -1;
        for (int y = dentro.top(); y <= dentro.bottom(); ++y) {
            for (int x = dentro.left(); x <= dentro.right(); ++x) {
                if (!scuro(immagine, x, y))
                    continue;
                primaX = std::min(primaX, x);
                ultimaX = std::max(ultimaX, x);
                primaY = std::min(primaY, y);
                ultimaY = std::max(ultimaY, y);
            }
        }
        const QString misure = QStringLiteral("%1: ink x %2..%3 y %4..%5 inside %6..%7")
                                   .arg(l->testoDisegnato())
                                   .arg(primaX)
                                   .arg(ultimaX)
                                   .arg(primaY)
                                   .arg(ultimaY)
                                   .arg(dentro.left())
                                   .arg(dentro.right());
        QVERIFY2(ultimaX >= 0, "no text drawn");
        // Inside the frame with a pixel to spare, and digits at least 7 pixels high.
        QVERIFY2(primaX > dentro.left() && ultimaX < dentro.right(), qPrintable(misure));
        QVERIFY2(ultimaY - primaY + 1 >= 7, qPrintable(misure));

        QHelpEvent aiuto(QEvent::ToolTip, QPoint(5, 5), l->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(l, &aiuto);
        if (l->testoDisegnato() != testo) {
            QTRY_COMPARE(QToolTip::text(), testo);
            QToolTip::hideText();
        } else {
            QVERIFY(!QToolTip::isVisible());
        }
    }
};

QTEST_MAIN(TestEtichettaAdattata)
#include "tst_etichetta_adattata.moc"
