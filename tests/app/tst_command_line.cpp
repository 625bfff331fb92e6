// The command line of a real start over a real database: "/new" and "/edit" open the main window
// in edit mode, "/edit" with nothing to edit and any other argument are refused and end the
// program, the refusal comes after the pass, and the command is acted on at the first run only.

#include "common/avvisi_attesi.h"
#include "common/messaggi_avvio.h"
#include "common/programma_di_prova.h"

#include "app/avvio.h"

#include <QPushButton>
#include <QTest>

using Icon = Platform::MessageBox::Icon;
using Platform::MessageBox;

class TestCommandLine : public QObject {
    Q_OBJECT

    ProgrammaDiProva m_p;

    QStringList descrizioniNelFile()
    {
        QStringList d;
        for (const QVariantMap& r : m_p.righeNelFile())
            d.append(r.value(QStringLiteral("Descrizione")).toString());
        return d;
    }

    // The window in edit mode as the two starts leave it.
    void verificaModifica(bool cambio, const QString& posizione)
    {
        frmMain& f = m_p.finestra();
        QVERIFY(f.isVisible());
        QVERIFY(m_p.inModalitàModifica());
        QCOMPARE(f.InModifica, cambio);
        QCOMPARE(m_p.posizione(), posizione);
        QVERIFY(!m_p.spunta(QStringLiteral("chkTutti"))->isEnabled());
        QCOMPARE(m_p.modalità(0)->didascalia(), QStringLiteral("Salva"));
        QCOMPARE(m_p.modalità(1)->didascalia(), QStringLiteral("Annulla"));
        QVERIFY(!m_p.modalità(2)->isEnabled());
        QVERIFY(m_p.casella(QStringLiteral("txtAnticipo"))->isVisible());
        QVERIFY(!Generale::terminato());
    }

    // The program has ended: nothing on screen.
    void verificaTerminato()
    {
        QVERIFY(Generale::terminato());
        QCOMPARE(visibleTopLevels(), QStringList());
    }

private slots:
    void init()
    {
        soloAvvisiAttesi();
        m_p.prepara();
    }
    void cleanup() { m_p.chiudi(); }

    void newOnAnEmptyDatabase()
    {
        m_p.avvia(QStringLiteral("/new"));
        QCOMPARE(scatoleMostrate(), QStringList());
        verificaModifica(false, QStringLiteral("new"));
        QCOMPARE(m_p.campi(), QStringList(5, QString()));

        // The edit ends like any other; the refresh enables "Mostra tutti" again when some
        // appointment is not due.
        QTest::keyClicks(
            m_p.casella(QStringLiteral("txtData")), Base::testoVisibile(m_p.oggi().addDays(40)));
        QTest::keyClicks(m_p.casella(QStringLiteral("txtAnticipo")), QStringLiteral("5"));
        QTest::keyClicks(m_p.casella(QStringLiteral("txtDescrizione")), QStringLiteral("primo"));
        ProgrammaDiProva::clic(m_p.modalità(0));
        QCOMPARE(scatoleMostrate(), QStringList());
        QVERIFY(!m_p.inModalitàModifica());
        QCOMPARE(descrizioniNelFile(), QStringList { QStringLiteral("primo") });
        QVERIFY(m_p.spunta(QStringLiteral("chkTutti"))->isEnabled());
    }

    void newWithAppointments()
    {
        m_p.aggiungi({ { QStringLiteral("uno"), 1 }, { QStringLiteral("lontano"), 50, 5 } });
        m_p.avvia(QStringLiteral("/new"));
        QCOMPARE(scatoleMostrate(), QStringList());
        verificaModifica(false, QStringLiteral("new"));
        QCOMPARE(m_p.campi(), QStringList(5, QString()));

        ProgrammaDiProva::clic(m_p.modalità(1));
        QVERIFY(!m_p.inModalitàModifica());
        // Back to the due view, with "Mostra tutti" enabled for the appointment not due.
        QCOMPARE(m_p.posizione(), QStringLiteral("1/1"));
        QCOMPARE(m_p.casella(QStringLiteral("txtDescrizione"))->text(), QStringLiteral("uno"));
        QVERIFY(m_p.spunta(QStringLiteral("chkTutti"))->isEnabled());
    }

    // Nothing to edit: the message, then the end, also when this very pass purged everything.
    void editWithNothingToEdit_data()
    {
        QTest::addColumn<bool>("purgatoOra");
        QTest::newRow("empty database") << false;
        QTest::newRow("every appointment purged now") << true;
    }

    void editWithNothingToEdit()
    {
        QFETCH(bool, purgatoOra);
        if (purgatoOra) {
            m_p.aggiungi(
                { { QStringLiteral("ieri"), -1 }, { QStringLiteral("l'altro ieri"), -2 } });
            m_p.impostaPolitica(1, 1);
        }
        MessageBox::setNextAnswer(QMessageBox::Ok);
        m_p.avvia(QStringLiteral("/edit"));
        QCOMPARE(scatoleMostrate(),
            QStringList {
                scatola(Icon::Exclamation, QStringLiteral("Errore"), nessunAppuntamento) });
        verificaTerminato();
        QCOMPARE(m_p.righeNelFile(), QList<QVariantMap>());
    }

