// Main over a real database file with a fake main window: what the pass and the command line
// ask of the window, which message boxes they show and whether the program ends. No widget is
// made: module Generale knows the window only through its interface.

#include "common/avvisi_attesi.h"
#include "common/cartella_programma.h"
#include "common/connessione_esterna.h"
#include "common/file_di_prova.h"
#include "common/messaggi_avvio.h"

#include "generale/generale.h"
#include "store/database.h"
#include "store/impostazione_password.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <chrono>
#include <optional>

namespace {

// Records every call as a line of text, in order.
class FinestraFinta : public Generale::FinestraPrincipale {
public:
    // The window keeps a reference to the list, not a copy, so the list must outlive it. In
    // InterfacciaFinta `registro` is declared before `f`, and members are destroyed in reverse
    // order, so the window goes first.
    explicit FinestraFinta(QStringList& registro)
        : m_registro(registro)
    {
    }

    // Stands for the state of the check box. A test sets it by hand through InterfacciaFinta::f,
    // and Main reads it back through mostraTuttiSpuntato, which leaves no line in the log.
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
        // The text comes from the row rsVista stands on at the moment of the call. "Aggiorna
        // domani" therefore proves both that the window was refreshed and that the view's cursor
        // had already been moved to that row.
        m_registro.append(
            QStringLiteral("Aggiorna %1")
                .arg(Generale::rsVista.Fields(QStringLiteral("Descrizione")).Value().toString()));
    }
    void mostra() override
    {
        // Set before the line is logged, so visibile() answers true from the first call of
        // mostra() on. Nothing in this class sets it back: a hidden window would have to be a new
        // one.
        visibileOra = true;
        m_registro.append(QStringLiteral("mostra"));
    }
    bool visibile() const override { return visibileOra; }
    void Modalità_Click(int indice) override
    {
        m_registro.append(QStringLiteral("Modalità_Click %1").arg(indice));
    }

private:
    // Turns a switch into one line: abilitaIndietro(false) is logged as "indietro off". The
    // expected lists in the tests spell these words out, so a change here changes them all.
    void nota(const char* cosa, bool abilita)
    {
        m_registro.append(QString::fromLatin1(cosa) + QLatin1String(abilita ? " on" : " off"));
    }
    QStringList& m_registro;
};

// Owns the fake window and shares one log with it, so that window calls and message boxes stand in
// a single sequence. The tests compare that sequence whole, which fixes the order between a box
// and the window under it.
class InterfacciaFinta : public Generale::Interfaccia {
public:
    QStringList registro;
    std::unique_ptr<FinestraFinta> f;

    // Makes the window at the first request and logs "crea" just that once. A list without "crea"
    // thus shows that the window of an earlier run was used again, or that none was asked for.
    Generale::FinestraPrincipale& finestra() override
    {
        if (!f) {
            registro.append(QStringLiteral("crea"));
            f = std::make_unique<FinestraFinta>(registro);
        }
        return *f;
    }
    // Answers null until finestra() has been called, and neither makes a window nor writes a line.
    // A caller that only wants to know whether there is a window leaves no trace in the log.
    Generale::FinestraPrincipale* finestraSeEsiste() override { return f.get(); }
    // Drops the window without a line in the log. The next finestra() then makes a fresh one and
    // logs "crea" again, with `mostraTutti` and `visibileOra` back to false.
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
    // One object serves every test of the class. init() clears its log but not its window, so the
    // window of one test has to be dropped through distruggiFinestra before the next test can see
    // "crea".
    InterfacciaFinta m_interfaccia;

    void avvia(const QString& comando, bool istanzaPrecedente = false)
    {
        // The day is copied into the lambda, because the context outlives this call:
        // showAllKeepsTheBox runs Main again later without setting a new one.
        const QDate oggi = m_cartella->oggi();
        Generale::impostaContesto(
            { m_cartella->percorso(), comando, istanzaPrecedente, [oggi] { return oggi; } });
        Generale::Main();
    }

private slots:
    // Builds a fresh folder and database for each data row. The fixed day, 10 March 2027, is what
    // the day offsets given to aggiungi() count from: offset 1 is 11 March, offset -1 is 9 March.
    void init()
    {
        soloAvvisiAttesi();
        m_cartella = std::make_unique<CartellaProgramma>();
        QVERIFY(m_cartella->valida());
        m_cartella->impostaOggi(QDate(2027, 3, 10));
        m_cartella->crea();
        m_interfaccia.registro.clear();
        Generale::impostaInterfaccia(&m_interfaccia);
    }

