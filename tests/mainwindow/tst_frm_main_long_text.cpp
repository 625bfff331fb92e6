// Texts longer than a text box's usual limit, and letters outside ASCII, through the real boxes
// of the main window over a real database: what the file holds is shown whole, what is pasted is
// kept whole, and an unchanged Modifica + Salva writes back the very bytes it read. The position
// label and the "Mostra tutti" square are drawn whole too, at scale factors 1 and 2.

#include "common/avvisi_attesi.h"
#include "common/programma_di_prova.h"
#include "common/sotto_wine.h"
#include "widgets/etichetta_adattata.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>
#include <QtMath>

#include <algorithm>

namespace {

// `pezzo` repeated until the text is at least `lunghezza` UTF-16 units long.
QString ripetuto(const QString& pezzo, qsizetype lunghezza)
{
    QString t;
    t.reserve(lunghezza + pezzo.size());
    while (t.size() < lunghezza)
        t += pezzo;
    return t;
}

// Two letters from beyond Latin-1, a letter written as e and its combining accent, emoji of
// two UTF-16 units, one with a skin tone and a family joined by zero-width joiners.
const QString nonAscii
    = QStringLiteral("Visita àèìòù ß Ωμέγα 日本語 e\u0301 \U0001F600 \U0001F44D\U0001F3FD "
                     "\U0001F468\u200D\U0001F469\u200D\U0001F467 fine");

// The widget as the screen shows it at this scale factor, one pixel of the image per pixel of
// the screen.
QImage dipinto(QWidget* w, qreal scala)
{
    QImage immagine(qRound(w->width() * scala), qRound(w->height() * scala), QImage::Format_RGB32);
    immagine.setDevicePixelRatio(scala);
    immagine.fill(Qt::magenta);
    w->render(&immagine);
    return immagine;
}

bool scuro(const QImage& immagine, int x, int y, int soglia)
{
    return qGray(immagine.pixel(x, y)) < soglia;
}

} // namespace

class TestFrmMainLongText : public QObject {
    Q_OBJECT

    ProgrammaDiProva m_p;

    QLineEdit* box(const char* nome) { return m_p.casella(QString::fromLatin1(nome)); }

    void avviaCon(const QList<AppuntamentoDovuto>& righe)
    {
        m_p.aggiungi(righe);
        m_p.avvia();
        QVERIFY(QTest::qWaitForWindowExposed(&m_p.finestra()));
    }

    QList<QByteArray> byteDi(const QString& campo)
    {
        ConnessioneEsterna c(m_p.database(), ProgrammaDiProva::password());
        return c.byteDi(campo);
    }

private slots:
    void init()
    {
        soloAvvisiAttesi();
        m_p.prepara();
    }
    void cleanup() { m_p.chiudi(); }

    // A description written by another program or an earlier version: Modifica and Salva
    // without a change leave every byte of it as it was.
    void unchangedSaveWritesBackWhatWasRead_data()
    {
        QTest::addColumn<QString>("descrizione");
        QTest::newRow("40,000 ASCII letters")
            << ripetuto(QStringLiteral("abcdefghij klmnopqrst "), 40000).left(40000);
        QTest::newRow("letters beyond ASCII and emoji") << nonAscii;
        QTest::newRow("40,000 units of them") << ripetuto(nonAscii, 40000);
        QTest::newRow("line breaks and a tab") << QStringLiteral("riga uno\r\nriga due\ttre\nfine");
        QTest::newRow("just past the usual limit") << ripetuto(QStringLiteral("x"), 32768);
    }

    void unchangedSaveWritesBackWhatWasRead()
    {
        QFETCH(QString, descrizione);
        avviaCon({ { descrizione, 2, 30, QStringLiteral("09:30"), QStringLiteral("10") } });
        const QList<QByteArray> prima = byteDi(QStringLiteral("Descrizione"));
        QCOMPARE(prima, QList<QByteArray> { descrizione.toUtf8() });
        const QList<QVariantMap> righe = m_p.righeNelFile();
        QCOMPARE(box("txtDescrizione")->text().size(), descrizione.size());
        QCOMPARE(box("txtDescrizione")->text(), descrizione);

        ProgrammaDiProva::clic(m_p.modalità(1));
        QVERIFY(m_p.inModalitàModifica());
        ProgrammaDiProva::clic(m_p.modalità(0));
        QCOMPARE(scatoleMostrate(), QStringList());
        QVERIFY(!m_p.inModalitàModifica());

        QCOMPARE(byteDi(QStringLiteral("Descrizione")), prima);
        QCOMPARE(m_p.righeNelFile(), righe);
        QCOMPARE(box("txtDescrizione")->text(), descrizione);
    }

