// Edit mode of the real main window over a real database: adding, changing, cancelling and
// deleting as the user does it, the four check messages, dates that name no real day, a write
// that the store cannot carry out, and Modifica / Elimina with nothing on display. What the
// program wrote is read back from the file through a connection of the test's own.

#include "common/avvisi_attesi.h"
#include "common/programma_di_prova.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using Icon = Platform::MessageBox::Icon;
using Platform::MessageBox;

namespace {

// These texts are compared whole with what the box showed, so the wording, the apostrophe in E'
// and the \r\n breaks must match the program exactly.
const QString messaggioData = QStringLiteral(
    "E' necessario immettere una data in uno dei seguenti formati:\r\ngg\r\ngg/mm\r\ngg/mm/aaaa");
const QString messaggioAnticipo = QStringLiteral("E' necessario i giorni d'anticipo di notifica");
const QString messaggioInizio
    = QStringLiteral("E' necessario immettere un'ora di inizio in uno dei seguenti formati:\r\n"
                     "[nessuna immissione]\r\nhh\r\nhh:mm");
const QString messaggioFine
    = QStringLiteral("E' necessario immettere un'ora di fine in uno dei seguenti formati:\r\n"
                     "[nessuna immissione]\r\nhh\r\nhh:mm");

// The Data column is read back as text in this form, while the box takes the visible form from
// Store::testoVisibile; 5 March 2027 is 2027-03-05 here.
QString iso(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

class TestFrmMainEdit : public QObject {
    Q_OBJECT

    ProgrammaDiProva m_p;

    void avviaCon(const QList<AppuntamentoDovuto>& righe)
    {
        // The rows go in before the start, so the window opens with them already in the file.
        // Waiting for exposure matters too: verificaModo asks isVisible(), which is false for any
        // child of a window not yet shown.
        m_p.aggiungi(righe);
        m_p.avvia();
        QVERIFY(QTest::qWaitForWindowExposed(&m_p.finestra()));
    }

    QLineEdit* box(const char* nome) { return m_p.casella(QString::fromLatin1(nome)); }

    // Replaces the text of a box as the user does: select all, then type (or Delete for none).
    void scrivi(const char* nome, const QString& testo)
    {
        QLineEdit* c = box(nome);
        c->selectAll();
        // keyClicks with an empty text sends no key and would leave the old text selected. Delete
        // is used because the date and advance-days boxes drop Backspace.
        if (testo.isEmpty())
            QTest::keyClick(c, Qt::Key_Delete);
        else
            QTest::keyClicks(c, testo);
        // Callers must pass text that the box's own filter leaves alone: a letter in txtData is
        // dropped and 45 in txtAnticipo becomes 30, and either would fail here rather than later.
        // A null QString compares equal to the emptied box.
        QCOMPARE(c->text(), testo);
    }

    // All five boxes are replaced, so an empty argument clears what a changed appointment held.
    // Nothing is saved until the caller clicks modalità(0).
    void compila(const QString& data, const QString& inizio, const QString& fine,
        const QString& anticipo, const QString& descrizione)
    {
        scrivi("txtData", data);
        scrivi("txtInizio", inizio);
        scrivi("txtFine", fine);
        scrivi("txtAnticipo", anticipo);
        scrivi("txtDescrizione", descrizione);
    }

    // The one box of a write the store refused: the store's message, naming
    // the file and `causa`, under the exclamation icon.
    void verificaErroreDelDatabase(const QString& causa)
    {
        const auto scatole = MessageBox::shown();
        QCOMPARE(scatole.size(), 1);
        QCOMPARE(int(scatole[0].icon), int(Icon::Exclamation));
        QCOMPARE(scatole[0].title, QStringLiteral("Errore"));
        QCOMPARE(scatole[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY2(scatole[0].text.startsWith(QStringLiteral("Errore nel database «%1»")
                                                .arg(QDir::toNativeSeparators(m_p.database())))
                && scatole[0].text.contains(causa),
            qPrintable(scatole[0].text));
    }

    // The look of view mode or of edit mode, all of it.
    void verificaModo(bool modifica)
    {
        QCOMPARE(m_p.inModalitàModifica(), modifica);
        QCOMPARE(m_p.modalità(0)->didascalia(),
            modifica ? QStringLiteral("Salva") : QStringLiteral("Nuovo"));
        QCOMPARE(m_p.modalità(1)->didascalia(),
            modifica ? QStringLiteral("Annulla") : QStringLiteral("Modifica"));
        QCOMPARE(m_p.modalità(2)->didascalia(), QStringLiteral("Elimina"));
        QCOMPARE(m_p.modalità(2)->isEnabled(), !modifica);
        QCOMPARE(box("txtAnticipo")->isVisible(), modifica);
        QCOMPARE(
            m_p.finestra().findChild<QWidget*>(QStringLiteral("Priorità"))->isVisible(), !modifica);
    }

    QStringList descrizioniNelFile()
    {
        QStringList d;
        for (const QVariantMap& r : m_p.righeNelFile())
            d.append(r.value(QStringLiteral("Descrizione")).toString());
        return d;
    }

    // The first row with this description wins, so tests give their rows distinct ones.
    QVariantMap rigaNelFile(const QString& descrizione)
    {
        for (const QVariantMap& r : m_p.righeNelFile())
            if (r.value(QStringLiteral("Descrizione")).toString() == descrizione)
                return r;
        // An absent row gives an empty map, whose values are all invalid. A test that expects a
        // missing value must therefore first check that the row was found.
        return {};
    }

private slots:
    void initTestCase() { abbreviaAttesaFileBloccato(); }
    void init()
    {
        soloAvvisiAttesi();
        m_p.prepara();
    }
    void cleanup() { m_p.chiudi(); }

    // Nuovo and Modifica put the keyboard in the date box, where typing starts.
    void editModeStartsInTheDateBox_data()
    {
        QTest::addColumn<int>("modo");
        QTest::newRow("Nuovo") << 0;
        QTest::newRow("Modifica") << 1;
    }

    void editModeStartsInTheDateBox()
    {
        QFETCH(int, modo);
        avviaCon({ { QStringLiteral("uno"), 1 } });
        m_p.finestra().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_p.finestra()));
        m_p.modalità(modo)->setFocus();
        QTest::keyClick(m_p.modalità(modo), Qt::Key_Space);
        verificaModo(true);
        QCOMPARE(QApplication::focusWidget(), box("txtData"));
    }

    void newIsSavedToTheFileAndTheViewResorted()
    {
        avviaCon({ { QStringLiteral("uno"), 1 }, { QStringLiteral("tre"), 3 },
            { QStringLiteral("cinque"), 5 } });
        // Whatever row was current before, the save ends on the first of the new order.
        ProgrammaDiProva::clic(m_p.record(3));
        QCOMPARE(m_p.posizione(), QStringLiteral("3/3"));

        ProgrammaDiProva::clic(m_p.modalità(0));
        verificaModo(true);
        QVERIFY(!m_p.finestra().InModifica);
        QCOMPARE(m_p.posizione(), QStringLiteral("new"));
        QCOMPARE(m_p.campi(), QStringList(5, QString()));

        const QDate oggi = m_p.oggi();
        compila(Base::testoVisibile(oggi), QStringLiteral("09:30"), QStringLiteral("10"),
            QStringLiteral("7"), QStringLiteral("dentista"));
        ProgrammaDiProva::clic(m_p.modalità(0));

        QCOMPARE(scatoleMostrate(), QStringList());
        verificaModo(false);
        QCOMPARE(m_p.posizione(), QStringLiteral("1/4"));
        QCOMPARE(m_p.campi(),
            (QStringList { Base::testoVisibile(oggi), QStringLiteral("09:30"), QStringLiteral("10"),
                QStringLiteral("7"), QStringLiteral("dentista") }));
        QCOMPARE(m_p.record(0)->isEnabled(), false);
        QCOMPARE(m_p.record(2)->isEnabled(), true);

        const QVariantMap nuovo = rigaNelFile(QStringLiteral("dentista"));
        QCOMPARE(nuovo.value(QStringLiteral("Data")), QVariant(iso(oggi)));
        QCOMPARE(nuovo.value(QStringLiteral("OraInizio")), QVariant(QStringLiteral("09:30")));
        QCOMPARE(nuovo.value(QStringLiteral("OraFine")), QVariant(QStringLiteral("10")));
        QCOMPARE(nuovo.value(QStringLiteral("Anticipo")), QVariant(qint64(7)));
        // The refresh pass after the save gave it its day count.
        QCOMPARE(nuovo.value(QStringLiteral("Differenza")), QVariant(qint64(0)));
        QCOMPARE(descrizioniNelFile().size(), 4);
    }

    void newWithEmptyTimesStoresNoTimes()
    {
        avviaCon({ { QStringLiteral("uno"), 1, 30, QStringLiteral("08"), QStringLiteral("09") } });
        ProgrammaDiProva::clic(m_p.modalità(0));
        compila(Base::testoVisibile(m_p.oggi().addDays(2)), {}, {}, QStringLiteral("3"),
            QStringLiteral("senza ore"));
        ProgrammaDiProva::clic(m_p.modalità(0));
        QCOMPARE(scatoleMostrate(), QStringList());

        const QVariantMap r = rigaNelFile(QStringLiteral("senza ore"));
        QVERIFY(!r.isEmpty());
        // No value at all, not an empty text.
        QVERIFY2(!r.value(QStringLiteral("OraInizio")).isValid(),
            qPrintable(r.value(QStringLiteral("OraInizio")).toString()));
        QVERIFY(!r.value(QStringLiteral("OraFine")).isValid());
        // And the window shows the boxes empty, also right after a row that has times.
        ProgrammaDiProva::clic(m_p.record(2));
        QCOMPARE(
            m_p.casella(QStringLiteral("txtDescrizione"))->text(), QStringLiteral("senza ore"));
        QCOMPARE(box("txtInizio")->text(), QString());
        QCOMPARE(box("txtFine")->text(), QString());
    }

    void changeWithAClearedTimeKeepsTheStoredOne_data()
    {
        QTest::addColumn<QString>("casella");
        QTest::addColumn<QString>("campo");
        QTest::newRow("start time") << QStringLiteral("txtInizio") << QStringLiteral("OraInizio");
        QTest::newRow("end time") << QStringLiteral("txtFine") << QStringLiteral("OraFine");
    }

    // Clearing a time works differently here than for a new appointment: the column keeps its old
    // value instead of becoming empty, and the box shows that value again after the save.
    void changeWithAClearedTimeKeepsTheStoredOne()
    {
        QFETCH(QString, casella);
        QFETCH(QString, campo);
        avviaCon({ { QStringLiteral("riunione"), 2, 30, QStringLiteral("10:00"),
            QStringLiteral("11:15") } });
        ProgrammaDiProva::clic(m_p.modalità(1));
        verificaModo(true);
        QVERIFY(m_p.finestra().InModifica);
        QCOMPARE(m_p.posizione(), QStringLiteral("1/1"));
        // The expected value is read from the file before the edit, so the test does not depend on
        // how the seeded time was written.
        const QVariant memorizzato = rigaNelFile(QStringLiteral("riunione")).value(campo);

        // The temporary byte array lives until the end of this statement, so the pointer holds for
        // the whole call.
        scrivi(casella.toLatin1().constData(), {});
        // The new description proves that a write took place; otherwise an untouched row would
        // also have kept its time.
        scrivi("txtDescrizione", QStringLiteral("riunione spostata"));
        ProgrammaDiProva::clic(m_p.modalità(0));
        QCOMPARE(scatoleMostrate(), QStringList());
        verificaModo(false);

        const QVariantMap r = rigaNelFile(QStringLiteral("riunione spostata"));
        QCOMPARE(r.value(campo), memorizzato);
        // One row under the new name means the appointment was updated in place, not added a
        // second time.
        QCOMPARE(descrizioniNelFile(), QStringList { QStringLiteral("riunione spostata") });
        // The window shows the time the file kept.
        QCOMPARE(m_p.casella(casella)->text(), memorizzato.toString());
    }

    void changeMovesTheRowInTheNewOrder()
    {
        avviaCon({ { QStringLiteral("uno"), 1 }, { QStringLiteral("due"), 2 },
            { QStringLiteral("tre"), 3 } });
        ProgrammaDiProva::clic(m_p.record(3));
        ProgrammaDiProva::clic(m_p.modalità(1));
        QCOMPARE(box("txtDescrizione")->text(), QStringLiteral("tre"));
        scrivi("txtData", Base::testoVisibile(m_p.oggi()));
        ProgrammaDiProva::clic(m_p.modalità(0));
        QCOMPARE(scatoleMostrate(), QStringList());
        QCOMPARE(m_p.posizione(), QStringLiteral("1/3"));
        QCOMPARE(box("txtDescrizione")->text(), QStringLiteral("tre"));
        QCOMPARE(rigaNelFile(QStringLiteral("tre")).value(QStringLiteral("Differenza")),
            QVariant(qint64(0)));
        QCOMPARE(descrizioniNelFile().size(), 3);
    }

    // Each message once on screen, with edit mode kept with every typed text and nothing
    // written; which check refuses which text, and in which order, is tst_salvataggio_modifica's
    // table.
    void checksRefuseWithTheirMessage_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("inizio");
        QTest::addColumn<QString>("fine");
        QTest::addColumn<QString>("anticipo");
        QTest::addColumn<QString>("messaggio");

        const QString ok = Base::testoVisibile(QDate::currentDate().addDays(3));
        const QString no;
        const QString g = QStringLiteral("5");
        // clang-format off
        QTest::newRow("31 April")              << "31/04/1999"  << no      << no      << g  << messaggioData;
        QTest::newRow("no advance days")       << ok            << no      << no      << no << messaggioAnticipo;
        QTest::newRow("start 24")              << ok            << "24"    << no      << g  << messaggioInizio;
        QTest::newRow("end 24")                << ok            << "08"    << "24"    << g  << messaggioFine;
        // clang-format on
    }

    void checksRefuseWithTheirMessage()
    {
        QFETCH(QString, data);
        QFETCH(QString, inizio);
        QFETCH(QString, fine);
        QFETCH(QString, anticipo);
        QFETCH(QString, messaggio);
        avviaCon({ { QStringLiteral("uno"), 1 } });
        const QList<QVariantMap> prima = m_p.righeNelFile();
        // The raw bytes are taken as well as the rows: they also reveal a write that leaves the
        // appointments looking the same.
        const QByteArray file = m_p.contenuto();

        ProgrammaDiProva::clic(m_p.modalità(0));
        compila(data, inizio, fine, anticipo, QStringLiteral("prova"));
        // The answer has to be in place before the click, because the box opens and is answered
        // while the click is handled.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        ProgrammaDiProva::clic(m_p.modalità(0));

        QCOMPARE(scatoleMostrate(),
            QStringList { scatola(Icon::Exclamation, QStringLiteral("Errore"), messaggio) });
        verificaModo(true);
        // The position still reads new, so a corrected text can be saved with the same button.
        QCOMPARE(m_p.posizione(), QStringLiteral("new"));
        QCOMPARE(
            m_p.campi(), (QStringList { data, inizio, fine, anticipo, QStringLiteral("prova") }));
        QCOMPARE(m_p.contenuto(), file);
        QCOMPARE(m_p.righeNelFile(), prima);
    }

    // A text in one of the forms that names no real day is refused like a malformed one; a real
    // day in the same forms is saved. The other such texts are rows of tst_salvataggio_modifica.
    void datesThatNameNoRealDay_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QDate>("giorno"); // invalid: no real day

        // clang-format off
        QTest::newRow("31/04")                  << "31/04"      << QDate();
        QTest::newRow("00: the gg form, day 0") << "00"         << QDate();
        QTest::newRow("00/00: day and month 0") << "00/00"      << QDate();
        QTest::newRow("29/02 of a leap year")   << "29/02/2028" << QDate(2028, 2, 29);
        // clang-format on
    }

