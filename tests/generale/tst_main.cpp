// Main over a real database file with a fake main window: what the pass and the command line
// ask of the window, which message boxes they show and whether the program ends. No widget is
// made: module Generale knows the window only through its interface.

#include "../common/cartella_programma.h"
#include "../common/messaggi_avvio.h"

#include "generale/generale.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// Records every call as a line of text, in order.
class FinestraFinta : public Generale::FinestraPrincipale {
public:
    explicit FinestraFinta(QStringList& registro)
        : m_registro(registro)
    {
    }

    bool mostraTutti = false;
    bool visibileOra = false;

    bool mostraTuttiSpuntato() const override { return mostraTutti; }
    void abilitaMostraTutti(bool abilita) override { nota("mostraTutti", abilita); }
    void abilitaIndietro(bool abilita) override { nota("indietro", abilita); }
    void abilitaAvanti(bool abilita) override { nota("avanti", abilita); }
    void impostaCorrente(int posizione) override
    {
        m_registro.append(QStringLiteral("Corrente %1").arg(posizione));
    }
    void Aggiorna() override
    {
        m_registro.append(
            QStringLiteral("Aggiorna %1")
                .arg(Generale::rsVista.Fields(QStringLiteral("Descrizione")).Value().toString()));
    }
    void mostra() override
    {
        visibileOra = true;
        m_registro.append(QStringLiteral("mostra"));
    }
    bool visibile() const override { return visibileOra; }
    void Modalità_Click(int indice) override
    {
        m_registro.append(QStringLiteral("Modalità_Click %1").arg(indice));
    }

private:
    void nota(const char* cosa, bool abilita)
    {
        m_registro.append(QString::fromLatin1(cosa) + QLatin1String(abilita ? " on" : " off"));
    }
    QStringList& m_registro;
};

class InterfacciaFinta : public Generale::Interfaccia {
public:
    QStringList registro;
    std::unique_ptr<FinestraFinta> f;

    Generale::FinestraPrincipale& finestra() override
    {
        if (!f) {
            registro.append(QStringLiteral("crea"));
            f = std::make_unique<FinestraFinta>(registro);
        }
        return *f;
    }
    Generale::FinestraPrincipale* finestraSeEsiste() override { return f.get(); }
    void distruggiFinestra() override { f.reset(); }
    void nascondiFinestre() override { registro.append(QStringLiteral("nascondi")); }
    void messaggioCritico(const QString& titolo, const QString& testo) override
    {
        registro.append(QStringLiteral("critico %1: %2").arg(titolo, testo));
    }
    void messaggioEsclamativo(const QString& titolo, const QString& testo) override
    {
        registro.append(QStringLiteral("esclamativo %1: %2").arg(titolo, testo));
    }
};

} // namespace

class TestMain : public QObject {
    Q_OBJECT

    std::unique_ptr<CartellaProgramma> m_cartella;
    InterfacciaFinta m_interfaccia;

    void avvia(const QString& comando, bool istanzaPrecedente = false)
    {
        const QDate oggi = m_cartella->oggi();
        Generale::impostaContesto(
            { m_cartella->percorso(), comando, istanzaPrecedente, [oggi] { return oggi; } });
        Generale::Main();
    }

private slots:
    void init()
    {
        m_cartella = std::make_unique<CartellaProgramma>();
        QVERIFY(m_cartella->valida());
        m_cartella->impostaOggi(QDate(2027, 3, 10));
        m_cartella->crea();
        m_interfaccia.registro.clear();
        Generale::impostaInterfaccia(&m_interfaccia);
    }

    void cleanup()
    {
        Generale::ricomincia();
        Generale::impostaInterfaccia(nullptr);
        m_cartella.reset();
    }

    // The first run: the pass's display, then what the command line does with it.
    void firstRun_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QList<Appuntamento>>("righe");
        QTest::addColumn<QStringList>("registro");
        QTest::addColumn<bool>("terminato");

        const QList<Appuntamento> nessuno;
        const QList<Appuntamento> dovuti = { { QStringLiteral("fra due"), 2, 5 },
            { QStringLiteral("domani"), 1, 5 }, { QStringLiteral("lontano"), 40, 5 } };
        const QList<Appuntamento> unoDovuto = { { QStringLiteral("domani"), 1, 5 } };
        const QList<Appuntamento> nessunoDovuto
            = { { QStringLiteral("lontano"), 40, 5 }, { QStringLiteral("lontanissimo"), 90, 5 } };
        const QString parametro = QStringLiteral("critico Errore: ") + parametroNonValido();
        const QString vuoto = QStringLiteral("esclamativo Errore: ") + nessunAppuntamento;
        // What the pass shows of a due view "domani, fra due" with one more row not due.
        const QStringList pass = { "crea", "mostraTutti on", "indietro off", "avanti on",
            "Corrente 1", "Aggiorna domani" };

