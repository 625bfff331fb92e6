// The start's prepared open and pass, on their own: what Main may take of them and when.

#include "common/avvisi_attesi.h"
#include "common/cartella_programma.h"

#include "generale/apertura_preparata.h"
#include "store/errori.h"
#include "store/schema.h"

#include <QTest>

#include <memory>

class TestAperturaPreparata : public QObject {
    Q_OBJECT

    std::unique_ptr<CartellaProgramma> m_cartella;

    std::unique_ptr<Generale::AperturaPreparata> apri(const QString& password) const
    {
        return std::make_unique<Generale::AperturaPreparata>(
            m_cartella->database(), Store::stringaDiConnessione(password), m_cartella->oggi());
    }

private slots:
    void init()
    {
        soloAvvisiAttesi();
        // The day is the folder's own, given to the open as Main gives it: any day will do.
        m_cartella = std::make_unique<CartellaProgramma>();
        QVERIFY(m_cartella->valida());
        m_cartella->crea();
    }

    // The pass is the one of its own day, made as Main makes it: counts brought up to date, the
    // due view open, "Mostra tutti" enabled because one row is not due. Another day has none.
    void passIsMadeForItsDayOnly()
    {
        m_cartella->aggiungi(
            { { QStringLiteral("domani"), 1 }, { QStringLiteral("lontano"), 40 } });
        const auto apertura = apri(CartellaProgramma::password());
        apertura->attendi();
        QVERIFY(!apertura->passoDel(m_cartella->oggi().addDays(1)));
        Generale::PassoPreparato* passo = apertura->passoDel(m_cartella->oggi());
        QVERIFY(passo);
        QVERIFY(!passo->errore);
        QVERIFY(passo->conRighe);
        QCOMPARE(passo->abilitaMostraTutti, std::optional<bool>(true));
        QCOMPARE(passo->vista.RecordCount(), 1);
        passo->vista.MoveFirst();
        QCOMPARE(passo->vista.Fields(Store::Campo::Differenza).Value().toInt(), 1);
        QVERIFY(!apertura->finitaSenzaRighe());
    }

    void emptyTableEndsWithoutRows()
    {
        const auto apertura = apri(CartellaProgramma::password());
        QTRY_VERIFY(apertura->finitaSenzaRighe());
        apertura->attendi();
        const Generale::PassoPreparato* passo = apertura->passoDel(m_cartella->oggi());
        QVERIFY(passo && !passo->errore && !passo->conRighe);
    }

    // What the open met is raised where Main waits for it, as its own open would raise it, and
    // the file is left as it was.
    void openFailureIsRaisedByAttendi()
    {
        m_cartella->aggiungi({ { QStringLiteral("domani"), 1 } });
        const QByteArray prima = m_cartella->contenuto();
        const auto apertura = apri(QStringLiteral("un'altra"));
        QVERIFY_THROWS_EXCEPTION(Store::ErroreDiArchivio, apertura->attendi());
        QVERIFY(!apertura->finitaSenzaRighe());
        QVERIFY(!apertura->passoDel(m_cartella->oggi()));
        QCOMPARE(m_cartella->contenuto(), prima);

        Generale::AperturaPreparata senzaPassword(
            std::make_exception_ptr(Store::ErroreDiArchivio(QStringLiteral("nessuna password"))));
        QVERIFY(!senzaPassword.finitaSenzaRighe());
        QVERIFY_THROWS_EXCEPTION(Store::ErroreDiArchivio, senzaPassword.attendi());
    }
};

QTEST_GUILESS_MAIN(TestAperturaPreparata)
#include "tst_apertura_preparata.moc"
