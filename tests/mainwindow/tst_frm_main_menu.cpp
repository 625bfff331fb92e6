// The side menu of the real main window over a real database: "C", "I" and "E" slide open under
// the pointer and shut again, a click leaves the button at rest before its dialog opens, the
// dialogs are modal over the window, "E" ends the program, and what the settings dialog saves
// acts at the next refresh pass.

#include "common/avvisi_attesi.h"
#include "common/programma_di_prova.h"
#include "common/puntatore_di_sistema.h"

#include "about/frm_info.h"
#include "settings/frm_config.h"
#include "widgets/pulsante_menu.h"

#include <QAccessible>
#include <QApplication>
#include <QRadioButton>
#include <QTest>

namespace Capture = Platform::MouseCapture;
using namespace Qt::StringLiterals;

class TestFrmMainMenu : public QObject {
    Q_OBJECT

    ProgrammaDiProva m_p;
    // In the window's pixels, clear of the menu even when open: "C" at 900 twips is 60 pixels wide
    // and ends at x = 320, so it reaches left to 261.
    const QPoint m_fuori { 150, 100 };

    QWidget* finestra() { return &m_p.finestra(); }
    PulsanteMenu* menu(int i)
    {
        auto* p = qobject_cast<PulsanteMenu*>(m_p.pulsante(QStringLiteral("Menù(%1)").arg(i)));
        // The cast gives null for a button of another class too; throwing stops the test before a
        // caller uses the pointer.
        if (!p)
            throw std::runtime_error("the side menu's button is no PulsanteMenu");
        return p;
    }
    void muoviInFinestra(QPoint dove) { QTest::mouseMove(finestra(), dove); }
    // Mapped at the time of the call, since an opening button moves its left edge.
    void muoviSu(QWidget* p, QPoint dove) { muoviInFinestra(p->mapTo(finestra(), dove)); }

    void avvia()
    {
        // One not due, so that "Mostra tutti" is enabled.
        m_p.aggiungi({ { QStringLiteral("uno"), 1 }, { QStringLiteral("ieri"), -1 },
            { QStringLiteral("lontano"), 100, 5 } });
        m_p.avvia();
        QVERIFY(QTest::qWaitForWindowActive(finestra()));
        // Two moves, so that the last one changes the position wherever the pointer was left: if
        // it already stood on m_fuori, the first takes it 10 pixels away.
        muoviInFinestra(m_fuori + QPoint(10, 0));
        muoviInFinestra(m_fuori);
        QCOMPARE(Capture::holder(), nullptr);
    }

    // aperta and cima are in twips, 15 to a pixel: tops of 240, 600 and 960 are pixel rows 16, 40
    // and 64. aperta is the least width asked for, not the exact one.
    static void righeMenu()
    {
        QTest::addColumn<int>("indice");
        QTest::addColumn<QString>("lettera");
        QTest::addColumn<QString>("didascalia");
        QTest::addColumn<int>("aperta");
        QTest::addColumn<int>("cima");
        QTest::newRow("C") << 0 << QStringLiteral("C") << QStringLiteral("Configura") << 900 << 240;
        QTest::newRow("I") << 1 << QStringLiteral("I") << QStringLiteral("Info") << 500 << 600;
        QTest::newRow("E") << 2 << QStringLiteral("E") << QStringLiteral("Esci") << 500 << 960;
    }

private slots:
    void initTestCase() { PulsanteMenu::impostaPausaPasso(0); }
    void init()
    {
        soloAvvisiAttesi();
        m_p.prepara();
    }
    void cleanup() { m_p.chiudi(); }

