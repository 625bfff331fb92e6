// The program's database while other programs open it too: after each kind of refresh pass (a
// save, a delete, Annulla, "Mostra tutti") the running program still holds its lock on the file,
// so that another program that opens and closes the file (the sqlcipher shell reading or
// writing, VildaroDb count, a shell kept open across the pass) sees it in use: it never removes
// the log and the index from under the program, and every appointment written by either side is
// in the file afterwards. The program is the real main window over a real file in this process;
// the others are real programs.

#include "common/avvisi_attesi.h"
#include "common/programma_di_prova.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

namespace {

enum class Passo { salva, elimina, annulla, mostraTutti };
enum class Altro { shellLegge, shellScrive, vildaroDbConta, shellAperta };

// The inode of a file, 0 when it is not there.
quint64 inode(const QString& percorso)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(percorso).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// Whether this process holds a lock on the file, as the kernel lists it for each of the process's
// descriptors of the file (/proc/self/fdinfo): that list is made at once under the file's own
// lock, for this process's locks only. /proc/locks is no answer: it lists every lock of the
// machine, made in pieces as it is read, and a line can be skipped while other processes drop
// theirs. Nothing here opens the file: closing a descriptor of it would itself drop the locks.
bool bloccoDelProcesso(const QString& percorso)
{
    const QString file = QFileInfo(percorso).canonicalFilePath();
    const QDir descrittori(QStringLiteral("/proc/self/fd"));
    for (const QString& fd :
        descrittori.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(descrittori.filePath(fd)).symLinkTarget() != file)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& riga : info.readAll().split('\n')) {
            // "lock:\t1: POSIX  ADVISORY  READ 1234 08:01:5678 1073741826 1073742335"
            const QList<QByteArray> campi = riga.simplified().split(' ');
            if (campi.size() >= 3 && campi[0] == "lock:" && campi[2] == "POSIX")
                return true;
        }
    }
    return false;
}

// The sqlcipher shell's input: the key first, then the statements.
QByteArray ingressoShell(const QString& sql)
{
    QString chiave = CartellaProgramma::password();
    chiave.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("PRAGMA key = '%1';\n%2\n").arg(chiave, sql).toUtf8();
}

QString inserimento(const QString& descrizione, const QDate& data)
{
    return QStringLiteral("INSERT INTO Impegni (Data, Descrizione, Anticipo, Differenza) VALUES "
                          "('%1', '%2', 5, 0);")
        .arg(data.toString(Qt::ISODate), descrizione);
}

} // namespace

Q_DECLARE_METATYPE(Passo)
Q_DECLARE_METATYPE(Altro)

class TestSharedFile : public QObject {
    Q_OBJECT

    ProgrammaDiProva m_p;

    void scrivi(const char* nome, const QString& testo)
    {
        QLineEdit* c = m_p.casella(QString::fromLatin1(nome));
        c->selectAll();
        QTest::keyClicks(c, testo);
    }

    void salvaNuovo(const QString& descrizione)
    {
        ProgrammaDiProva::clic(m_p.modalità(0));
        scrivi("txtData", Base::testoVisibile(m_p.oggi().addDays(4)));
        scrivi("txtAnticipo", QStringLiteral("30"));
        scrivi("txtDescrizione", descrizione);
        ProgrammaDiProva::clic(m_p.modalità(0));
    }

    static QStringList descrizioni(const QList<QVariantMap>& righe)
    {
        QStringList d;
        for (const QVariantMap& r : righe)
            d.append(r.value(QStringLiteral("Descrizione")).toString());
        d.sort();
        return d;
    }

    // The engine's own check of the whole file, by the sqlcipher shell.
    bool integro()
    {
        QProcess shell;
        shell.start(QStringLiteral("sqlcipher"), { QStringLiteral("-batch"), m_p.database() });
        shell.write(ingressoShell(QStringLiteral("PRAGMA quick_check;")));
        shell.closeWriteChannel();
        return shell.waitForFinished(20000) && shell.exitCode() == 0
            && shell.readAllStandardOutput().trimmed().split('\n').last() == "ok";
    }

private slots:
    void init()
    {
        soloAvvisiAttesi();
        m_p.prepara();
    }
    void cleanup() { m_p.chiudi(); }