    // Only appointments that are not due: the nearest is opened for change, at 1 of them all.
    void editWithOnlyAppointmentsNotDue()
    {
        m_p.aggiungi({ { QStringLiteral("lontano"), 60, 5, QStringLiteral("18") },
            { QStringLiteral("vicino"), 40, 5, QStringLiteral("09:15") } });
        m_p.avvia(QStringLiteral("/edit"));
        QCOMPARE(scatoleMostrate(), QStringList());
        verificaModifica(true, QStringLiteral("1/2"));
        QCOMPARE(m_p.campi(),
            (QStringList { Base::testoVisibile(m_p.oggi().addDays(40)), QStringLiteral("09:15"),
                QString(), QStringLiteral("5"), QStringLiteral("vicino") }));

        // Salva changes that appointment.
        QLineEdit* descrizione = m_p.casella(QStringLiteral("txtDescrizione"));
        descrizione->selectAll();
        QTest::keyClicks(descrizione, QStringLiteral("vicino, cambiato"));
        ProgrammaDiProva::clic(m_p.modalità(0));
        QCOMPARE(scatoleMostrate(), QStringList());
        QVERIFY(!m_p.inModalitàModifica());
        QCOMPARE(descrizioniNelFile(),
            (QStringList { QStringLiteral("lontano"), QStringLiteral("vicino, cambiato") }));
        QVERIFY(m_p.spunta(QStringLiteral("chkTutti"))->isEnabled());
    }