    void hoverOpensAndLeavingCloses_data() { righeMenu(); }
    void hoverOpensAndLeavingCloses()
    {
        SALTA_SENZA_PUNTATORE();
        QFETCH(int, indice);
        QFETCH(QString, lettera);
        QFETCH(QString, didascalia);
        QFETCH(int, aperta);
        QFETCH(int, cima);
        avvia();
        PulsanteMenu* b = menu(indice);
        const QRect riposo(4560 / 15, cima / 15, 255 / 15, 255 / 15);
        QCOMPARE(b->geometry(), riposo);
        QCOMPARE(b->didascalia(), lettera);

        muoviSu(b, QPoint(5, 5));
        QCOMPARE(Capture::holder(), b);
        QCOMPARE(b->geometry(), riposo);
        muoviSu(b, QPoint(6, 6));
        QVERIFY(b->larghezzaTwip() >= aperta);
        QCOMPARE(b->didascalia(), didascalia);
        QVERIFY(b->carattereAttuale().bold());
        QCOMPARE(b->coloreAttuale(), QColor(0, 0, 255));
        QCOMPARE(b->geometry().right(), riposo.right());
        // Open, it is what the pointer finds there, above the frame and the dot.
        QCOMPARE(finestra()->childAt(b->mapTo(finestra(), QPoint(2, 8))), b);

        muoviInFinestra(m_fuori);
        QCOMPARE(b->larghezzaTwip(), 255);
        QCOMPARE(b->geometry(), riposo);
        QCOMPARE(b->didascalia(), lettera);
        QVERIFY(!b->carattereAttuale().bold());
        QCOMPARE(b->coloreAttuale(), QColor(0, 0, 0));
        QCOMPARE(Capture::holder(), nullptr);
    }