    // What the table guards against, made on purpose: one descriptor of the file opened and
    // closed in the program's process beside the engine's drops the program's lock, and the
    // next other program to close the file takes it for unused and removes the log under it.
    void aDescriptorClosedBesideTheEngineLetsAnotherProgramTakeTheLog()
    {
        m_p.aggiungi({ { QStringLiteral("uno"), 1 } });
        m_p.avvia();
        QVERIFY(QTest::qWaitForWindowExposed(&m_p.finestra()));
        const QString registro = m_p.database() + QStringLiteral("-wal");
        const quint64 registroPrima = inode(registro);
        QVERIFY(registroPrima != 0);
        QVERIFY(bloccoDelProcesso(m_p.database()));
        {
            QFile altroDescrittore(m_p.database());
            QVERIFY(altroDescrittore.open(QIODevice::ReadOnly));
        }
        QVERIFY(!bloccoDelProcesso(m_p.database()));

        QProcess shell;
        shell.start(QStringLiteral("sqlcipher"), { QStringLiteral("-batch"), m_p.database() });
        shell.write(ingressoShell(QStringLiteral("SELECT count(*) FROM Impegni;")));
        shell.closeWriteChannel();
        QVERIFY(shell.waitForFinished(20000));
        QCOMPARE(shell.exitCode(), 0);
        QVERIFY(inode(registro) != registroPrima);
        Generale::Esci();
    }

    void anotherProgramNeverTakesTheFileFromTheProgram_data()
    {
        QTest::addColumn<Passo>("passo");
        QTest::addColumn<Altro>("altro");
        const std::pair<const char*, Passo> passi[]
            = { { "save", Passo::salva }, { "delete", Passo::elimina },
                  { "Annulla", Passo::annulla }, { "Mostra tutti", Passo::mostraTutti } };
        const std::pair<const char*, Altro> altri[] = { { "shell reads", Altro::shellLegge },
            { "shell writes", Altro::shellScrive }, { "VildaroDb count", Altro::vildaroDbConta },
            { "shell open across the pass", Altro::shellAperta } };
        for (const auto& [nomePasso, passo] : passi)
            for (const auto& [nomeAltro, altro] : altri)
                QTest::addRow("%s, then %s", nomePasso, nomeAltro) << passo << altro;
    }

