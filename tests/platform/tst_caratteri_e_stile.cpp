#include "common/avvisi_attesi.h"

#include "platform/caratteri_e_stile.h"

#include <QFontInfo>
#include <QTest>

class TestCaratteriEStile : public QObject {
    Q_OBJECT

private slots:

    void init() { soloAvvisiAttesi(); }
    void initTestCase();
    void designFontsDrawInLiberationSans_data();
    void designFontsDrawInLiberationSans();
};

void TestCaratteriEStile::initTestCase()
{
    Platform::installaSostitutiDeiFont();
}

void TestCaratteriEStile::designFontsDrawInLiberationSans_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("pointSize");
    QTest::newRow("buttons and labels") << QStringLiteral("MS Sans Serif") << 8.0;
    QTest::newRow("separator label") << QStringLiteral("MS Sans Serif") << 9.75;
    QTest::newRow("Arial") << QStringLiteral("Arial") << 8.0;
}

void TestCaratteriEStile::designFontsDrawInLiberationSans()
{
    QFETCH(QString, family);
    QFETCH(qreal, pointSize);
    QFont font(family);
    font.setPointSizeF(pointSize);
    const QFontInfo drawn(font);
    QCOMPARE(drawn.family(), QStringLiteral("Liberation Sans"));
    // The widgets keep asking for the design name.
    QCOMPARE(font.family(), family);
}

QTEST_MAIN(TestCaratteriEStile)
#include "tst_caratteri_e_stile.moc"