    void clickOpensItsDialogAtRest_data()
    {
        QTest::addColumn<int>("indice");
        QTest::addColumn<QString>("classe");
        QTest::addColumn<QString>("titolo");
        QTest::newRow("C") << 0 << QStringLiteral("frmConfig") << QStringLiteral("Configura");
        QTest::newRow("I") << 1 << QStringLiteral("frmInfo") << QStringLiteral("Info");
    }
    void clickOpensItsDialogAtRest()
    {
        SALTA_SENZA_PUNTATORE();
        QFETCH(int, indice);
        QFETCH(QString, classe);
        QFETCH(QString, titolo);
        avvia();
        m_p.lasciaAprireLeScatole();
        PulsanteMenu* b = menu(indice);
        bool aRiposo = false;
        bool modale = false;
        bool sopraLaFinestra = false;
        ModalCloser chiudi([&](QWidget* dialogo) {
            aRiposo = b->aRiposo() && b->larghezzaTwip() == 255;
            modale = dialogo->isModal() && QApplication::activeModalWidget() == dialogo;
            sopraLaFinestra = dialogo->parentWidget() == finestra();
            static_cast<FinestraFissa*>(dialogo)->chiudiModale();
        });
        muoviSu(b, QPoint(5, 5));
        muoviSu(b, QPoint(6, 6));
        QVERIFY(!b->aRiposo());
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() - 5, 5));
        QVERIFY(chiudi.done());
        QCOMPARE(chiudi.seen().objectName, classe);
        QCOMPARE(chiudi.seen().title, titolo);
        QVERIFY(aRiposo);
        QVERIFY(modale);
        QVERIFY(sopraLaFinestra);
        // Unloaded when closed, and the program goes on.
        QCOMPARE(finestra()->findChild<QWidget*>(classe), nullptr);
        QVERIFY(!Generale::terminato());
        QVERIFY(finestra()->isVisible());
    }

    // A minimise from a title bar that offers one hides the dialog: it stays open, and comes
    // back with what was chosen. The dialogs are dialogs to assistive technology, the main window
    // a frame.
    void minimisedDialogComesBackAsItWasLeft_data()
    {
        QTest::addColumn<int>("indice");
        QTest::newRow("C") << 0;
        QTest::newRow("I") << 1;
    }
    void minimisedDialogComesBackAsItWasLeft()
    {
        QFETCH(int, indice);
        avvia();
        m_p.lasciaAprireLeScatole();
        QCOMPARE(QAccessible::queryAccessibleInterface(finestra())->role(), QAccessible::Window);
        QStringList visto;
        ModalCloser chiudi([&](QWidget* dialogo) {
            visto << QString::number(int(QAccessible::queryAccessibleInterface(dialogo)->role()));
            auto* config = dynamic_cast<frmConfig*>(dialogo);
            if (config)
                QTest::mouseClick(config->chkElimina[1], Qt::LeftButton, {}, QPoint(6, 8));
            dialogo->setWindowState(Qt::WindowMinimized);
            QApplication::processEvents();
            visto << (QApplication::activeModalWidget() == dialogo ? u"still open"_s : u"gone"_s);
            dialogo->setWindowState(Qt::WindowNoState);
            dialogo->show();
            QApplication::processEvents();
            if (config)
                visto << (config->chkElimina[1]->isChecked() ? u"kept"_s : u"lost"_s);
            static_cast<FinestraFissa*>(dialogo)->chiudiModale();
        });
        ProgrammaDiProva::clic(menu(indice));
        QVERIFY(chiudi.done());
        QStringList atteso { QString::number(int(QAccessible::Dialog)), u"still open"_s };
        if (indice == 0)
            atteso << u"kept"_s;
        QCOMPARE(visto, atteso);
        QVERIFY(finestra()->isVisible());
    }

    // A letter that takes the keyboard's focus opens to its caption and shuts when the focus
    // goes on; assistive technology reads the letters as C, I, E whichever is open.
    void focusOpensTheLetterAndKeepsTheOrder_data() { righeMenu(); }
    void focusOpensTheLetterAndKeepsTheOrder()
    {
        QFETCH(int, indice);
        QFETCH(QString, didascalia);
        QFETCH(int, aperta);
        avvia();
        const auto ordine = [this] {
            QStringList nomi;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(finestra());
            for (int i = 0; i < a->childCount(); ++i) {
                const QString nome = a->child(i)->text(QAccessible::Name);
                if (nome == u"Configura" || nome == u"Info" || nome == u"Esci")
                    nomi << nome;
            }
            return nomi;
        };
        const QStringList lettere { u"Configura"_s, u"Info"_s, u"Esci"_s };
        QCOMPARE(ordine(), lettere);
        PulsanteMenu* b = menu(indice);
        b->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(b->hasFocus());
        QVERIFY(b->larghezzaTwip() >= aperta);
        QCOMPARE(b->didascalia(), didascalia);
        QCOMPARE(ordine(), lettere);
        // Open, it lies over what is beside it.
        QCOMPARE(finestra()->childAt(b->mapTo(finestra(), QPoint(2, 8))), b);
        QTest::keyClick(b, Qt::Key_Tab);
        QVERIFY(b->aRiposo());
        QCOMPARE(ordine(), lettere);
    }

    void eEndsTheProgram()
    {
        avvia();
        PulsanteMenu* b = menu(2);
        muoviSu(b, QPoint(5, 5));
        muoviSu(b, QPoint(6, 6));
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() - 5, 5));
        QVERIFY(Generale::terminato());
        QCOMPARE(Generale::codiceUscita(), 0);
        QVERIFY(!finestra()->isVisible());
        QVERIFY(Generale::rsVista.assente());
    }

    // The settings dialog writes the row; the next refresh pass (here "Mostra tutti") purges by
    // it. Nothing is purged while the dialog is open or right after it closes.
    void savedPolicyActsAtTheNextPass()
    {
        avvia();
        m_p.lasciaAprireLeScatole();
        QCOMPARE(m_p.righeNelFile().size(), 3);
        ModalCloser salva([](QWidget* w) {
            auto* dialogo = static_cast<frmConfig*>(w);
            QTest::mouseClick(dialogo->chkElimina[1], Qt::LeftButton, {}, QPoint(6, 8));
            // This click has to close the dialog as well as save, since the click on the menu
            // below returns only then.
            ProgrammaDiProva::clic(dialogo->Pulsante[0]);
        });
        ProgrammaDiProva::clic(menu(0));
        QVERIFY(salva.done());
        QCOMPARE(m_p.righeNelFile().size(), 3);

        QTest::mouseClick(m_p.spunta(QStringLiteral("chkTutti")), Qt::LeftButton, {}, QPoint(6, 6));
        // Only "ieri" lies in the past, so 3 - 1 = 2 rows stay; "lontano", not yet due, must
        // survive too.
        const auto righe = m_p.righeNelFile();
        QCOMPARE(righe.size(), 2);
        for (const auto& riga : righe)
            QVERIFY(riga.value(QStringLiteral("Descrizione")).toString() != u"ieri");
    }
};

QTEST_MAIN(TestFrmMainMenu)
#include "tst_frm_main_menu.moc"
