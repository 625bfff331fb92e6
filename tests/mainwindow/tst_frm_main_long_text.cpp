// Texts longer than a text box's usual limit, and letters outside ASCII, through the real boxes
// of the main window over a real database: what the file holds is shown whole, what is pasted is
// kept whole, and an unchanged Modifica + Salva writes back the very bytes it read.

#include "common/avvisi_attesi.h"
#include "common/programma_di_prova.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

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
            QTest::keyClicks(box("txtData"), Store::testoVisibile(m_p.oggi()));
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
        QTest::keyClicks(box("txtData"), Store::testoVisibile(m_p.oggi()));
        QTest::keyClicks(box("txtAnticipo"), QStringLiteral("5"));
        const QString megabyte = ripetuto(nonAscii, 1 << 20);
        QGuiApplication::clipboard()->setText(megabyte);
        QTest::keyClick(box("txtDescrizione"), Qt::Key_Insert, Qt::ShiftModifier);
        ProgrammaDiProva::clic(m_p.modalità(0));
        QCOMPARE(scatoleMostrate(), QStringList());
        QVERIFY(byteDi(QStringLiteral("Descrizione")).contains(megabyte.toUtf8()));
        QCOMPARE(box("txtDescrizione")->text(), megabyte);
    }
};

QTEST_MAIN(TestFrmMainLongText)
#include "tst_frm_main_long_text.moc"
