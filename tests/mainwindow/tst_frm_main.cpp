// The main window over a real database in a temporary program folder, started
// the way the program starts it (Generale::Main with no argument): the layout,
// the display of the current record, "Mostra tutti", the one-row view and the
// close request.

#include "common/avvisi_attesi.h"
#ifdef _WIN32
#include "common/finestra_windows.h"
#endif
#include "common/programma_di_prova.h"
#include "common/twip_atteso.h"

#include "generale/generale.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/indicatore_priorita.h"
#include "platform/message_box.h"
#include "widgets/pulsante_testo.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

using Platform::MessageBox;

namespace {

// The order is date, start, end, description, advance days, and the expected lists below are
// written in it.
QStringList testiCampi(const frmMain& f)
{
    return { f.txtData->text(), f.txtInizio->text(), f.txtFine->text(), f.txtDescrizione->text(),
        f.txtAnticipo->text() };
}

QList<bool> abilitati(const QList<PulsanteTesto*>& pulsanti)
{
    QList<bool> stati;
    for (const PulsanteTesto* p : pulsanti)
        stati.append(p->isEnabled());
    return stati;
}

// A real mouse event is sent instead of calling click(), so a disabled or covered control behaves
// as it would for a user. oneRowView relies on this.
void clicca(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// A click on the box itself, wherever the caption ends.
void cliccaCasella(QCheckBox* c)
{
    // The style is asked where it draws the square. The middle of the widget may lie to the right
    // of a short caption, where a click does not toggle the box.
    QStyleOptionButton opzione;
    opzione.initFrom(c);
    const QRect indicatore = c->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opzione, c);
    QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, indicatore.center());
}

} // namespace

class TestFrmMain : public QObject {
    Q_OBJECT

    ProgrammaDiProva m_p;

    // The program's start with no argument over these appointments.
    frmMain& avvia(const QList<Appuntamento>& righe, int elimina = 0)
    {
        // Rows and settings go into the database before the start, because the start is what reads
        // them. With the default policy 0 no row is purged, so appointments in the past can be
        // shown as well.
        m_p.aggiungi(righe);
        m_p.impostaPolitica(elimina, 1);
        m_p.avvia();
        return m_p.finestra();
    }

    // The date box's text for the day `giorni` from the program's today.
    QString giornoVisibile(int giorni) const
    {
        // Counted from the day the program under test uses, so that the expected text and the
        // display agree on what today is.
        return m_p.oggi().addDays(giorni).toString(QStringLiteral("dd/MM/yyyy"));
    }

    // Elimina, answered Yes.
    void elimina(frmMain& f)
    {
        // The answer is queued before the click, since the click does not return until the
        // question has been answered.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        clicca(f.Modalità[2]);
        // An empty queue proves that the question was asked. A failure here leaves just this
        // helper, and the calling test runs on, though it is marked as failed.
        QCOMPARE(MessageBox::queuedAnswers(), 0);
    }

private slots:
    void init()
    {
        soloAvvisiAttesi();
        m_p.prepara();
    }

    void cleanup() { m_p.chiudi(); }

    // Positions are relative to the container named in the second column. At 15 twips to the
    // pixel, txtData's 240, 240, 1215, 285 comes to 16, 16, 81, 19.
    void layout_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("contenitore");
        QTest::addColumn<QRect>("twip"); // left, top, width, height

