#pragma once

// A program folder for the tests that start the program: a temporary folder
// with a real encrypted Vildaro.dat and its key file "Vildaro.key" (0600), so
// the password is read the way an installation without a secret store reads
// it (on Windows: its entry in the Credential Manager). Appointments are
// written through the store; dates are given as days from the folder's today:
// the real one, or a day the test states.

#include "store/database.h"
#include "store/recordset.h"

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

struct Appuntamento {
    QString descrizione;
    int giorni = 0; // days from today; the date written is today + giorni
    int anticipo = 5;
    QString inizio {}; // empty: no start time
    QString fine {}; // empty: no end time
};
Q_DECLARE_METATYPE(Appuntamento)

class CartellaProgramma {
public:
    CartellaProgramma() = default;

    bool valida() const { return m_dir.isValid(); }
    QString percorso() const { return m_dir.path(); }
    QString database() const;
    QString fileChiave() const;
    static QString password() { return QStringLiteral("pàss;word=di prova"); }

    QDate oggi() const { return m_oggi; }
    // Before the appointments are added; the program must then run with the same day.
    void impostaOggi(const QDate& oggi) { m_oggi = oggi; }

    // The database with no appointments, and the key file.
    void crea();

    void scriviChiave(const QString& chiave) const;

    // Adds the appointments with a stale day count, as a database left from
    // an earlier day holds them. `A` is any appointment with the fields of
    // Appuntamento.
    template<typename A = Appuntamento> void aggiungi(const QList<A>& righe) const
    {
        Store::Database db = apri();
        Store::Recordset rs = db.OpenRecordset(QStringLiteral("Impegni"));
        for (const A& a : righe) {
            rs.AddNew();
            rs.Collect(QStringLiteral("Data"), m_oggi.addDays(a.giorni));
            if (!a.inizio.isEmpty())
                rs.Collect(QStringLiteral("OraInizio"), a.inizio);
            if (!a.fine.isEmpty())
                rs.Collect(QStringLiteral("OraFine"), a.fine);
            rs.Collect(QStringLiteral("Descrizione"), a.descrizione);
            rs.Collect(QStringLiteral("Anticipo"), a.anticipo);
            rs.Collect(QStringLiteral("Differenza"), 999);
            rs.Update();
        }
    }

    void impostaPolitica(int elimina, int giorni = 1) const;

    // Runs SQL on a connection of its own, as another program (or an earlier
    // version of this one) would change the file.
    void eseguiSql(const char* sql) const;

    int righe() const;

    QByteArray contenuto() const;

    // A connection of the store's own to the file, as the program opens it.
    Store::Database apri() const;

private:
    QTemporaryDir m_dir;
    QDate m_oggi = QDate::currentDate();
};