    // The order matters: ricomincia() runs while the interface is still set, then the pointer is
    // cleared, and the folder object goes last, when the module has been reset.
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
        // Each row is a description, an offset in days and its Anticipo. A row is due when its
        // count is not above Anticipo: 2 and 1 are within 5, 40 is not. "fra due" is written first
        // on purpose, so that "domani" at the head of the view shows that the view is sorted by
        // day and not by order of writing.
        const QList<Appuntamento> dovuti = { { QStringLiteral("fra due"), 2, 5 },
            { QStringLiteral("domani"), 1, 5 }, { QStringLiteral("lontano"), 40, 5 } };
        const QList<Appuntamento> unoDovuto = { { QStringLiteral("domani"), 1, 5 } };
        const QList<Appuntamento> nessunoDovuto
            = { { QStringLiteral("lontano"), 40, 5 }, { QStringLiteral("lontanissimo"), 90, 5 } };
        // The same two message lines end several rows below. They hold the title as well as the
        // text, since messaggioCritico and messaggioEsclamativo log both.
        const QString parametro = QStringLiteral("critico Errore: ") + parametroNonValido();
        const QString vuoto = QStringLiteral("esclamativo Errore: ") + nessunAppuntamento;
        // What the pass shows of a due view "domani, fra due" with one more row not due.
        const QStringList pass = { "crea", "mostraTutti on", "indietro off", "avanti on",
            "Corrente 1", "Aggiorna domani" };