    // Every box shows its text from its first character, whatever brought the text there: a
    // box whose cursor stands at the end shows the end of a text longer than itself.
    void textsAreShownFromTheirFirstCharacter_data()
    {
        QTest::addColumn<QString>("come");
        QTest::newRow("at the start") << QStringLiteral("avvio");
        QTest::newRow("after navigation") << QStringLiteral("navigazione");
        QTest::newRow("after a save") << QStringLiteral("salvataggio");
    }

    void textsAreShownFromTheirFirstCharacter()
    {
        QFETCH(QString, come);
        const QString lunga = QStringLiteral(
            "Riunione di condominio con amministratore e tutti i condomini del palazzo");
        const QString orario = ripetuto(QStringLiteral("09:30 "), 60);
        avviaCon({ { lunga, 1, 30, orario, orario }, { QStringLiteral("due"), 2, 30 } });
        if (come == QStringLiteral("navigazione")) {
            ProgrammaDiProva::clic(m_p.record(2));
            QCOMPARE(box("txtDescrizione")->text(), QStringLiteral("due"));
            ProgrammaDiProva::clic(m_p.record(1));
        } else if (come == QStringLiteral("salvataggio")) {
            ProgrammaDiProva::clic(m_p.modalità(0));
            QTest::keyClicks(box("txtData"), Base::testoVisibile(m_p.oggi()));
            QTest::keyClicks(box("txtAnticipo"), QStringLiteral("5"));
            QTest::keyClicks(box("txtDescrizione"), lunga + QStringLiteral(" bis"));
            ProgrammaDiProva::clic(m_p.modalità(0));
            QCOMPARE(scatoleMostrate(), QStringList());
            QVERIFY(!m_p.inModalitàModifica());
        }
        QVERIFY(box("txtDescrizione")->text().startsWith(lunga));
        QStringList oltre;
        for (const char* nome : { "txtData", "txtInizio", "txtFine", "txtDescrizione" }) {
            QLineEdit* c = box(nome);
            if (c->fontMetrics().horizontalAdvance(c->text()) > c->width())
                oltre << QString::fromLatin1(nome);
            QVERIFY2(c->cursorPosition() == 0, nome);
        }
        // The description at least is longer than its box, or the row shows nothing.
        QVERIFY2(oltre.contains(QStringLiteral("txtDescrizione")), qPrintable(oltre.join(' ')));
    }

    // Stored times longer than a box usually holds are shown whole, not cut.
    void longStoredTimesAreShownWhole()
    {
        const QString inizio = ripetuto(QStringLiteral("9:30 "), 40000);
        const QString fine = ripetuto(QStringLiteral("\U0001F552"), 40000);
        avviaCon({ { QStringLiteral("orari lunghi"), 2, 30, inizio, fine } });
        QCOMPARE(box("txtInizio")->text(), inizio);
        QCOMPARE(box("txtFine")->text(), fine);
    }

    // A megabyte pasted into any box is kept whole; pasted into the description of a new
    // appointment it is saved whole.
    void pastedMegabyteIsKept_data()
    {
        QTest::addColumn<QString>("casella");
        QTest::newRow("date") << QStringLiteral("txtData");
        QTest::newRow("start time") << QStringLiteral("txtInizio");
        QTest::newRow("end time") << QStringLiteral("txtFine");
        QTest::newRow("description") << QStringLiteral("txtDescrizione");
    }

