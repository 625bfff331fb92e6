/*
 * Checks how fonts resolve for the program: the families its design asks for must be drawn in
 * Liberation Sans, and font files in a "caratteri" folder beside a program must be loaded and
 * reported by family name. The substitutes are installed once, before any test. The loading test
 * builds a fresh temporary program folder for each data row and ends by unregistering the fonts,
 * which belong to the whole process.
 */
#include "common/avvisi_attesi.h"

#include "platform/caratteri_e_stile.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QTest>

class TestCaratteriEStile : public QObject {
    Q_OBJECT

private slots:

    void init() { soloAvvisiAttesi(); }
    void initTestCase();
    void designFontsDrawInLiberationSans_data();
    void designFontsDrawInLiberationSans();
    void fontsBesideTheProgram_data();
    void fontsBesideTheProgram();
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
    // The point size may be fractional: 9.75 in the separator row, which the integer setPointSize
    // could not carry.
    font.setPointSizeF(pointSize);
    // QFontInfo tells the font really matched, while QFont keeps the family that was requested;
    // comparing both shows a substitution rather than a renamed font.
    const QFontInfo drawn(font);
    QCOMPARE(drawn.family(), QStringLiteral("Liberation Sans"));
    // The widgets keep asking for the design name.
    QCOMPARE(font.family(), family);
}

void TestCaratteriEStile::fontsBesideTheProgram_data()
{
    // Files put in "caratteri" beside the program, by name: a copy of a real font, a file named
    // as a font that holds none, a file of another kind.
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QStringList>("famiglie");
    const QStringList liberation { QStringLiteral("Liberation Sans") };
    QTest::newRow("no fonts folder") << QStringList() << QStringList();
    QTest::newRow("Liberation Sans")
        << QStringList { QStringLiteral("LiberationSans-Regular.ttf") } << liberation;
    QTest::newRow("a broken file beside it")
        << QStringList { QStringLiteral("LiberationSans-Regular.ttf"), QStringLiteral("rotto.ttf") }
        << liberation;
    QTest::newRow("only a broken file")
        << QStringList { QStringLiteral("rotto.ttf") } << QStringList();
    // These are the same bytes as in the .ttf rows, copied under another ending, so only the name
    // can keep the file out.
    QTest::newRow("not a .ttf") << QStringList { QStringLiteral("LiberationSans-Regular.otf") }
                                << QStringList();
}

void TestCaratteriEStile::fontsBesideTheProgram()
{
    QFETCH(QStringList, file);
    QFETCH(QStringList, famiglie);
#ifdef VILDARO_LIBERATION_SANS
    const QString vero = QStringLiteral(VILDARO_LIBERATION_SANS);
#else
    const QString vero;
#endif
    // Without the macro the path is empty and does not exist, so rows that list files are skipped;
    // the row without a folder still runs.
    if (!file.isEmpty() && !QFile::exists(vero))
        QSKIP("Debian's Liberation Sans is not where this test reads it from");
    QTemporaryDir programma;
    QVERIFY(programma.isValid());
    const QDir cartella(programma.filePath(QStringLiteral("caratteri")));
    // The folder is made only for rows that put files in it, so the first row meets a program with
    // no folder at all.
    if (!file.isEmpty())
        QVERIFY(QDir().mkpath(cartella.path()));
    for (const QString& nome : file) {
        if (nome == u"rotto.ttf") {
            QFile rotto(cartella.filePath(nome));
            QVERIFY(rotto.open(QIODevice::WriteOnly));
            rotto.write("not a font at all\n");
        } else {
            QVERIFY(QFile::copy(vero, cartella.filePath(nome)));
        }
    }
    QCOMPARE(Platform::caricaCaratteriAccanto(programma.path()), famiglie);
    QFontDatabase::removeAllApplicationFonts();
}

QTEST_MAIN(TestCaratteriEStile)
#include "tst_caratteri_e_stile.moc"