    void datesThatNameNoRealDay()
    {
        QFETCH(QString, testo);
        QFETCH(QDate, giorno);
        avviaCon({ { QStringLiteral("uno"), 1 } });
        const QByteArray file = m_p.contenuto();

        ProgrammaDiProva::clic(m_p.modalità(0));
        compila(testo, {}, {}, QStringLiteral("30"), QStringLiteral("prova"));
        // Only a refused text opens a box, so an answer is set only for that case.
        if (!giorno.isValid())
            MessageBox::setNextAnswer(QMessageBox::Ok);
        ProgrammaDiProva::clic(m_p.modalità(0));

        if (giorno.isValid()) {
            QCOMPARE(scatoleMostrate(), QStringList());
            verificaModo(false);
            QCOMPARE(rigaNelFile(QStringLiteral("prova")).value(QStringLiteral("Data")),
                QVariant(iso(giorno)));
            return;
        }
        QCOMPARE(scatoleMostrate(),
            QStringList { scatola(Icon::Exclamation, QStringLiteral("Errore"), messaggioData) });
        verificaModo(true);
        QCOMPARE(box("txtData")->text(), testo);
        // The bytes match the copy taken before Nuovo, so neither entering edit mode nor the
        // refused save wrote anything.
        QCOMPARE(m_p.contenuto(), file);
    }