    void pastedMegabyteIsKept()
    {
        QFETCH(QString, casella);
        avviaCon({ { QStringLiteral("uno"), 1 } });
        ProgrammaDiProva::clic(m_p.modalità(0));
        const QString megabyte = ripetuto(QStringLiteral("0123456789/"), 1 << 20).left(1 << 20);
        QGuiApplication::clipboard()->setText(megabyte);
        QLineEdit* c = m_p.casella(casella);
        QTest::keyClick(c, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(c->text().size(), megabyte.size());
        QCOMPARE(c->text(), megabyte);
    }

    void pastedMegabyteDescriptionIsSaved()
    {
        avviaCon({ { QStringLiteral("uno"), 1 } });
        ProgrammaDiProva::clic(m_p.modalità(0));
        QTest::keyClicks(box("txtData"), Base::testoVisibile(m_p.oggi()));
        QTest::keyClicks(box("txtAnticipo"), QStringLiteral("5"));
        const QString megabyte = ripetuto(nonAscii, 1 << 20);
        QGuiApplication::clipboard()->setText(megabyte);
        QTest::keyClick(box("txtDescrizione"), Qt::Key_Insert, Qt::ShiftModifier);
        ProgrammaDiProva::clic(m_p.modalità(0));
        QCOMPARE(scatoleMostrate(), QStringList());
        QVERIFY(byteDi(QStringLiteral("Descrizione")).contains(megabyte.toUtf8()));
        QCOMPARE(box("txtDescrizione")->text(), megabyte);
    }
    // The position label of a large view: the whole text inside the frame, no stroke touching
    // it, the digits still of a readable size; a short text is drawn as a plain label draws it.
    // A count that does not fit at a readable size is drawn short ("100000/…"), with the whole
    // text in its tool tip and in the label's text, which a screen reader reads.
    void positionLabelShowsLargeCountsWhole_data()
    {
        QTest::addColumn<int>("righe");
        QTest::addColumn<qreal>("scala");
        QTest::newRow("2 rows, scale 1") << 2 << 1.0;
        QTest::newRow("10,000 rows, scale 1") << 10000 << 1.0;
        QTest::newRow("99,999 rows, scale 1") << 99999 << 1.0;
        QTest::newRow("99,999 rows, scale 2") << 99999 << 2.0;
        QTest::newRow("100,000 rows, scale 1") << 100000 << 1.0;
    }

    void positionLabelShowsLargeCountsWhole()
    {
        QFETCH(int, righe);
        QFETCH(qreal, scala);
        if (sottoWine() && scala < 2)
            QSKIP("Wine's prefix has no Windows fonts: its fallback draws the label's small digits "
                  "as a line of pixels or not at all");
        {
            ConnessioneEsterna c(m_p.database(), ProgrammaDiProva::password());
            QVERIFY2(c.esegui(QStringLiteral(
                         "INSERT INTO Impegni (Data, Descrizione, Anticipo, Differenza) "
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                         "WHERE i < %1) SELECT '%2', 'riga ' || i, 5, 0 FROM n;")
                                  .arg(righe)
                                  .arg(Base::testoIso(m_p.oggi()))),
                qPrintable(c.errore()));
        }
        m_p.avvia();
        QVERIFY(QTest::qWaitForWindowExposed(&m_p.finestra()));
        ProgrammaDiProva::clic(m_p.record(3));
        const QString atteso = QStringLiteral("%1/%1").arg(righe);
        QCOMPARE(m_p.posizione(), atteso);

        QLabel* l = m_p.etichetta(QStringLiteral("lblPos"));
        const QImage immagine = dipinto(l, scala);
        // The frame's inside as drawn (Qt rounds a one-pixel frame at scale 2 its own way): in
        // from each edge, past any pixel outside the frame and through the frame's dark ones,
        // along a row and a column that run just inside it and meet no text.
        const auto dentroDa = [&](int x, int y, int dx, int dy) {
            for (const bool frame : { false, true }) {
                while (scuro(immagine, x, y, 128) == frame) {
                    x += dx;
                    y += dy;
                }
            }
            return dx ? x : y;
        };
        const int alto = dentroDa(immagine.width() / 4, 0, 0, 1);
        const int basso = dentroDa(immagine.width() / 4, immagine.height() - 1, 0, -1);
        const int sinistra = dentroDa(0, alto, 1, 0);
        const int destra = dentroDa(immagine.width() - 1, alto, -1, 0);
        int primaX = immagine.width(), ultimaX = -1, primaY = immagine.height(), ultimaY = -1;
        for (int y = alto; y <= basso; ++y) {
            for (int x = sinistra; x <= destra; ++x) {
                if (!scuro(immagine, x, y, 128))
                    continue;
                primaX = std::min(primaX, x);
                ultimaX = std::max(ultimaX, x);
                primaY = std::min(primaY, y);
                ultimaY = std::max(ultimaY, y);
            }
        }
        QVERIFY2(ultimaX >= 0, "no text drawn");
        const QString misure = QStringLiteral("ink x %1..%2 y %3..%4 inside x %5..%6 y %7..%8")
                                   .arg(primaX)
                                   .arg(ultimaX)
                                   .arg(primaY)
                                   .arg(ultimaY)
                                   .arg(sinistra)
                                   .arg(destra)
                                   .arg(alto)
                                   .arg(basso);
        // A pixel clear of the frame all round.
        QVERIFY2(primaX > sinistra && ultimaX < destra && primaY > alto && ultimaY < basso,
            qPrintable(misure));
        // Digits at least 7 pixels high at scale 1; a long text spread over the label.
        QVERIFY2(ultimaY - primaY + 1 >= qRound(7 * scala), qPrintable(misure));
        auto* adattata = dynamic_cast<EtichettaAdattata*>(l);
        QVERIFY(adattata);
        // Whole where it fits at a readable size, short past that (which counts fit depends on
        // the font: tst_etichetta_adattata pins them for the program's own).
        if (adattata->testoDisegnato() != atteso) {
            QCOMPARE(adattata->testoDisegnato(), QStringLiteral("%1/\u2026").arg(righe));
            QHelpEvent aiuto(QEvent::ToolTip, QPoint(5, 5), l->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(l, &aiuto);
            QTRY_COMPARE(QToolTip::text(), atteso);
            QToolTip::hideText();
        } else {
            QCOMPARE(adattata->testoDisegnato(), atteso);
        }
        if (righe >= 10000)
            QVERIFY2(ultimaX - primaX + 1 >= (destra - sinistra + 1) / 2, qPrintable(misure));

        if (righe < 10) {
            QLabel semplice;
            semplice.setFont(l->font());
            semplice.setGeometry(l->geometry());
            semplice.setFrameShape(l->frameShape());
            semplice.setAlignment(l->alignment());
            semplice.setPalette(l->palette());
            semplice.setAutoFillBackground(true);
            semplice.setText(l->text());
            QCOMPARE(immagine, dipinto(&semplice, scala));
        }
    }

    // The tick square of "Mostra tutti" has both its top and its bottom edge on the screen.
    void tickSquareIsWholeAtEveryScale_data()
    {
        QTest::addColumn<qreal>("scala");
        QTest::newRow("scale 1") << 1.0;
        QTest::newRow("scale 2") << 2.0;
    }

    void tickSquareIsWholeAtEveryScale()
    {
        QFETCH(qreal, scala);
        // One due, one not: the box is enabled.
        m_p.aggiungi({ { QStringLiteral("oggi"), 0, 5 }, { QStringLiteral("lontano"), 20, 5 } });
        m_p.avvia();
        QVERIFY(QTest::qWaitForWindowExposed(&m_p.finestra()));
        QCheckBox* c = m_p.spunta(QStringLiteral("chkTutti"));
        QVERIFY(c->isEnabled());
        const QImage immagine = dipinto(c, scala);
        const int soglia = qGray(c->palette().color(c->backgroundRole()).rgb()) - 24;
        // Rows where the square's outline runs across at least half of it; the square is no
        // wider than the box is high.
        const int lato = immagine.height();
        QList<int> bordi;
        for (int y = 0; y < lato; ++y) {
            int n = 0;
            for (int x = 0; x < lato; ++x)
                n += scuro(immagine, x, y, soglia) ? 1 : 0;
            if (n >= lato / 2)
                bordi << y;
        }
        QVERIFY2(!bordi.isEmpty(), "no square drawn");
        const QString righeBordi
            = QStringLiteral("edges at rows %1..%2 of %3")
                  .arg(QString::number(bordi.first()), QString::number(bordi.last()))
                  .arg(lato);
        QVERIFY2(bordi.first() < lato / 3 && bordi.last() > 2 * lato / 3, qPrintable(righeBordi));
    }
};

QTEST_MAIN(TestFrmMainLongText)
#include "tst_frm_main_long_text.moc"