    void anotherProgramNeverTakesTheFileFromTheProgram()
    {
        QFETCH(Passo, passo);
        QFETCH(Altro, altro);
        // "lontano" is not due, so that "Mostra tutti" is enabled.
        m_p.aggiungi({ { QStringLiteral("uno"), 1 }, { QStringLiteral("due"), 2 },
            { QStringLiteral("lontano"), 60, 5 } });
        m_p.avvia();
        QVERIFY(QTest::qWaitForWindowExposed(&m_p.finestra()));
        QStringList attese { QStringLiteral("uno"), QStringLiteral("due"),
            QStringLiteral("lontano") };

        QProcess shellAperta;
        if (altro == Altro::shellAperta) {
            shellAperta.start(
                QStringLiteral("sqlcipher"), { QStringLiteral("-batch"), m_p.database() });
            QVERIFY(shellAperta.waitForStarted());
            shellAperta.write(ingressoShell(QStringLiteral("SELECT count(*) FROM Impegni;")));
            QVERIFY(shellAperta.waitForReadyRead(10000));
        }

        switch (passo) {
        case Passo::salva:
            salvaNuovo(QStringLiteral("salvato"));
            attese.append(QStringLiteral("salvato"));
            break;
        case Passo::elimina:
            Platform::MessageBox::setNextAnswer(QMessageBox::Yes);
            ProgrammaDiProva::clic(m_p.modalità(2));
            attese.removeOne(QStringLiteral("uno"));
            break;
        case Passo::annulla:
            ProgrammaDiProva::clic(m_p.modalità(1));
            ProgrammaDiProva::clic(m_p.modalità(1));
            break;
        case Passo::mostraTutti:
            QTest::mouseClick(
                m_p.spunta(QStringLiteral("chkTutti")), Qt::LeftButton, {}, QPoint(4, 4));
            QCOMPARE(m_p.posizione(), QStringLiteral("1/3"));
            break;
        }
        QCOMPARE(Platform::MessageBox::shown().size(), passo == Passo::elimina ? 1 : 0);
        const bool bloccoDopoIlPasso = bloccoDelProcesso(m_p.database());

        const QString registro = m_p.database() + QStringLiteral("-wal");
        const QString indice = m_p.database() + QStringLiteral("-shm");
        const quint64 registroPrima = inode(registro);
        const quint64 indicePrima = inode(indice);

        const QString dallaShell = QStringLiteral("dalla shell");
        switch (altro) {
        case Altro::shellLegge:
        case Altro::shellScrive: {
            QProcess shell;
            shell.start(QStringLiteral("sqlcipher"), { QStringLiteral("-batch"), m_p.database() });
            QVERIFY(shell.waitForStarted());
            shell.write(ingressoShell(altro == Altro::shellLegge
                    ? QStringLiteral("SELECT count(*) FROM Impegni;")
                    : inserimento(dallaShell, m_p.oggi().addDays(6))));
            shell.closeWriteChannel();
            QVERIFY(shell.waitForFinished(20000));
            QCOMPARE(shell.exitCode(), 0);
            if (altro == Altro::shellScrive)
                attese.append(dallaShell);
            break;
        }
        case Altro::vildaroDbConta: {
            QProcess conta;
            conta.start(QStringLiteral(VILDARO_DB), { QStringLiteral("count"), m_p.cartella() });
            QVERIFY(conta.waitForFinished(20000));
            QCOMPARE(conta.exitCode(), 0);
            QCOMPARE(conta.readAllStandardOutput().trimmed(),
                QByteArray::number(qsizetype(attese.size())));
            break;
        }
        case Altro::shellAperta:
            shellAperta.write(inserimento(dallaShell, m_p.oggi().addDays(6)).toUtf8() + '\n');
            attese.append(dallaShell);
            break;
        }
        // The program saves again while the other program is there or after it has gone.
        salvaNuovo(QStringLiteral("dopo"));
        attese.append(QStringLiteral("dopo"));
        if (altro == Altro::shellAperta) {
            shellAperta.closeWriteChannel();
            QVERIFY(shellAperta.waitForFinished(20000));
            QCOMPARE(shellAperta.exitCode(), 0);
        }
        const bool compagniRimasti = registroPrima != 0 && indicePrima != 0
            && inode(registro) == registroPrima && inode(indice) == indicePrima;
        const bool bloccoAllaFine = bloccoDelProcesso(m_p.database());
        QCOMPARE(Platform::MessageBox::shown().size(), passo == Passo::elimina ? 1 : 0);

        // The file as it is once the program has closed it.
        Generale::Esci();
        attese.sort();
        const QStringList nelFile = descrizioni(m_p.righeNelFile());
        qsizetype persi = 0;
        for (const QString& d : attese)
            persi += nelFile.contains(d) ? 0 : 1;
        const bool sano = integro();
        qInfo("lock after the pass %s, at the end %s; log and index %s; file %s; %lld of %lld "
              "appointments lost",
            bloccoDopoIlPasso ? "held" : "DROPPED", bloccoAllaFine ? "held" : "DROPPED",
            compagniRimasti ? "kept" : "REMOVED", sano ? "sound" : "CORRUPT", qint64(persi),
            qint64(attese.size()));
        QVERIFY(bloccoDopoIlPasso);
        QVERIFY(bloccoAllaFine);
        QVERIFY(compagniRimasti);
        QVERIFY(sano);
        QCOMPARE(nelFile, attese);
    }
};

QTEST_MAIN(TestSharedFile)
#include "tst_shared_file.moc"