        // clang-format off
        QTest::newRow("no argument")
            << QString() << dovuti << pass + QStringList { "mostra" } << false;
        // With one row in the table the due view already holds everything, so "show all" has
        // nothing to add and is switched off. One row also has no neighbour, so both move buttons
        // are off.
        QTest::newRow("no argument, one due row: every move button off")
            << QString() << unoDovuto
            << QStringList { "crea", "mostraTutti off", "indietro off", "avanti off", "Corrente 1",
                   "Aggiorna domani", "mostra" } << false;
        // There is no "Corrente" and no "Aggiorna" here: the due view is empty, so there is no row
        // to stand on. "mostraTutti on" still offers the two rows that are not due.
        QTest::newRow("no argument, none due: shown on an empty view, every move button off")
            << QString() << nessunoDovuto
            << QStringList { "crea", "mostraTutti on", "indietro off", "avanti off", "mostra" } << false;
        // The empty list also says that finestra() was never called, since that would log "crea".
        // The program is not ended either: `terminato` stays false.
        QTest::newRow("no argument, empty table: nothing shown, nothing made")
            << QString() << nessuno << QStringList() << false;
        // The two starts set the move buttons for the full list they show, at its first row.
        QTest::newRow("/new")
            << "/new" << dovuti
            << pass + QStringList { "indietro off", "avanti on", "Corrente 1", "mostraTutti off",
                   "mostra", "Modalità_Click 0" } << false;
        // On an empty table the pass asks nothing of the window, so "crea" comes from the command
        // itself. The position is 1 even with no row, and both move buttons are off.
        QTest::newRow("/new, empty table")
            << "/new" << nessuno
            << QStringList { "crea", "indietro off", "avanti off", "Corrente 1", "mostraTutti off",
                   "mostra", "Modalità_Click 0" } << false;
        // The first "avanti off" belongs to the pass, whose due view is empty. The command then
        // switches to the full list of two rows, so "avanti on" follows, and "lontano" (40) comes
        // before "lontanissimo" (90).
        QTest::newRow("/edit: the smallest count of the full list")
            << "/edit" << nessunoDovuto
            << QStringList { "crea", "mostraTutti on", "indietro off", "avanti off",
                   "indietro off", "avanti on", "Corrente 1", "Aggiorna lontano",
                   "mostraTutti off", "mostra", "Modalità_Click 1" } << false;
        // There is nothing to edit, so the user gets an exclamation and not the critical box of a
        // wrong argument, and the program ends without having made a window.
        QTest::newRow("/edit, empty table")
            << "/edit" << nessuno << QStringList { vuoto, "nascondi" } << true;
        // The argument is judged after the pass: its six lines come first, then the message, then
        // "nascondi". The rows below vary the text to show that the comparison is exact, with case
        // counted and blanks not trimmed.
        QTest::newRow("/x") << "/x" << dovuti << pass + QStringList { parametro, "nascondi" } << true;
        QTest::newRow("/NEW") << "/NEW" << dovuti << pass + QStringList { parametro, "nascondi" } << true;
        QTest::newRow("/Edit") << "/Edit" << dovuti << pass + QStringList { parametro, "nascondi" } << true;
        QTest::newRow("trailing blank") << "/new " << dovuti << pass + QStringList { parametro, "nascondi" } << true;
        QTest::newRow("leading blank") << " /edit" << dovuti << pass + QStringList { parametro, "nascondi" } << true;
        QTest::newRow("without the slash") << "new" << dovuti << pass + QStringList { parametro, "nascondi" } << true;
        QTest::newRow("two arguments") << "/new /edit" << dovuti << pass + QStringList { parametro, "nascondi" } << true;
        // With no rows the pass shows nothing, so the message stands alone. The bad argument is
        // still refused: the empty table does not hide it.
        QTest::newRow("/x, empty table") << "/x" << nessuno << QStringList { parametro, "nascondi" } << true;
        // clang-format on
    }

    void firstRun()
    {
        QFETCH(QString, comando);
        QFETCH(QList<Appuntamento>, righe);
        QFETCH(QStringList, registro);
        QFETCH(bool, terminato);
        // The rows go in before the start, so the counts the first pass finds are those written by
        // aggiungi(), not its own.
        m_cartella->aggiungi(righe);
        avvia(comando);
        QCOMPARE(m_interfaccia.registro, registro);
        QCOMPARE(Generale::terminato(), terminato);
        // Holds for every row, with or without an argument: the first run uses up the command
        // line. laterRunsIgnoreTheCommand depends on that flag's effect.
        QVERIFY(Generale::ComandoLetto);
        // An ended program reports code 0 even after a refused argument, and the database has been
        // closed by then. The rows that go on are not held to this, since the window still needs
        // the file.
        if (terminato) {
            QCOMPARE(Generale::codiceUscita(), 0);
            QVERIFY(!Generale::dbImpegni.aperto());
        }
    }

    // A second instance is refused before the file is opened.
    void earlierInstanceIsRefused()
    {
        m_cartella->aggiungi({ { QStringLiteral("domani"), 1 } });
        // The bytes of the file as they are before the start. Comparing them at the end is
        // stricter than comparing rows: a pass that only rewrote a count would show up too.
        const QByteArray prima = m_cartella->contenuto();
        // The second argument says that another instance is already running. The command line is
        // empty, so the refusal cannot come from a wrong argument.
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
        // The first run takes its own command, and its lines are not compared here. It makes the
        // window that the later runs use, which is why "crea" is missing from their list.
        avvia(primo);
        // In a first run "/x" would bring the critical box and end the program, and "/new" would
        // add "Modalità_Click 0". Neither may leave a trace here. The log is cleared for each, so
        // the list covers one run alone.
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
        // The window exists only because avvia() has just shown it; without that run `f` would be
        // null.
        m_interfaccia.f->mostraTutti = true;
        m_interfaccia.registro.clear();
        // Main is called directly, on the context avvia() left. The log then holds no
        // "mostraTutti" line: with the box checked the pass must not touch it, or the user could
        // no longer uncheck it as it stood.
        Generale::Main();
        QCOMPARE(m_interfaccia.registro,
            (QStringList {
                "indietro off", "avanti on", "Corrente 1", "Aggiorna domani", "mostra" }));
        // "lontano" is 40 days off and would be missing from the due view. Two rows show that the
        // full view was chosen.
        QCOMPARE(Generale::rsVista.RecordCount(), 2);
    }

    // A crashed run's log folded in at the start: the user is told once, over the window shown,
    // where the file and the log as they were are kept; the next start says nothing.
    void recoveryIsToldOnce()
    {
        m_cartella->aggiungi({ { QStringLiteral("domani"), 1 } });
        // Copies of the database and of its log, taken while the other connection is still open.
        // SQLite folds the log into the file and removes it when the last connection closes, so
        // after the block the state of a crash would be gone.
        QByteArray file, registro;
        {
            ConnessioneEsterna altro(m_cartella->database(), CartellaProgramma::password());
            // With the automatic checkpoint off, the new row stays in the log and does not reach
            // the main file. It is dated two days after the test's day with a notice of 5, so it
            // is due once recovered.
            QVERIFY(altro.esegui(QStringLiteral(
                "PRAGMA wal_autocheckpoint = 0; INSERT INTO Impegni (Data, Descrizione, "
                "Anticipo, Differenza) VALUES ('2027-03-12', 'dal registro', 5, 0);")));
            file = contenuto(m_cartella->database());
            registro = contenuto(m_cartella->database() + QStringLiteral("-wal"));
        }
        // Without this check an empty log would make the rest of the test prove nothing about
        // recovery.
        QVERIFY(!registro.isEmpty());
        // Puts both files back as they were with the connection open: a database without the new
        // row, and beside it the log that holds it. That is what a program that crashed leaves
        // behind.
        for (const auto& [nome, dati] : { std::pair { m_cartella->database(), file },
                 std::pair { m_cartella->database() + QStringLiteral("-wal"), registro } }) {
            QFile f(nome);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(dati), dati.size());
        }

        avvia(QString());
        // Guards the index below: at(size - 2) needs two lines. The message must be the very last
        // one, with "mostra" right before it, so that the box opens over a visible window.
        QVERIFY(m_interfaccia.registro.size() >= 2);
        QCOMPARE(
            m_interfaccia.registro.at(m_interfaccia.registro.size() - 2), QStringLiteral("mostra"));
        const QString avviso = m_interfaccia.registro.last();
        QVERIFY2(avviso.startsWith(QStringLiteral("esclamativo Vildaro: ")), qPrintable(avviso));
        // Two files are expected: the database and the log, each kept as it was before the
        // recovery.
        const QStringList copie
            = QDir(m_cartella->percorso())
                  .entryList({ QStringLiteral("Vildaro-recupero-*") }, QDir::Files);
        QCOMPARE(copie.size(), 2);
        // The message has to name each copy by its full path, in the separators of the platform,
        // so that the user can find it from the text alone.
        for (const QString& copia : copie)
            QVERIFY2(avviso.contains(
                         QDir::toNativeSeparators(QDir(m_cartella->percorso()).filePath(copia))),
                qPrintable(avviso));
        // One row came from the file and one from the log. Two in the view show that the recovered
        // row is used in the same start that recovered it.
        QCOMPARE(Generale::rsVista.RecordCount(), 2);

        // Ends the program and resets the module, so that the next avvia() counts as a new start
        // and not as a later run of the same one.
        Generale::Esci();
        Generale::ricomincia();
        m_interfaccia.registro.clear();
        avvia(QString());
        QVERIFY(!m_interfaccia.registro.join(u'\n').contains(QStringLiteral("esclamativo")));
    }

    // A log that VildaroDb folded in before this start (run.sh counts first): the tool said it,
    // and the window started next says it once too, over the window shown.
    void recoveryByTheToolIsToldByTheNextWindow()
    {
        m_cartella->aggiungi({ { QStringLiteral("domani"), 1 } });
        const QString avvisoDelloStrumento = QStringLiteral("Il registro «x» è stato ricopiato.");
        // Plays the part of the tool: it leaves the message beside the database for whoever starts
        // next. No log is folded in here, so a message shown by Main can only come from that file.
        Store::lasciaAvvisoDiRecupero(m_cartella->database(), avvisoDelloStrumento);
        const QString lasciato
            = m_cartella->percorso() + QStringLiteral("/.Vildaro-avviso-di-recupero");
        // Checked before the start, so that the check for its absence afterwards means that Main
        // removed it, not that it was never there or had another name.
        QVERIFY(QFile::exists(lasciato));

        avvia(QString());
        QCOMPARE(m_interfaccia.registro.last(),
            QStringLiteral("esclamativo Vildaro: ") + avvisoDelloStrumento);
        QVERIFY(!QFile::exists(lasciato));

        Generale::Esci();
        Generale::ricomincia();
        m_interfaccia.registro.clear();
        avvia(QString());
        QVERIFY(!m_interfaccia.registro.join(u'\n').contains(QStringLiteral("esclamativo")));
    }

    // A pass after a write on the day of the last pass counts the written rows alone: only
    // their counts can have changed. A new day, or a pass with nothing written through the
    // table cursor ("Mostra tutti", a cancelled edit), counts every row. The counts the file
    // holds are made stale behind the program's back after the first pass, so that a row the
    // pass did not count keeps 999.
    void passAfterAWriteCountsWhatItWrote_data()
    {
        QTest::addColumn<QString>("scrittura");
        QTest::addColumn<int>("giorniDopo");
        QTest::addColumn<int>("politica");
        QTest::addColumn<QVariantMap>("conteggi");

        // The mark of a row the pass did not count. No row here lies 999 days off, so a correct
        // count cannot be mistaken for it.
        const QVariant stantio = qint64(999);
        const auto n = [](qint64 v) { return QVariant(v); };
        // The changed row goes from 999 back to 1, while "lontano" keeps 999 because nobody wrote
        // it.
        QTest::newRow("a change, the same day")
            << "modifica" << 0 << 0 << QVariantMap { { "cambiato", n(1) }, { "lontano", stantio } };
        QTest::newRow("a new row, the same day")
            << "nuovo" << 0 << 0
            << QVariantMap { { "domani", stantio }, { "lontano", stantio }, { "nuovo", n(3) } };
        // The deleted row needs no count and the other was not written, so no count is corrected.
        // It differs from a pass with nothing written, which would bring "lontano" back to 40.
        QTest::newRow("a deletion, the same day")
            << "elimina" << 0 << 0 << QVariantMap { { "lontano", stantio } };
        QTest::newRow("nothing written: every row")
            << "" << 0 << 0 << QVariantMap { { "domani", n(1) }, { "lontano", n(40) } };
        // On the next day each count is one lower, 1 to 0 and 40 to 39, so counting the written
        // row alone would leave the other wrong.
        QTest::newRow("a change, the next day: every row")
            << "modifica" << 1 << 0 << QVariantMap { { "cambiato", n(0) }, { "lontano", n(39) } };
        // The date is moved two days into the past, and policy 1 removes the row at the pass.
        // "lontano" still holds 999, so the purge did not need a count of the whole table.
        QTest::newRow("a past date saved under policy 1: the row is purged")
            << "passato" << 0 << 1 << QVariantMap { { "lontano", stantio } };
    }

    void passAfterAWriteCountsWhatItWrote()
    {
        QFETCH(QString, scrittura);
        QFETCH(int, giorniDopo);
        QFETCH(int, politica);
        QFETCH(QVariantMap, conteggi);
        m_cartella->aggiungi(
            { { QStringLiteral("domani"), 1 }, { QStringLiteral("lontano"), 40 } });
        m_cartella->impostaPolitica(politica);
        // The first pass opens the cursors used below and fixes the day of the last pass, which
        // the second is compared with.
        avvia(QString());
        m_cartella->eseguiSql("UPDATE Impegni SET Differenza = 999;");

        using Generale::rsImpegni;
        const QDate giorno = m_cartella->oggi().addDays(giorniDopo);
        rsImpegni.MoveFirst(); // "domani", the first row written
        // The write goes through the program's own table cursor, as the window's would. That is
        // the way that lets the next pass know which rows were written; the update to 999 above
        // did not go through it.
        if (scrittura == u"modifica" || scrittura == u"passato") {
            rsImpegni.Edit();
            rsImpegni.Collect(Store::Campo::Descrizione, QStringLiteral("cambiato"));
            if (scrittura == u"passato")
                rsImpegni.Collect(Store::Campo::Data, m_cartella->oggi().addDays(-2));
            rsImpegni.Update();
        } else if (scrittura == u"nuovo") {
            rsImpegni.AddNew();
            rsImpegni.Collect(Store::Campo::Data, m_cartella->oggi().addDays(3));
            rsImpegni.Collect(Store::Campo::Descrizione, QStringLiteral("nuovo"));
            rsImpegni.Collect(Store::Campo::Anticipo, 5);
            rsImpegni.Update();
        } else if (scrittura == u"elimina") {
            rsImpegni.Delete();
        }
        // The context is set here and not through avvia(), because the day may be the next one and
        // avvia() takes the folder's day.
        Generale::impostaContesto(
            { m_cartella->percorso(), QString(), false, [giorno] { return giorno; } });
        Generale::Main();

        QVariantMap letti;
        Store::Recordset tutti = m_cartella->apri().OpenRecordset(Store::Tabella::Impegni);
        // "lontano" is left in every case, so MoveFirst has a row to go to.
        // preparedPassEndsAsMainsOwn, whose purge can empty the table, checks first.
        for (tutti.MoveFirst(); !tutti.Eof(); tutti.MoveNext())
            letti.insert(tutti.Fields(Store::Campo::Descrizione).Value().toString(),
                tutti.Fields(Store::Campo::Differenza).Value());
        QCOMPARE(letti, conteggi);
        // The program's own cursor must agree with the file read afresh: a purged row may not
        // linger in it, nor a new one be missing.
        QCOMPARE(Generale::rsImpegni.RecordCount(), int(conteggi.size()));
    }

    // The start opens the file on a thread of its own while the windows are built: Main then
    // shows exactly what it shows without that, and a file or a password setting that does not
    // open is raised by Main with the very message of its own open, the file untouched.
    void preparedOpenStartsAsMainAlone_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("comando");
        QTest::newRow("due rows") << "dovuti" << QString();
        QTest::newRow("due rows, /edit") << "dovuti"
                                         << "/edit";
        QTest::newRow("empty table") << "vuota" << QString();
        QTest::newRow("wrong password") << "password sbagliata" << QString();
        QTest::newRow("no password setting") << "senza chiave" << QString();
        QTest::newRow("no database") << "senza database" << QString();
    }

    void preparedOpenStartsAsMainAlone()
    {
        QFETCH(QString, caso);
        QFETCH(QString, comando);
        // Three cases spoil one thing each: the saved password no longer matches, the setting is
        // gone, or the file is gone. "vuota" needs nothing, since init() has just made an empty
        // table.
        if (caso == u"dovuti")
            m_cartella->aggiungi(
                { { QStringLiteral("domani"), 1 }, { QStringLiteral("lontano"), 40 } });
        else if (caso == u"password sbagliata")
            m_cartella->scriviChiave(QStringLiteral("un'altra"));
        else if (caso == u"senza chiave")
            Store::togliPassword(m_cartella->database());
        else if (caso == u"senza database")
            QVERIFY(QFile::remove(m_cartella->database()));

        // One whole start, from reset to log. A failure is caught and added to the log with its
        // message, so the comparison of the two lists also covers the wording of the error. The
        // list is returned by value, because the next start clears the shared one.
        const auto avvio = [&](bool preparato) {
            Generale::ricomincia();
            m_interfaccia.registro.clear();
            const QDate oggi = m_cartella->oggi();
            Generale::impostaContesto(
                { m_cartella->percorso(), comando, false, [oggi] { return oggi; } });
            // The early open comes after the context is set, since the context holds the folder,
            // and before Main, which takes its result.
            if (preparato)
                Generale::preparaApertura();
            try {
                Generale::Main();
            } catch (const Store::ErroreDiArchivio& e) {
                m_interfaccia.registro.append(QStringLiteral("errore ") + e.messaggio());
            }
            return m_interfaccia.registro;
        };
        // The first start makes the counts right; both later ones find the same file.
        avvio(false);
        const QStringList senza = avvio(false);
        // With the file removed there are no bytes to read. The empty array then switches off the
        // comparison further down.
        const QByteArray prima
            = QFile::exists(m_cartella->database()) ? m_cartella->contenuto() : QByteArray();
        QCOMPARE(avvio(true), senza);
        // Only for the files that cannot be opened: neither the early open nor Main may change a
        // byte of them.
        if (caso != u"dovuti" && caso != u"vuota" && !prima.isEmpty())
            QCOMPARE(m_cartella->contenuto(), prima);
        // Two equal lists could both lack the error. This fixes that the spoiled cases raise it
        // exactly once and the others not at all.
        QCOMPARE(senza.filter(QStringLiteral("errore ")).size(),
            caso == u"dovuti" || caso == u"vuota" ? 0 : 1);
    }

    // The start's pass is made on the open's thread too, and Main takes it over. From the same
    // file a start shows and writes exactly what Main's own pass does: when the pass purges
    // every row, when the day changes before Main asks for its pass, and when the pass fails.
    void preparedPassEndsAsMainsOwn_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("comando");
        QTest::newRow("stale counts") << "vecchi" << QString();
        QTest::newRow("stale counts, /edit") << "vecchi"
                                             << "/edit";
        QTest::newRow("stale counts, /new") << "vecchi"
                                            << "/new";
        QTest::newRow("every row purged") << "eliminati" << QString();
        QTest::newRow("a new day before Main") << "giorno dopo" << QString();
        QTest::newRow("written by another program") << "bloccato" << QString();
    }

    void preparedPassEndsAsMainsOwn()
    {
        QFETCH(QString, caso);
        QFETCH(QString, comando);
        if (caso == u"eliminati") {
            m_cartella->aggiungi(
                { { QStringLiteral("ieri"), -1 }, { QStringLiteral("mese"), -30 } });
            m_cartella->impostaPolitica(1);
        } else {
            // Policy 2 after two days: the day before Main's purges nothing that Main keeps.
            m_cartella->aggiungi(
                { { QStringLiteral("due giorni fa"), -2 }, { QStringLiteral("ieri"), -1 },
                    { QStringLiteral("domani"), 1, 5 }, { QStringLiteral("lontano"), 40, 5 } });
            // With a delay of 2, a row goes when 1 is less than the days past. On the true day
            // "due giorni fa" is 2 days past and goes, while "ieri" is 1 past and stays. Seen from
            // the day before they are 1 and 0 past, and both stay.
            m_cartella->impostaPolitica(2, 2);
        }
        // The file before any pass. Each start writes counts or purges rows, so the second could
        // not be compared with the first without putting these bytes back.
        QFile file(m_cartella->database());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray originale = file.readAll();
        file.close();
        // Shortens the wait on a locked file, so that the "bloccato" case fails after a quarter of
        // a second in each start.
        Store::impostaAttesaFileBloccato(std::chrono::milliseconds(250));

        struct Esito {
            QStringList registro;
            QVariantMap conteggi;
        };
        const auto avvio = [&](bool preparato) {
            Generale::ricomincia();
            m_interfaccia.registro.clear();
            // A log left by the start before belongs to another state of the file. SQLite could
            // apply it to the bytes put back below, so it goes first.
            QFile::remove(m_cartella->database() + QStringLiteral("-wal"));
            QFile::remove(m_cartella->database() + QStringLiteral("-shm"));
            QFile f(m_cartella->database());
            // QVERIFY returns without a value and so cannot be used in a lambda that returns an
            // Esito; a failure here ends the whole run.
            if (!f.open(QIODevice::WriteOnly) || f.write(originale) != originale.size())
                qFatal("the test's file could not be put back");
            f.close();
            std::optional<ConnessioneEsterna> altro;
            if (caso == u"bloccato") {
                // Another program in the middle of a write: the pass cannot write.
                altro.emplace(m_cartella->database(), CartellaProgramma::password());
                // BEGIN IMMEDIATE takes the write lock at once, and the transaction is left open
                // for as long as `altro` lives. The update writes each value over itself, so it
                // changes no setting.
                if (!altro->esegui(QStringLiteral("BEGIN IMMEDIATE; UPDATE Config SET giorni = "
                                                  "giorni;")))
                    qFatal("the other program could not begin its write");
            }
            QDate giorno = m_cartella->oggi();
            if (caso == u"giorno dopo")
                giorno = giorno.addDays(-1);
            // The day is captured by reference, so that the assignment after preparaApertura() is
            // seen by whoever asks for it later. With "giorno dopo" the early open starts under
            // yesterday and Main asks under today.
            Generale::impostaContesto(
                { m_cartella->percorso(), comando, false, [&giorno] { return giorno; } });
            if (preparato)
                Generale::preparaApertura();
            giorno = m_cartella->oggi();
            try {
                Generale::Main();
            } catch (const Store::ErroreDiArchivio& e) {
                m_interfaccia.registro.append(QStringLiteral("errore ") + e.messaggio());
            }
            Esito esito { m_interfaccia.registro, {} };
            // Closing the other connection ends its open transaction and frees the lock. The
            // module's handles go next, so that the reading below and the next start's copy meet a
            // file nobody holds.
            altro.reset();
            Generale::rilasciaManiglie();
            Store::Recordset righe = m_cartella->apri().OpenRecordset(Store::Tabella::Impegni);
            // The purge may have left no row, and then MoveFirst is skipped. The loop ends at once
            // and the map stays empty, as the "eliminati" case expects.
            for (righe.RecordCount() > 0 ? righe.MoveFirst() : void(); !righe.Eof();
                 righe.MoveNext())
                esito.conteggi.insert(righe.Fields(Store::Campo::Descrizione).Value().toString(),
                    righe.Fields(Store::Campo::Differenza).Value());
            return esito;
        };
        const Esito senza = avvio(false);
        const Esito con = avvio(true);
        QCOMPARE(con.registro, senza.registro);
        QCOMPARE(con.conteggi, senza.conteggi);
        // What each row shows: Main's own pass, to the row.
        if (caso == u"eliminati") {
            // The purge emptied the table, yet the window was made: a table emptied by the pass is
            // shown, unlike one that was empty from the start.
            QVERIFY(senza.conteggi.isEmpty());
            QVERIFY(senza.registro.contains(QStringLiteral("crea")));
        } else if (caso == u"bloccato") {
            // One error, and "domani" still at its stale 999: the failed pass left no count
            // behind.
            QCOMPARE(senza.registro.filter(QStringLiteral("errore ")).size(), 1);
            QCOMPARE(senza.conteggi.value(QStringLiteral("domani")), QVariant(qint64(999)));
        } else {
            // "due giorni fa" is missing because the pass of the true day purged it. The "giorno
            // dopo" case must end here as well, so an early pass made for the day before is not
            // enough.
            const QVariantMap attesi { { QStringLiteral("ieri"), qint64(-1) },
                { QStringLiteral("domani"), qint64(1) },
                { QStringLiteral("lontano"), qint64(40) } };
            QCOMPARE(senza.conteggi, attesi);
        }
    }

    // The pass counts from the clock's day, read once.
    void countsFromTheClock()
    {
        m_cartella->aggiungi({ { QStringLiteral("domani"), 1, 30 } });
        // Counts the calls of the clock. If a pass asked twice around midnight, some rows could be
        // counted from one day and some from the next.
        int letture = 0;
        const QDate giorno(2027, 3, 5); // five days before the rows' today
        Generale::impostaContesto({ m_cartella->percorso(), QString(), false, [&] {
                                       ++letture;
                                       return giorno;
                                   } });
        Generale::Main();
        QCOMPARE(letture, 1);
        Generale::rsVista.MoveFirst();
        // The row lies on 11 March and the clock says 5 March, so the count is 6. Its Anticipo of
        // 30 keeps it in the due view.
        QCOMPARE(
            Generale::rsVista.Fields(QStringLiteral("Differenza")).Value(), QVariant(qint64(6)));
    }
};

// Starts a QCoreApplication and no GUI, which is enough here because the window is a fake.
QTEST_GUILESS_MAIN(TestMain)
#include "tst_main.moc"