    // The two starts show the full list: the navigation buttons are set for it, at its first
    // row, whatever the pass set for the due view; walking to the end and back, the label
    // always names the row on display.
    void navigationAfterTheStart_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<int>("dovuti");
        QTest::addColumn<int>("lontani");
        QTest::newRow("/edit, none due") << QStringLiteral("/edit") << 0 << 2;
        QTest::newRow("/edit, one due of three") << QStringLiteral("/edit") << 1 << 2;
        QTest::newRow("/edit, all due") << QStringLiteral("/edit") << 3 << 0;
        QTest::newRow("/edit, a single one") << QStringLiteral("/edit") << 0 << 1;
        QTest::newRow("/new, none due") << QStringLiteral("/new") << 0 << 2;
        QTest::newRow("/new, one due of three") << QStringLiteral("/new") << 1 << 2;
        QTest::newRow("/new, empty database") << QStringLiteral("/new") << 0 << 0;
    }

    void navigationAfterTheStart()
    {
        QFETCH(QString, comando);
        QFETCH(int, dovuti);
        QFETCH(int, lontani);
        QList<AppuntamentoDovuto> righe;
        QStringList ordine; // the full list, nearest first
        for (int i = 1; i <= dovuti; ++i) {
            righe.append({ QStringLiteral("d%1").arg(i), i, 30 });
            ordine.append(QStringLiteral("d%1").arg(i));
        }
        for (int i = 1; i <= lontani; ++i) {
            righe.append({ QStringLiteral("l%1").arg(i), 40 + i, 5 });
            ordine.append(QStringLiteral("l%1").arg(i));
        }
        m_p.aggiungi(righe);
        m_p.avvia(comando);
        QCOMPARE(scatoleMostrate(), QStringList());
        const int n = int(ordine.size());
        const auto stati = [this] {
            QString s;
            for (int i = 0; i < 4; ++i)
                s += m_p.record(i)->isEnabled() ? u'E' : u'd';
            return s;
        };
        const auto descrizione
            = [this] { return m_p.casella(QStringLiteral("txtDescrizione"))->text(); };
        QCOMPARE(stati(), n > 1 ? QStringLiteral("ddEE") : QStringLiteral("dddd"));
        if (comando == u"/edit") {
            QCOMPARE(m_p.posizione(), QStringLiteral("1/%1").arg(n));
            QCOMPARE(descrizione(), ordine.first());
        }
        for (int riga = 2; riga <= n; ++riga) {
            ProgrammaDiProva::clic(m_p.record(2));
            QCOMPARE(m_p.posizione(), QStringLiteral("%1/%2").arg(riga).arg(n));
            QCOMPARE(descrizione(), ordine[riga - 1]);
        }
        if (n > 1)
            QCOMPARE(stati(), QStringLiteral("EEdd"));
        for (int riga = n - 1; riga >= 1; --riga) {
            ProgrammaDiProva::clic(m_p.record(1));
            QCOMPARE(m_p.posizione(), QStringLiteral("%1/%2").arg(riga).arg(n));
            QCOMPARE(descrizione(), ordine[riga - 1]);
        }
        if (n > 1)
            QCOMPARE(stati(), QStringLiteral("ddEE"));
        QVERIFY(m_p.inModalitàModifica());
        QVERIFY(!Generale::terminato());
    }

    // The first of the full list is the smallest day count, a past one included, not the first
    // due one.
    void editOpensTheSmallestDayCount()
    {
        m_p.aggiungi({ { QStringLiteral("fra tre giorni"), 3 },
            { QStringLiteral("due giorni fa"), -2 }, { QStringLiteral("lontano"), 40, 5 } });
        m_p.avvia(QStringLiteral("/edit"));
        verificaModifica(true, QStringLiteral("1/3"));
        QCOMPARE(
            m_p.casella(QStringLiteral("txtDescrizione"))->text(), QStringLiteral("due giorni fa"));
    }

    // The box on screen and the end; every other wrong text is a row of tst_main's table.
    void wrongArgumentIsRefused_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<bool>("conAppuntamenti");
        QTest::newRow("/x") << QStringLiteral("/x") << true;
        QTest::newRow("/x, empty database") << QStringLiteral("/x") << false;
    }

    void wrongArgumentIsRefused()
    {
        QFETCH(QString, comando);
        QFETCH(bool, conAppuntamenti);
        if (conAppuntamenti)
            m_p.aggiungi({ { QStringLiteral("uno"), 1 } });
        MessageBox::setNextAnswer(QMessageBox::Ok);
        m_p.avvia(comando);
        QCOMPARE(scatoleMostrate(),
            QStringList {
                scatola(Icon::Critical, QStringLiteral("Errore"), parametroNonValido()) });
        verificaTerminato();
    }

    // The arguments reach the comparison joined by single blanks.
    void argumentsAreJoinedBySingleBlanks()
    {
        m_p.aggiungi({ { QStringLiteral("uno"), 1 } });
        MessageBox::setNextAnswer(QMessageBox::Ok);
        Avvio::esegui(m_p.cartella(), { QStringLiteral("/new"), QString() }, false);
        QCOMPARE(scatoleMostrate(),
            QStringList {
                scatola(Icon::Critical, QStringLiteral("Errore"), parametroNonValido()) });
        verificaTerminato();
    }

    // By the time the refusal is on screen the pass has rewritten every count and purged: the
    // box is let open for real and the file read while it is.
    void refusalComesAfterThePass()
    {
        m_p.aggiungi({ { QStringLiteral("ieri"), -1 }, { QStringLiteral("fra tre giorni"), 3 },
            { QStringLiteral("fra un anno"), 365, 5 } });
        m_p.impostaPolitica(1, 1);
        m_p.lasciaAprireLeScatole();

        QList<QVariantMap> durante;
        QString testoVisto;
        ModalCloser chiudi([&](QWidget* w) {
            durante = m_p.righeNelFile();
            auto* box = qobject_cast<QMessageBox*>(w);
            testoVisto = box ? box->text() : QString();
            if (box && box->button(QMessageBox::Ok))
                box->button(QMessageBox::Ok)->click();
            else
                w->close();
        });
        m_p.avvia(QStringLiteral("/x"));

        QVERIFY(chiudi.done());
        QCOMPARE(testoVisto,
            QString(parametroNonValido()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QMap<QString, QVariant> conteggi;
        for (const QVariantMap& r : durante)
            conteggi.insert(r.value(QStringLiteral("Descrizione")).toString(),
                r.value(QStringLiteral("Differenza")));
        QCOMPARE(conteggi,
            (QMap<QString, QVariant> { { QStringLiteral("fra tre giorni"), qint64(3) },
                { QStringLiteral("fra un anno"), qint64(365) } }));
        QCOMPARE(m_p.righeNelFile(), durante);
        verificaTerminato();
    }

    // Whatever the first run did with the command, a later run reads it as empty.
    void commandReadOnTheFirstRunOnly_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::newRow("no argument") << QString();
        QTest::newRow("/new") << QStringLiteral("/new");
        QTest::newRow("/edit") << QStringLiteral("/edit");
    }

    void commandReadOnTheFirstRunOnly()
    {
        QFETCH(QString, comando);
        m_p.aggiungi({ { QStringLiteral("uno"), 1 }, { QStringLiteral("due"), 2 } });
        m_p.avvia(comando);
        QCOMPARE(m_p.inModalitàModifica(), !comando.isEmpty());
        QVERIFY(Generale::ComandoLetto);
        if (m_p.inModalitàModifica()) {
            // Annulla runs the pass again: it must not open edit mode once more.
            ProgrammaDiProva::clic(m_p.modalità(1));
            QVERIFY(!m_p.inModalitàModifica());
            QCOMPARE(m_p.posizione(), QStringLiteral("1/2"));
            QVERIFY(!m_p.spunta(QStringLiteral("chkTutti"))->isEnabled());
        }

        // Even a wrong argument is no longer looked at.
        Generale::impostaContesto({ m_p.cartella(), QStringLiteral("/x"), false });
        Generale::Main();
        Generale::impostaContesto({ m_p.cartella(), QStringLiteral("/new"), false });
        Generale::Main();
        QCOMPARE(scatoleMostrate(), QStringList());
        QVERIFY(!Generale::terminato());
        QVERIFY(m_p.finestra().isVisible());
        QVERIFY(!m_p.inModalitàModifica());
    }
};

QTEST_MAIN(TestCommandLine)
#include "tst_command_line.moc"