    // A short date names the coming day, never one that has passed: typed on the day after
    // the date it names this year, it is next year's (or next month's), and the refresh pass
    // right after Salva must not purge it under policy 1.
    // The rule itself is the date text's (tst_testo_data, on fixed days); here the window saves
    // what it reads: a day number already past this month means that day of the next month.
    void shortDateMeansTheComingDay()
    {
        m_p.impostaOggi(QDate(2027, 4, 15));
        m_p.impostaPolitica(1, 1);
        avviaCon({ { QStringLiteral("uno"), 1 } });

        ProgrammaDiProva::clic(m_p.modalità(0));
        compila(QStringLiteral("14"), {}, {}, QStringLiteral("30"), QStringLiteral("breve"));
        ProgrammaDiProva::clic(m_p.modalità(0));

        QCOMPARE(scatoleMostrate(), QStringList());
        verificaModo(false);
        const QVariantMap r = rigaNelFile(QStringLiteral("breve"));
        QCOMPARE(r.value(QStringLiteral("Data")), QVariant(QStringLiteral("2027-05-14")));
        QCOMPARE(r.value(QStringLiteral("Differenza")), QVariant(qint64(29)));
    }

    void cancelAfterNewDiscards()
    {
        avviaCon({ { QStringLiteral("uno"), 1 }, { QStringLiteral("due"), 2 } });
        ProgrammaDiProva::clic(m_p.record(2));
        QCOMPARE(m_p.posizione(), QStringLiteral("2/2"));
        const QList<QVariantMap> prima = m_p.righeNelFile();

        ProgrammaDiProva::clic(m_p.modalità(0));
        compila(Base::testoVisibile(m_p.oggi()), QStringLiteral("12"), {}, QStringLiteral("4"),
            QStringLiteral("da scartare"));
        ProgrammaDiProva::clic(m_p.modalità(1));

        QCOMPARE(scatoleMostrate(), QStringList());
        verificaModo(false);
        QCOMPARE(m_p.posizione(), QStringLiteral("1/2"));
        QCOMPARE(box("txtDescrizione")->text(), QStringLiteral("uno"));
        QCOMPARE(m_p.righeNelFile(), prima);
    }

