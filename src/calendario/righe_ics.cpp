#include "calendario/righe_ics.h"

#include <QStringDecoder>

namespace Calendario {

namespace {

struct RigaLogica {
    int numero = 0; // the physical line where it starts, from 1
    QByteArray testo;
};

[[noreturn]] void rifiutaRiga(int riga, const QString& motivo)
{
    throw ErroreCalendario(QStringLiteral("Riga %1: %2.").arg(riga).arg(motivo));
}

bool carattereDelNome(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Physical lines end in CRLF or LF; a line that starts with a blank or a tab continues the one
// before it.
QList<RigaLogica> righeLogiche(const QByteArray& testo)
{
    QList<RigaLogica> righe;
    int numero = 0;
    qsizetype inizio = 0;
    while (inizio < testo.size()) {
        qsizetype fine = testo.indexOf('\n', inizio);
        if (fine < 0)
            fine = testo.size();
        QByteArray fisica = testo.mid(inizio, fine - inizio);
        inizio = fine + 1;
        ++numero;
        if (fisica.endsWith('\r'))
            fisica.chop(1);
        if (!fisica.isEmpty() && (fisica[0] == ' ' || fisica[0] == '\t')) {
            if (righe.isEmpty())
                rifiutaRiga(
                    numero, QStringLiteral("una riga di continuazione senza una riga prima"));
            righe.last().testo.append(fisica.mid(1));
            continue;
        }
        if (fisica.trimmed().isEmpty())
            continue;
        righe.append({ numero, fisica });
    }
    return righe;
}

// The name before the first ";" or ":", and the value after the first ":" outside quotes.
struct Parti {
    QByteArray nome;
    QByteArray valore;
};

Parti dividi(const RigaLogica& riga)
{
    const QByteArray& t = riga.testo;
    qsizetype i = 0;
    while (i < t.size() && carattereDelNome(t[i]))
        ++i;
    if (i == 0 || i == t.size() || (t[i] != ':' && t[i] != ';'))
        rifiutaRiga(riga.numero,
            QStringLiteral("non è una riga iCalendar (NOME:VALORE): «%1»")
                .arg(QString::fromUtf8(t.left(60))));
    bool virgolette = false;
    for (qsizetype j = i; j < t.size(); ++j) {
        if (t[j] == '"')
            virgolette = !virgolette;
        else if (t[j] == ':' && !virgolette)
            return { t.left(i).toUpper(), t.mid(j + 1) };
    }
    rifiutaRiga(riga.numero,
        QStringLiteral("la riga della proprietà %1 non ha «:» prima del valore")
            .arg(QString::fromUtf8(t.left(i))));
}

Parti dividiUltima(const RigaLogica& riga)
{
    try {
        return dividi(riga);
    } catch (const ErroreCalendario&) {
        throw ErroreCalendario(
            QStringLiteral("Il file è troncato: finisce a metà della riga %1 («%2»).")
                .arg(riga.numero)
                .arg(QString::fromUtf8(riga.testo.left(60))));
    }
}

} // namespace

TestoIcs controllaTesto(const QByteArray& dati)
{
    // Without its byte order mark, UTF-16 shows as a NUL beside each letter of "BEGIN".
    const bool utf16SenzaBom = dati.size() >= 2 && (dati[0] == '\0') != (dati[1] == '\0');
    if (dati.startsWith("\xFF\xFE") || dati.startsWith("\xFE\xFF") || utf16SenzaBom)
        throw ErroreCalendario(
            QStringLiteral("Il file è in UTF-16: un file iCalendar va letto in UTF-8 (RFC 5545)."));
    TestoIcs risultato;
    risultato.testo = dati.startsWith("\xEF\xBB\xBF") ? dati.mid(3) : dati;
    const QByteArray& testo = risultato.testo;

    const qsizetype nul = testo.indexOf('\0');
    if (nul >= 0)
        rifiutaRiga(int(testo.left(nul).count('\n')) + 1,
            QStringLiteral("contiene un byte NUL: non è un file di testo"));

    const QList<RigaLogica> righe = righeLogiche(testo);
    if (righe.isEmpty())
        throw ErroreCalendario(QStringLiteral("Il file è vuoto: non è un file iCalendar."));

    struct Aperto {
        QByteArray tipo;
        int riga;
    };
    QList<Aperto> aperti;
    for (const RigaLogica& riga : righe) {
        // A folded line may split a character between its parts, so the check runs on the
        // unfolded line.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decodificata = utf8(riga.testo);
        if (utf8.hasError())
            rifiutaRiga(riga.numero,
                QStringLiteral("non è testo UTF-8 (un file iCalendar è in UTF-8; forse è "
                               "stato salvato in Latin-1 o Windows-1252)"));
        if (aperti.isEmpty()
            && riga.testo.trimmed().toUpper() != QByteArrayLiteral("BEGIN:VCALENDAR")) {
            if (riga.numero == righe.first().numero)
                throw ErroreCalendario(
                    QStringLiteral("Non è un file iCalendar: la riga %1 è «%2» invece di "
                                   "«BEGIN:VCALENDAR».")
                        .arg(riga.numero)
                        .arg(decodificata.left(60)));
            rifiutaRiga(riga.numero, QStringLiteral("testo dopo la fine del calendario"));
        }
        // A file cut in the middle of a line ends in a line that is not one: say it is cut.
        const bool ultimaSenzaFine = &riga == &righe.last() && !testo.endsWith('\n');
        const Parti parti = ultimaSenzaFine ? dividiUltima(riga) : dividi(riga);
        const bool inizio = parti.nome == "BEGIN";
        if (inizio) {
            const QByteArray tipo = parti.valore.trimmed().toUpper();
            if (tipo.isEmpty())
                rifiutaRiga(riga.numero, QStringLiteral("BEGIN senza il nome del componente"));
            if (aperti.size() == 1)
                risultato.componenti.append({ QString::fromLatin1(tipo), riga.numero });
            aperti.append({ tipo, riga.numero });
        } else if (parti.nome == "END") {
            const QByteArray tipo = parti.valore.trimmed().toUpper();
            if (tipo != aperti.last().tipo)
                rifiutaRiga(riga.numero,
                    QStringLiteral("END:%1 chiude il componente %2 aperto alla riga %3")
                        .arg(QString::fromUtf8(tipo), QString::fromLatin1(aperti.last().tipo))
                        .arg(aperti.last().riga));
            aperti.removeLast();
        }
    }
    if (!aperti.isEmpty())
        throw ErroreCalendario(
            QStringLiteral("Il file è troncato: finisce dentro il componente %1 aperto alla riga "
                           "%2, senza «END:%1».")
                .arg(QString::fromLatin1(aperti.last().tipo))
                .arg(aperti.last().riga));
    return risultato;
}

} // namespace Calendario