        // clang-format off
        QTest::newRow("no argument")
            << QString() << dovuti << pass + QStringList { "mostra" } << false;
        QTest::newRow("no argument, one due row: every move button off")
            << QString() << unoDovuto
            << QStringList { "crea", "mostraTutti off", "indietro off", "avanti off", "Corrente 1",
                   "Aggiorna domani", "mostra" } << false;
        QTest::newRow("no argument, none due: shown on an empty view, every move button off")
            << QString() << nessunoDovuto
            << QStringList { "crea", "mostraTutti on", "indietro off", "avanti off", "mostra" } << false;
        QTest::newRow("no argument, empty table: nothing shown, nothing made")
            << QString() << nessuno << QStringList() << false;
        // The two starts set the move buttons for the full list they show, at its first row.
        QTest::newRow("/new")
            << "/new" << dovuti
            << pass + QStringList { "indietro off", "avanti on", "Corrente 1", "mostraTutti off",
                   "mostra", "Modalità_Click 0" } << false;
        QTest::newRow("/new, empty table")
            << "/new" << nessuno
            << QStringList { "crea", "indietro off", "avanti off", "Corrente 1", "mostraTutti off",
                   "mostra", "Modalità_Click 0" } << false;
        QTest::newRow("/edit: the smallest count of the full list")
            << "/edit" << nessunoDovuto
            << QStringList { "crea", "mostraTutti on", "indietro off", "avanti off",
                   "indietro off", "avanti on", "Corrente 1", "Aggiorna lontano",
                   "mostraTutti off", "mostra", "Modalità_Click 1" } << false;
        QTest::newRow("/edit, empty table")
            << "/edit" << nessuno << QStringList { vuoto, "nascondi" } << true;
        QTest::newRow("/x") << "/x" << dovuti << pass + QStringList { parametro, "nascondi" } << true;
        QTest::newRow("/NEW") << "/NEW" << dovuti << pass + QStringList { parametro, "nascondi" } << true;
        QTest::newRow("/Edit") << "/Edit" << dovuti << pass + QStringList { parametro, "nascondi" } << true;
        QTest::newRow("trailing blank") << "/new " << dovuti << pass + QStringList { parametro, "nascondi" } << true;
        QTest::newRow("leading blank") << " /edit" << dovuti << pass + QStringList { parametro, "nascondi" } << true;
        QTest::newRow("without the slash") << "new" << dovuti << pass + QStringList { parametro, "nascondi" } << true;
        QTest::newRow("two arguments") << "/new /edit" << dovuti << pass + QStringList { parametro, "nascondi" } << true;
        QTest::newRow("/x, empty table") << "/x" << nessuno << QStringList { parametro, "nascondi" } << true;
        // clang-format on
    }

    void firstRun()
    {
        QFETCH(QString, comando);
        QFETCH(QList<Appuntamento>, righe);
        QFETCH(QStringList, registro);
        QFETCH(bool, terminato);
        m_cartella->aggiungi(righe);
        avvia(comando);
        QCOMPARE(m_interfaccia.registro, registro);
        QCOMPARE(Generale::terminato(), terminato);
        QVERIFY(Generale::ComandoLetto);
        if (terminato) {
            QCOMPARE(Generale::codiceUscita(), 0);
            QVERIFY(!Generale::dbImpegni.aperto());
        }
    }

    // A second instance is refused before the file is opened.
    void earlierInstanceIsRefused()
    {
        m_cartella->aggiungi({ { QStringLiteral("domani"), 1 } });
        const QByteArray prima = m_cartella->contenuto();
        avvia(QString(), true);
        QCOMPARE(m_interfaccia.registro,
            (QStringList { QStringLiteral("critico Vildaro: ") + altraIstanza, "nascondi" }));
        QVERIFY(Generale::terminato());
        QCOMPARE(m_cartella->contenuto(), prima);
    }

    // A later run reads the command line as empty, whatever it says.
    void laterRunsIgnoreTheCommand_data()
    {
        QTest::addColumn<QString>("primo");
        QTest::newRow("no argument") << QString();
        QTest::newRow("/new") << QStringLiteral("/new");
        QTest::newRow("/edit") << QStringLiteral("/edit");
    }

    void laterRunsIgnoreTheCommand()
    {
        QFETCH(QString, primo);
        m_cartella->aggiungi({ { QStringLiteral("domani"), 1 }, { QStringLiteral("fra due"), 2 } });
        avvia(primo);
        for (const QString& dopo : { QStringLiteral("/x"), QStringLiteral("/new") }) {
            m_interfaccia.registro.clear();
            avvia(dopo);
            QCOMPARE(m_interfaccia.registro,
                (QStringList { "mostraTutti off", "indietro off", "avanti on", "Corrente 1",
                    "Aggiorna domani", "mostra" }));
        }
        QVERIFY(!Generale::terminato());
    }

    // "Mostra tutti" checked: the full view, and the box keeps its state.
    void showAllKeepsTheBox()
    {
        m_cartella->aggiungi(
            { { QStringLiteral("lontano"), 40 }, { QStringLiteral("domani"), 1 } });
        avvia(QString());
        m_interfaccia.f->mostraTutti = true;
        m_interfaccia.registro.clear();
        Generale::Main();
        QCOMPARE(m_interfaccia.registro,
            (QStringList {
                "indietro off", "avanti on", "Corrente 1", "Aggiorna domani", "mostra" }));
        QCOMPARE(Generale::rsVista.RecordCount(), 2);
    }

    // The pass counts from the clock's day, read once.
    void countsFromTheClock()
    {
        m_cartella->aggiungi({ { QStringLiteral("domani"), 1, 30 } });
        int letture = 0;
        const QDate giorno(2027, 3, 5); // five days before the rows' today
        Generale::impostaContesto({ m_cartella->percorso(), QString(), false, [&] {
                                       ++letture;
                                       return giorno;
                                   } });
        Generale::Main();
        QCOMPARE(letture, 1);
        Generale::rsVista.MoveFirst();
        QCOMPARE(
            Generale::rsVista.Fields(QStringLiteral("Differenza")).Value(), QVariant(qint64(6)));
    }
};

QTEST_GUILESS_MAIN(TestMain)
#include "tst_main.moc"