    void cancelAfterChangeDiscards()
    {
        avviaCon({ { QStringLiteral("uno"), 1 } });
        const QList<QVariantMap> prima = m_p.righeNelFile();
        ProgrammaDiProva::clic(m_p.modalità(1));
        scrivi("txtDescrizione", QStringLiteral("cambiato"));
        // The second click on the same button is Annulla, since edit mode changed its caption.
        ProgrammaDiProva::clic(m_p.modalità(1));
        verificaModo(false);
        // The box returns to the stored text, so the typed one is gone from the window as well as
        // absent from the file.
        QCOMPARE(box("txtDescrizione")->text(), QStringLiteral("uno"));
        QCOMPARE(m_p.righeNelFile(), prima);
    }

    void deleteAnsweredNoChangesNothing()
    {
        avviaCon({ { QStringLiteral("uno"), 1 }, { QStringLiteral("due"), 2 } });
        ProgrammaDiProva::clic(m_p.record(2));
        const QStringList campi = m_p.campi();
        const QByteArray file = m_p.contenuto();

        MessageBox::setNextAnswer(QMessageBox::No);
        ProgrammaDiProva::clic(m_p.modalità(2));

        QCOMPARE(scatoleMostrate(),
            QStringList { scatola(Icon::Question, QStringLiteral("Conferma eliminazione"),
                QStringLiteral("Il record corrente verrà eliminato. Continuare?"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) });
        QCOMPARE(m_p.contenuto(), file);
        verificaModo(false);
        // A refused deletion leaves the current row where it was, unlike Annulla, which returns to
        // the first.
        QCOMPARE(m_p.posizione(), QStringLiteral("2/2"));
        QCOMPARE(m_p.campi(), campi);
    }

    void deleteAnsweredYesDeletesTheShownRow()
    {
        avviaCon({ { QStringLiteral("uno"), 1 }, { QStringLiteral("due"), 2 },
            { QStringLiteral("tre"), 3 } });
        // One step forward puts the middle of three rows on display, so a deletion that hit the
        // first or the last row would be noticed.
        ProgrammaDiProva::clic(m_p.record(2));
        QCOMPARE(box("txtDescrizione")->text(), QStringLiteral("due"));

        MessageBox::setNextAnswer(QMessageBox::Yes);
        ProgrammaDiProva::clic(m_p.modalità(2));

        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(
            descrizioniNelFile(), (QStringList { QStringLiteral("uno"), QStringLiteral("tre") }));
        verificaModo(false);
        // After the deletion the view starts again at its first row, and record(2) is on because
        // one more follows.
        QCOMPARE(m_p.posizione(), QStringLiteral("1/2"));
        QCOMPARE(box("txtDescrizione")->text(), QStringLiteral("uno"));
        QCOMPARE(m_p.record(2)->isEnabled(), true);
    }

    void deletingTheLastAppointmentEmptiesTheWindow()
    {
        // The only row has both times set, so after the deletion all five boxes must change from
        // filled to empty.
        avviaCon(
            { { QStringLiteral("unico"), 1, 30, QStringLiteral("08:00"), QStringLiteral("09") } });
        MessageBox::setNextAnswer(QMessageBox::Yes);
        ProgrammaDiProva::clic(m_p.modalità(2));

        QCOMPARE(m_p.righeNelFile(), QList<QVariantMap>());
        QCOMPARE(m_p.campi(), QStringList(5, QString()));
        // An empty view has an empty position text; new appears only while an appointment is being
        // added.
        QCOMPARE(m_p.posizione(), QString());
        QVERIFY(m_p.finestra().isVisible());
        // Running out of appointments must not end the program.
        QVERIFY(!Generale::terminato());

        // A new appointment can still be added to the empty table.
        ProgrammaDiProva::clic(m_p.modalità(0));
        // A day in 2099 is far beyond the 30 days' advance, so the result is checked in the file,
        // not in the window.
        compila(QStringLiteral("01/01/2099"), {}, {}, QStringLiteral("30"), QStringLiteral("dopo"));
        ProgrammaDiProva::clic(m_p.modalità(0));
        QCOMPARE(descrizioniNelFile(), QStringList { QStringLiteral("dopo") });
    }

    // The store cannot write: another program holds the file. Edit mode, what was typed and the
    // file all stay; once the file is free, the same Salva writes it.
    void saveWhileAnotherProgramHoldsTheFile_data()
    {
        // modo is the index of the button that opens the edit, 0 for Nuovo and 1 for Modifica, and
        // later decides how many rows to expect.
        QTest::addColumn<int>("modo");
        QTest::newRow("new appointment") << 0;
        QTest::newRow("changed appointment") << 1;
    }

    void saveWhileAnotherProgramHoldsTheFile()
    {
        QFETCH(int, modo);
        avviaCon({ { QStringLiteral("uno"), 1 } });
        ProgrammaDiProva::clic(m_p.modalità(modo));
        compila(Base::testoVisibile(m_p.oggi().addDays(4)), QStringLiteral("16"), {},
            QStringLiteral("9"), QStringLiteral("scritto dopo"));
        const QStringList digitati = m_p.campi();
        const QString posizione = m_p.posizione();

        ConnessioneEsterna altro(m_p.database(), ProgrammaDiProva::password());
        QVERIFY(altro.esegui(QStringLiteral("BEGIN IMMEDIATE;")));
        const QByteArray file = m_p.contenuto();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        ProgrammaDiProva::clic(m_p.modalità(0));

        verificaErroreDelDatabase(QStringLiteral("bloccato"));
        if (QTest::currentTestFailed())
            return;
        verificaModo(true);
        QCOMPARE(m_p.campi(), digitati);
        QCOMPARE(m_p.posizione(), posizione);
        QCOMPARE(m_p.contenuto(), file);
        QCOMPARE(descrizioniNelFile(), QStringList { QStringLiteral("uno") });

        QVERIFY(altro.esegui(QStringLiteral("ROLLBACK;")));
        ProgrammaDiProva::clic(m_p.modalità(0));
        QCOMPARE(MessageBox::shown().size(), 1);
        verificaModo(false);
        const QVariantMap r = rigaNelFile(QStringLiteral("scritto dopo"));
        QCOMPARE(r.value(QStringLiteral("OraInizio")), QVariant(QStringLiteral("16")));
        QCOMPARE(r.value(QStringLiteral("Anticipo")), QVariant(qint64(9)));
        QCOMPARE(descrizioniNelFile().size(), modo == 0 ? 2 : 1);
    }

    // Another program deleted the row being changed: the store refuses to update it, and the
    // window keeps the edit instead of pretending to have saved.
    void changeOfARowDeletedMeanwhile()
    {
        avviaCon({ { QStringLiteral("uno"), 1 }, { QStringLiteral("due"), 2 } });
        ProgrammaDiProva::clic(m_p.modalità(1));
        scrivi("txtDescrizione", QStringLiteral("uno cambiato"));
        const QStringList digitati = m_p.campi();

        ConnessioneEsterna altro(m_p.database(), ProgrammaDiProva::password());
        QVERIFY(altro.esegui(QStringLiteral("DELETE FROM Impegni WHERE Descrizione = 'uno';")));
        const QByteArray file = m_p.contenuto();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        ProgrammaDiProva::clic(m_p.modalità(0));

        verificaErroreDelDatabase(QStringLiteral("non esiste più"));
        if (QTest::currentTestFailed())
            return;
        verificaModo(true);
        QCOMPARE(m_p.campi(), digitati);
        QCOMPARE(m_p.contenuto(), file);
        QCOMPARE(descrizioniNelFile(), QStringList { QStringLiteral("due") });

        // Annulla gives up the edit; the refresh shows what the file holds.
        ProgrammaDiProva::clic(m_p.modalità(1));
        verificaModo(false);
        QCOMPARE(m_p.posizione(), QStringLiteral("1/1"));
        QCOMPARE(box("txtDescrizione")->text(), QStringLiteral("due"));
    }

    // No appointment on display: Modifica and Elimina must not reach the table's first row,
    // which the user cannot see, nor a cursor with no current row (the table emptied: the pass
    // then keeps the old view, whose row is gone).
    void changeAndDeleteOnAnEmptyViewDoNothing_data()
    {
        QTest::addColumn<bool>("dopoEliminazione");
        QTest::addColumn<bool>("tabellaVuota");
        QTest::newRow("nothing due") << false << false;
        QTest::newRow("the last due one deleted") << true << false;
        QTest::newRow("the table's last one deleted") << true << true;
    }

    void changeAndDeleteOnAnEmptyViewDoNothing()
    {
        QFETCH(bool, dopoEliminazione);
        QFETCH(bool, tabellaVuota);
        QList<AppuntamentoDovuto> righe;
        if (!tabellaVuota)
            righe.append({ QStringLiteral("lontano"), 40, 5 });
        if (dopoEliminazione)
            righe.prepend({ QStringLiteral("dovuto"), 1, 30 });
        const QStringList rimaste
            = tabellaVuota ? QStringList() : QStringList { QStringLiteral("lontano") };
        avviaCon(righe);
        if (dopoEliminazione) {
            MessageBox::setNextAnswer(QMessageBox::Yes);
            ProgrammaDiProva::clic(m_p.modalità(2));
            QCOMPARE(descrizioniNelFile(), rimaste);
            MessageBox::clearShown();
        }
        const QStringList campi = m_p.campi();
        const QString posizione = m_p.posizione();
        const QByteArray file = m_p.contenuto();

        ProgrammaDiProva::clic(m_p.modalità(1));
        verificaModo(false);
        QCOMPARE(m_p.campi(), campi);
        QCOMPARE(m_p.posizione(), posizione);

        // Elimina asks nothing and deletes nothing.
        ProgrammaDiProva::clic(m_p.modalità(2));
        QCOMPARE(scatoleMostrate(), QStringList());
        verificaModo(false);
        QCOMPARE(m_p.contenuto(), file);
        QCOMPARE(descrizioniNelFile(), rimaste);

        // Nuovo still works there.
        ProgrammaDiProva::clic(m_p.modalità(0));
        verificaModo(true);
        QCOMPARE(m_p.posizione(), QStringLiteral("new"));
    }
};

// The Q_OBJECT class is defined in this source file, so its generated moc code has to be included
// here, after the class; without it the program would not link.
QTEST_MAIN(TestFrmMainEdit)
#include "tst_frm_main_edit.moc"