        const QString f = QStringLiteral("frmMain");
        const QString frame = QStringLiteral("Frame1");
        QTest::newRow("Frame1") << frame << f << QRect(120, 120, 4335, 1695);
        QTest::newRow("txtData") << "txtData" << frame << QRect(240, 240, 1215, 285);
        QTest::newRow("txtInizio") << "txtInizio" << frame << QRect(1680, 240, 735, 285);
        QTest::newRow("Label5") << "Label5" << frame << QRect(2520, 240, 135, 255);
        QTest::newRow("txtFine") << "txtFine" << frame << QRect(2760, 240, 735, 285);
        QTest::newRow("Priorità") << "Priorità" << frame << QRect(3720, 240, 285, 285);
        // The same left and top as Priorità: the two share one place in the frame, the dot in view
        // mode and the box in edit mode.
        QTest::newRow("txtAnticipo") << "txtAnticipo" << frame << QRect(3720, 240, 375, 285);
        QTest::newRow("txtDescrizione") << "txtDescrizione" << frame << QRect(240, 720, 3855, 735);
        // The frame ends at 120 + 1695 = 1815, so the check box, starting at 1680, overlaps its
        // lower edge.
        QTest::newRow("chkTutti") << "chkTutti" << f << QRect(120, 1680, 1215, 195);
        QTest::newRow("Modalità(0)") << "Modalità(0)" << f << QRect(120, 1920, 735, 255);
        // The first button ends at 120 + 735 = 855 and this one begins at 840, so they share one
        // pixel column. Record(2) and Record(3) meet in the same way, at 4335 and 4320.
        QTest::newRow("Modalità(1)") << "Modalità(1)" << f << QRect(840, 1920, 735, 255);
        QTest::newRow("Modalità(2)") << "Modalità(2)" << f << QRect(1680, 1920, 735, 255);
        QTest::newRow("lblPos") << "lblPos" << f << QRect(2520, 1920, 735, 255);
        QTest::newRow("Record(0)") << "Record(0)" << f << QRect(3360, 1920, 255, 255);
        QTest::newRow("Record(1)") << "Record(1)" << f << QRect(3720, 1920, 255, 255);
        QTest::newRow("Record(2)") << "Record(2)" << f << QRect(4080, 1920, 255, 255);
        QTest::newRow("Record(3)") << "Record(3)" << f << QRect(4320, 1920, 255, 255);
        QTest::newRow("Menù(0)") << "Menù(0)" << f << QRect(4560, 240, 255, 255);
        QTest::newRow("Menù(1)") << "Menù(1)" << f << QRect(4560, 600, 255, 255);
        QTest::newRow("Menù(2)") << "Menù(2)" << f << QRect(4560, 960, 255, 255);
    }

    void layout()
    {
        QFETCH(QString, nome);
        QFETCH(QString, contenitore);
        QFETCH(QRect, twip);
        frmMain& f = avvia({ { QStringLiteral("a"), 0 } });
        QVERIFY(f.isVisible());
        // Widgets are looked up by object name, accents and parentheses included, so renaming one
        // in the window breaks its row here.
        auto* w = f.findChild<QWidget*>(nome);
        QVERIFY2(w, qPrintable(nome));
        // The container is checked before the geometry, because the same numbers inside another
        // parent would be another place on the window.
        QCOMPARE(w->parentWidget()->objectName(), contenitore);
        QCOMPARE(w->geometry(), daTwip(twip));
    }

    void window()
    {
        frmMain& f = avvia({ { QStringLiteral("a"), 0 } });
        // The frame around the window has its real size and position only once the window system
        // has shown it, and the centring check below needs both.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.windowTitle(), QStringLiteral("Vildaro"));
        QVERIFY(f.isWindow());
        // Client area 4875×2325 twips, and the user cannot change it.
        QCOMPARE(f.size(), QSize(325, 155));
        // Equal minimum and maximum sizes are what hold the window at 325×155, that is 4875 / 15
        // by 2325 / 15.
        QCOMPARE(f.minimumSize(), QSize(325, 155));
        QCOMPARE(f.maximumSize(), QSize(325, 155));
        // No close, minimize or maximize button in the title bar.
        const Qt::WindowFlags flags = f.windowFlags();
        // This flag switches off the default set of title bar buttons; without it, leaving out the
        // single hints would not be enough to remove them.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!f.windowIcon().isNull());
        // An icon may be non-null and still have nothing to draw, so the small size used in a
        // title bar is asked for as well.
        QVERIFY(!f.windowIcon().pixmap(16, 16).isNull());
#ifdef Q_OS_WIN
        // The icon in the title bar as Windows draws it, the close button unavailable.
        controllaBarraFissa(f);
        // A failed check inside the helper returns from the helper alone, so the test has to look
        // and stop by itself.
        if (QTest::currentTestFailed())
            return;
#endif
        // Centred on the screen when first shown.
        const QPoint centro = f.screen()->availableGeometry().center();
        // Two pixels are allowed because the centre of a rectangle with an even side is rounded,
        // for the window and for the screen.
        QVERIFY2((f.frameGeometry().center() - centro).manhattanLength() <= 2,
            qPrintable(QStringLiteral("centre %1,%2 on a screen centred at %3,%4")
                           .arg(f.frameGeometry().center().x())
                           .arg(f.frameGeometry().center().y())
                           .arg(centro.x())
                           .arg(centro.y())));
    }

    void controlsAtStart()
    {
        frmMain& f = avvia({ { QStringLiteral("a"), 0 } });
        QVERIFY(!f.inModalitàModifica());
        // View mode: the boxes take no typing, but Tab and a screen reader reach them.
        for (QLineEdit* c :
            { f.txtData, f.txtInizio, f.txtFine, f.txtAnticipo, f.txtDescrizione }) {
            // Read-only and enabled are both required: a disabled box would refuse typing too, but
            // Tab would pass it by.
            QVERIFY2(c->isReadOnly() && c->isEnabled(), qPrintable(c->objectName()));
            QVERIFY2(c->focusPolicy() & Qt::TabFocus, qPrintable(c->objectName()));
        }
        // The dot and the advance box lie on the same spot, so exactly one of them may be visible;
        // in view mode it is the dot.
        QVERIFY(f.Priorità->isVisible());
        QVERIFY(!f.txtAnticipo->isVisible());
        QCOMPARE(f.chkTutti->text(), QStringLiteral("Mostra tutti"));
        QVERIFY(!f.chkTutti->isChecked());
        QCOMPARE(f.Label5->text(), QStringLiteral("-"));
        // 9.75 pt, not the 9 that a whole-number size would give.
        QCOMPARE(f.Label5->font().pointSizeF(), 9.75);
        // QFont reports the family that was asked for, so this holds even on a system where the
        // font is not installed.
        QCOMPARE(f.Label5->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(f.txtData->toolTip(), QStringLiteral("Immettere una data valida"));
        QCOMPARE(f.txtInizio->toolTip(), QStringLiteral("Immettere un'ora valida"));
        QCOMPARE(f.txtFine->toolTip(), QStringLiteral("Immettere un'ora valida"));
        QCOMPARE(
            f.txtAnticipo->toolTip(), QStringLiteral("Immettere un valore compreso tra 1 e 30"));
        QCOMPARE(f.txtDescrizione->toolTip(), QStringLiteral("Immettere una descrizione"));
        QCOMPARE(f.lblPos->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QCOMPARE(f.lblPos->palette().color(f.lblPos->backgroundRole()), QColor(Qt::white));
    }

    // Read-only in view mode, the boxes look as the disabled boxes of edit mode's opposite do:
    // the frame, the boxes and the dash to the pixel. Typing there changes nothing.
    void viewModeLooksDisabledAndTakesNoTyping()
    {
        frmMain& f = avvia({ { QStringLiteral("Riunione di condominio"), 1 } });
        f.txtDescrizione->setFocus(Qt::TabFocusReason);
        // Focus may arrive with a later event, so the check is repeated for a while before it
        // fails.
        QTRY_VERIFY(f.txtDescrizione->hasFocus());
        QTest::keyClicks(f.txtDescrizione, QStringLiteral("xyz"));
        QTest::keyClick(f.txtDescrizione, Qt::Key_Backspace);
        QTest::keyClick(f.txtDescrizione, Qt::Key_Delete);
        QCOMPARE(f.txtDescrizione->text(), QStringLiteral("Riunione di condominio"));
        // A focused box shows a cursor or a focus frame, which would spoil the comparison of the
        // two pictures.
        f.txtDescrizione->clearFocus();
        QApplication::processEvents();
        const QImage vista = f.Frame1->grab().toImage();

        // Disabling the frame disables everything in it, which gives the look that view mode has
        // to match. It is enabled again before the test goes on to edit mode.
        f.Frame1->setEnabled(false);
        QApplication::processEvents();
        QCOMPARE(vista, f.Frame1->grab().toImage());
        f.Frame1->setEnabled(true);

        // Edit mode's boxes look otherwise, or the comparison above would prove nothing.
        clicca(f.Modalità[1]);
        QVERIFY(f.inModalitàModifica());
        // Focus is taken and dropped, whichever control edit mode gave it to, and then the advance
        // box is swapped for the dot. The look of the boxes is then the difference left to find.
        f.txtDescrizione->setFocus(Qt::TabFocusReason);
        f.txtDescrizione->clearFocus();
        QApplication::processEvents();
        f.txtAnticipo->hide();
        f.Priorità->show();
        QVERIFY(vista != f.Frame1->grab().toImage());
    }

    void tabOrder()
    {
        frmMain& f = avvia({ { QStringLiteral("a"), 0 } });
        // Hidden controls are listed too: txtAnticipo is not visible at the start, yet it has its
        // place between txtFine and txtDescrizione.
        const QStringList atteso = { "txtData", "txtInizio", "txtFine", "txtAnticipo",
            "txtDescrizione", "cboRipetizione", "Modalità(0)", "Modalità(1)", "Modalità(2)",
            "Record(0)", "Record(1)", "Record(2)", "Record(3)", "Menù(0)", "Menù(1)", "Menù(2)",
            "chkTutti" };
        // Every widget that Tab can reach, in the order of the focus chain.
        QStringList catena;
        QWidget* w = f.txtData;
        // The focus chain is a ring, so the walk starts at txtData and stops on coming back to it.
        // Widgets without the Tab bit in their focus policy are passed over, and visibility plays
        // no part.
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                catena.append(w->objectName());
            w = w->nextInFocusChain();
        } while (w != f.txtData);
        QCOMPARE(catena, atteso);
        for (QWidget* senza : QList<QWidget*> { f.Frame1, f.Label5, f.lblPos, f.Priorità })
            QVERIFY2(!(senza->focusPolicy() & Qt::TabFocus), qPrintable(senza->objectName()));
    }

    // The colour follows the days left: green from 3 up, yellow at 2, orange at 1, red today and
    // black for anything past. Both sides of the step from 3 to 2 are tried.
    void dotColour_data()
    {
        QTest::addColumn<int>("giorni");
        QTest::addColumn<QColor>("colore");
        QTest::newRow("in 5 days: green") << 5 << QColor(0, 255, 0);
        QTest::newRow("in 3 days: green") << 3 << QColor(0, 255, 0);
        QTest::newRow("in 2 days: yellow") << 2 << QColor(255, 255, 0);
        QTest::newRow("tomorrow: orange") << 1 << QColor(255, 128, 0);
        QTest::newRow("today: red") << 0 << QColor(255, 0, 0);
        QTest::newRow("yesterday: black") << -1 << QColor(0, 0, 0);
        QTest::newRow("long past: black") << -400 << QColor(0, 0, 0);
    }

    void dotColour()
    {
        QFETCH(int, giorni);
        QFETCH(QColor, colore);
        // An advance of 10 days keeps the farthest row, 5 days ahead, well inside the due view;
        // otherwise there would be no record whose dot could be looked at.
        frmMain& f = avvia({ { QStringLiteral("a"), giorni, 10 } });
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.Priorità->colore(), colore);
        // What is painted, not only what is kept: the middle of the circle.
        const QImage disegno = f.Priorità->grab().toImage();
        // The middle is taken from the picture's own rectangle, so a screen with a scale factor
        // does not move the point off the circle.
        QCOMPARE(QColor(disegno.pixel(disegno.rect().center())), colore);
        QCOMPARE(f.lblPos->text(), QStringLiteral("1/1"));
        QCOMPARE(f.txtData->text(), giornoVisibile(giorni));
    }

    void firstDueRecordOnDisplay()
    {
        // Written out of order on purpose. With 40 days to go against an advance of 5, "lontano"
        // is not due, which leaves three rows sorted by date: -3, 0, 2.
        frmMain& f = avvia({ { QStringLiteral("dopodomani"), 2, 5, QStringLiteral("08:15"),
                                 QStringLiteral("09:45") },
            { QStringLiteral("lontano"), 40, 5 },
            { QStringLiteral("passato"), -3, 5, QStringLiteral("18:00") },
            { QStringLiteral("oggi"), 0, 7 } });
        QVERIFY(f.isVisible());
        // The due view, nearest first: the past one heads it.
        QCOMPARE(f.lblPos->text(), QStringLiteral("1/3"));
        // Positions count from 1, like the first number in the label.
        QCOMPARE(f.Corrente, 1);
        // The record has a start but no end, so the third field has to be empty and not some
        // placeholder.
        QCOMPARE(testiCampi(f),
            QStringList({ giornoVisibile(-3), QStringLiteral("18:00"), QString(),
                QStringLiteral("passato"), QStringLiteral("5") }));
        QCOMPARE(f.Priorità->colore(), QColor(0, 0, 0));
        // The first two buttons lead back and the last two lead on, so on the first of several
        // rows just the last two can be used.
        QCOMPARE(abilitati(f.Record), QList<bool>({ false, false, true, true }));
        QVERIFY(f.chkTutti->isEnabled());
    }

    void rowWithoutTimesAfterOneWithThem()
    {
        // The row without times stands between two that have them, so it is reached once from each
        // side. Text left over from the neighbour would show up in its boxes.
        frmMain& f = avvia({ { QStringLiteral("con orari"), 0, 5, QStringLiteral("09:00"),
                                 QStringLiteral("10:30") },
            { QStringLiteral("senza orari"), 1, 5 },
            { QStringLiteral("di nuovo"), 2, 5, QStringLiteral("11:00"),
                QStringLiteral("12:00") } });
        QCOMPARE(f.txtInizio->text(), QStringLiteral("09:00"));
        QCOMPARE(f.txtFine->text(), QStringLiteral("10:30"));
        clicca(f.Record[2]);
        QCOMPARE(f.lblPos->text(), QStringLiteral("2/3"));
        QCOMPARE(f.txtDescrizione->text(), QStringLiteral("senza orari"));
        QCOMPARE(f.txtInizio->text(), QString());
        QCOMPARE(f.txtFine->text(), QString());
        clicca(f.Record[2]);
        QCOMPARE(f.txtInizio->text(), QStringLiteral("11:00"));
        // One step back, coming this time from a row that shows 11:00 and 12:00.
        clicca(f.Record[1]);
        QCOMPARE(f.txtInizio->text(), QString());
        QCOMPARE(f.txtFine->text(), QString());
    }

    void lastAppointmentDeletedEmptiesTheDisplay()
    {
        frmMain& f = avvia({ { QStringLiteral("unico"), 0, 5, QStringLiteral("09:00"),
            QStringLiteral("10:00") } });
        QCOMPARE(f.txtDescrizione->text(), QStringLiteral("unico"));
        elimina(f);
        // The row is gone from the database itself, and the window stays open and empty instead of
        // ending the program.
        QCOMPARE(m_p.righe(), 0);
        QCOMPARE(testiCampi(f), QStringList(5, QString()));
        QCOMPARE(f.lblPos->text(), QString());
        QVERIFY(f.isVisible());
        QVERIFY(!Generale::terminato());
    }

    // Whenever the view has no rows, whatever was shown before: the five fields and the label
    // empty, the dot white (kept and painted), and no navigation button leading anywhere.
    void nothingToShowLooksTheSame_data()
    {
        QTest::addColumn<QList<Appuntamento>>("righe");
        QTest::addColumn<QString>("azione");
        // Neither is due: 20 days against an advance of 5, and 9 against 3.
        const QList<Appuntamento> nessunoDovuto { { QStringLiteral("lontano"), 20, 5,
                                                      QStringLiteral("09:00") },
            { QStringLiteral("dopo"), 9, 3 } };
        QTest::newRow("nothing due at start") << nessunoDovuto << QString();
        QTest::newRow("Mostra tutti cleared, nothing due")
            << nessunoDovuto << QStringLiteral("mostra tutti, poi no");
        // Here a row remains in the table but not in the due view, unlike the two cases after it,
        // where the table itself becomes empty.
        QTest::newRow("the last due one deleted")
            << QList<Appuntamento> { { QStringLiteral("dovuto"), 0, 5, QStringLiteral("09:00") },
                   { QStringLiteral("lontano"), 20, 5 } }
            << QStringLiteral("elimina");
        QTest::newRow("the last appointment deleted, due today") << QList<Appuntamento> {
            { QStringLiteral("unico"), 0, 5, QStringLiteral("09:00"), QStringLiteral("10:00") }
        } << QStringLiteral("elimina");
        QTest::newRow("the last appointment deleted from the full view")
            << QList<Appuntamento> { { QStringLiteral("unico"), 20, 5 } }
            << QStringLiteral("mostra tutti, elimina");
    }

    void nothingToShowLooksTheSame()
    {
        QFETCH(QList<Appuntamento>, righe);
        // The text is a small script: a leading "mostra tutti" ticks the box, a trailing "poi no"
        // clears it again and a trailing "elimina" deletes the current record. A new row has to
        // keep to these words, since other text would do nothing.
        QFETCH(QString, azione);
        frmMain& f = avvia(righe);
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        if (azione.startsWith(u"mostra tutti")) {
            cliccaCasella(f.chkTutti);
            QVERIFY(f.chkTutti->isChecked());
            // The full view counts every row whether due or not, and a record is on display. The
            // emptiness checked later is therefore the result of clearing and not of a display
            // that was never filled.
            QCOMPARE(f.lblPos->text(), QStringLiteral("1/%1").arg(righe.size()));
            QVERIFY(!f.txtDescrizione->text().isEmpty());
        }
        if (azione.endsWith(u"poi no"))
            cliccaCasella(f.chkTutti);
        if (azione.endsWith(u"elimina"))
            elimina(f);
        // Makes sure that the steps really led to a view or a table without rows before the look
        // is judged.
        QCOMPARE(Generale::rsVista.RecordCount() == 0 || m_p.righe() == 0, true);

        QCOMPARE(testiCampi(f), QStringList(5, QString()));
        QCOMPARE(f.lblPos->text(), QString());
        QCOMPARE(f.Priorità->colore(), QColor(Qt::white));
        const QImage disegno = f.Priorità->grab().toImage();
        // The painted dot is checked beside the stored colour, because a dot that was not
        // repainted would still show the last record's.
        QCOMPARE(QColor(disegno.pixel(disegno.rect().center())), QColor(Qt::white));
        QCOMPARE(abilitati(f.Record), QList<bool>({ false, false, false, false }));
        QVERIFY(f.isVisible());
        QVERIFY(!Generale::terminato());
    }

    void mostraTutti()
    {
        // Against an advance of 5, today and tomorrow are due and 20 days is not: two rows in the
        // due view, three in the full one.
        frmMain& f = avvia({ { QStringLiteral("oggi"), 0, 5 }, { QStringLiteral("domani"), 1, 5 },
            { QStringLiteral("lontano"), 20, 5 } });
        QCOMPARE(f.lblPos->text(), QStringLiteral("1/2"));
        QVERIFY(f.chkTutti->isEnabled());
        // Moving to the second row first makes the return to position 1 visible when the view
        // changes.
        clicca(f.Record[2]);
        QCOMPARE(f.lblPos->text(), QStringLiteral("2/2"));

        // Checked: the full view, back at its first row.
        cliccaCasella(f.chkTutti);
        QVERIFY(f.chkTutti->isChecked());
        QCOMPARE(Generale::rsVista.RecordCount(), 3);
        QCOMPARE(f.lblPos->text(), QStringLiteral("1/3"));
        QCOMPARE(f.txtDescrizione->text(), QStringLiteral("oggi"));
        QCOMPARE(abilitati(f.Record), QList<bool>({ false, false, true, true }));
        QVERIFY(f.chkTutti->isEnabled());
        clicca(f.Record[3]);
        QCOMPARE(f.txtDescrizione->text(), QStringLiteral("lontano"));
        QCOMPARE(f.lblPos->text(), QStringLiteral("3/3"));

        // Clear again: the due view at position 1; some are not due, so the
        // box stays enabled.
        cliccaCasella(f.chkTutti);
        QVERIFY(!f.chkTutti->isChecked());
        QCOMPARE(f.lblPos->text(), QStringLiteral("1/2"));
        QCOMPARE(f.txtDescrizione->text(), QStringLiteral("oggi"));
        QVERIFY(f.chkTutti->isEnabled());

        // In the full view the one that was not due goes: the box keeps its
        // state there, and is disabled once the due view holds everything.
        cliccaCasella(f.chkTutti);
        clicca(f.Record[3]);
        QCOMPARE(f.txtDescrizione->text(), QStringLiteral("lontano"));
        // Two rows remain, both due. The full view does not recompute the box, so it stays enabled
        // until the due view is chosen again and found to hold all of them.
        elimina(f);
        QVERIFY(f.chkTutti->isChecked());
        QVERIFY(f.chkTutti->isEnabled());
        QCOMPARE(f.lblPos->text(), QStringLiteral("1/2"));
        // Clearing the box chooses the due view, which now lacks nothing, so ticking the box again
        // would bring no more rows and it is disabled.
        cliccaCasella(f.chkTutti);
        QVERIFY(!f.chkTutti->isChecked());
        QCOMPARE(f.lblPos->text(), QStringLiteral("1/2"));
        QVERIFY(!f.chkTutti->isEnabled());
    }

    // What counts is the number of rows in the view and not in the table: in the second case three
    // are stored and one is due.
    void oneRowView_data()
    {
        QTest::addColumn<QList<Appuntamento>>("righe");
        QTest::newRow("a single appointment")
            << QList<Appuntamento> { { QStringLiteral("solo"), 1 } };
        QTest::newRow("one due among others")
            << QList<Appuntamento> { { QStringLiteral("solo"), 1 },
                   { QStringLiteral("lontano"), 30 }, { QStringLiteral("dopo"), 12 } };
    }

    void oneRowView()
    {
        QFETCH(QList<Appuntamento>, righe);
        frmMain& f = avvia(righe);
        QCOMPARE(f.lblPos->text(), QStringLiteral("1/1"));
        QCOMPARE(abilitati(f.Record), QList<bool>({ false, false, false, false }));
        // The clicks land on disabled buttons, so neither the position nor the text may change.
        for (PulsanteTesto* p : f.Record)
            clicca(p);
        QCOMPARE(f.lblPos->text(), QStringLiteral("1/1"));
        QCOMPARE(f.txtDescrizione->text(), QStringLiteral("solo"));
    }

    // No close request ends the program or changes anything: not the title bar's close
    // button or the window menu (the window manager's request reaches the window system's
    // window, which asks the widget), not a close event, not close().
    void closeRequestsAreRefused_data()
    {
        // The number selects one of three ways in: the window system's window, the widget itself,
        // or a call to close().
        QTest::addColumn<int>("come");
        QTest::newRow("the window manager's close") << 0;
        QTest::newRow("a close event") << 1;
        QTest::newRow("close()") << 2;
    }

    void closeRequestsAreRefused()
    {
        QFETCH(int, come);
        frmMain& f = avvia({ { QStringLiteral("a"), 0 }, { QStringLiteral("b"), 1 } });
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The second record is shown first, so a refusal that put the display back to the start
        // would be noticed.
        clicca(f.Record[2]);
        const QStringList campi = testiCampi(f);
        const QString posizione = f.lblPos->text();
        const auto file = [this] { return m_p.contenuto(); };
        // The stored content is kept from before the request and compared afterwards, so a write
        // that leaves the display unchanged is found too.
        const QByteArray prima = file();

        QCloseEvent richiesta;
        // A close event starts out accepted, so finding it not accepted later means that the
        // window turned it down.
        if (come == 0)
            QCoreApplication::sendEvent(f.windowHandle(), &richiesta);
        else if (come == 1)
            QCoreApplication::sendEvent(&f, &richiesta);
        else
            QVERIFY(!f.close());
        // Anything the request may have queued, such as the end of the program, gets its chance to
        // run before the checks.
        QCoreApplication::processEvents();

        // In the third case the event was not sent and is still accepted; there the result of
        // close() has already given the answer.
        if (come < 2)
            QVERIFY(!richiesta.isAccepted());
        QVERIFY(!Generale::terminato());
        QVERIFY(f.isVisible());
        QVERIFY(Generale::dbImpegni.aperto());
        QCOMPARE(testiCampi(f), campi);
        QCOMPARE(f.lblPos->text(), posizione);
        QCOMPARE(file(), prima);
        // The refusal is silent: the user gets no question and no notice.
        QVERIFY(MessageBox::shown().isEmpty());
        // The program goes on as before: the next move still works.
        clicca(f.Record[1]);
        QCOMPARE(f.lblPos->text(), QStringLiteral("1/2"));
    }
};

// Unlike the other two suites, this one shows widgets and reads their pixels, so it needs a full
// QApplication.
QTEST_MAIN(TestFrmMain)
#include "tst_frm_main.moc"
