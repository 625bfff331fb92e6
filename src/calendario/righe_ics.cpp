#include "calendario/righe_ics.h"

#include <QStringDecoder>

#include <optional>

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

// The name before the first ";" or ":", and the value after the first ":" outside quotes, which
// stands at `duePunti`.
struct Parti {
    QByteArray nome;
    QByteArray valore;
    qsizetype duePunti = 0;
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
            return { t.left(i).toUpper(), t.mid(j + 1), j };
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

bool cifra(char c)
{
    return c >= '0' && c <= '9';
}

// A duration of hours, minutes or seconds written without the "T" before them ("-P300S", as
// calcurse writes a trigger), in the RFC's form ("-PT300S"); nullopt for any other text. A
// duration has no months, so "M" here can only be minutes.
std::optional<QByteArray> durataSenzaT(const QByteArray& valore)
{
    const QByteArray v = valore.trimmed();
    qsizetype i = 0;
    if (i < v.size() && (v[i] == '+' || v[i] == '-'))
        ++i;
    if (i >= v.size() || v[i] != 'P')
        return std::nullopt;
    const qsizetype dopoP = i + 1;
    qsizetype j = dopoP;
    while (j < v.size()) {
        const qsizetype cifre = j;
        while (j < v.size() && cifra(v[j]))
            ++j;
        if (j == cifre || j == v.size() || (v[j] != 'H' && v[j] != 'M' && v[j] != 'S'))
            return std::nullopt;
        ++j;
    }
    if (j == dopoP)
        return std::nullopt;
    return v.left(dopoP) + 'T' + v.mid(dopoP);
}

// Components that the RFC places only directly inside a VCALENDAR.
bool soloNelCalendario(const QByteArray& tipo)
{
    static const QList<QByteArray> tipi
        = { "VCALENDAR", "VEVENT", "VTODO", "VJOURNAL", "VFREEBUSY", "VTIMEZONE", "VAVAILABILITY" };
    return tipi.contains(tipo);
}

struct Aperto {
    QByteArray tipo;
    int riga;
};

// A component directly inside the VCALENDAR, gathered until its END and then kept or, with a
// reason, left out.
struct InCorso {
    ComponenteIcs posto;
    QByteArray righe;
    QString motivo;
};

} // namespace

TestoIcs controllaTesto(const QByteArray& dati)
{
    // Without its byte order mark, UTF-16 shows as a NUL beside each letter of "BEGIN".
    const bool utf16SenzaBom = dati.size() >= 2 && (dati[0] == '\0') != (dati[1] == '\0');
    if (dati.startsWith("\xFF\xFE") || dati.startsWith("\xFE\xFF") || utf16SenzaBom)
        throw ErroreCalendario(
            QStringLiteral("Il file è in UTF-16: un file iCalendar va letto in UTF-8 (RFC 5545)."));
    const QByteArray testo = dati.startsWith("\xEF\xBB\xBF") ? dati.mid(3) : dati;

    const qsizetype nul = testo.indexOf('\0');
    if (nul >= 0)
        rifiutaRiga(int(testo.left(nul).count('\n')) + 1,
            QStringLiteral("contiene un byte NUL: non è un file di testo"));

    const QList<RigaLogica> righe = righeLogiche(testo);
    if (righe.isEmpty())
        throw ErroreCalendario(QStringLiteral("Il file è vuoto: non è un file iCalendar."));

    TestoIcs risultato;
    risultato.testo.reserve(testo.size());
    QList<Aperto> aperti;
    std::optional<InCorso> corrente;
    const auto chiudiCorrente = [&] {
        if (corrente->motivo.isEmpty()) {
            risultato.testo.append(corrente->righe);
            risultato.componenti.append(corrente->posto);
        } else {
            risultato.saltati.append(QStringLiteral("Il componente %1 alla riga %2: %3.")
                                         .arg(corrente->posto.tipo)
                                         .arg(corrente->posto.riga)
                                         .arg(corrente->motivo));
        }
        corrente.reset();
    };
    const auto salta = [&](const QString& motivo) {
        if (corrente && corrente->motivo.isEmpty())
            corrente->motivo = motivo;
    };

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
        QByteArray perLibical = riga.testo;

        if (parti.nome == "BEGIN") {
            const QByteArray tipo = parti.valore.trimmed().toUpper();
            if (tipo.isEmpty())
                rifiutaRiga(riga.numero, QStringLiteral("BEGIN senza il nome del componente"));
            const QString nome = QString::fromUtf8(tipo);
            if (aperti.size() == 1) {
                corrente = InCorso { { nome, riga.numero }, {}, {} };
                if (tipo == "VCALENDAR")
                    salta(QStringLiteral("è un calendario dentro il calendario"));
            } else if (aperti.size() >= 2) {
                if (soloNelCalendario(tipo))
                    salta(QStringLiteral("contiene un %1 (riga %2) dentro un %3")
                              .arg(nome)
                              .arg(riga.numero)
                              .arg(QString::fromUtf8(aperti.last().tipo)));
                else if (aperti.size() + 1 > profonditàMassima)
                    salta(QStringLiteral("ha componenti annidati più a fondo di quanto un "
                                         "calendario li scriva (riga %1)")
                              .arg(riga.numero));
            }
            aperti.append({ tipo, riga.numero });
        } else if (parti.nome == "END") {
            const QByteArray tipo = parti.valore.trimmed().toUpper();
            qsizetype chiuso = aperti.size() - 1;
            while (chiuso >= 0 && aperti[chiuso].tipo != tipo)
                --chiuso;
            if (chiuso < 0)
                rifiutaRiga(riga.numero,
                    QStringLiteral("END:%1 chiude il componente %2 aperto alla riga %3")
                        .arg(QString::fromUtf8(tipo), QString::fromLatin1(aperti.last().tipo))
                        .arg(aperti.last().riga));
            // An END of a component further out closes the ones left open inside it; the
            // component of the calendar that held them is left out.
            if (chiuso < aperti.size() - 1)
                salta(QStringLiteral("il componente %1 aperto alla riga %2 non ha il suo END "
                                     "(riga %3: END:%4)")
                          .arg(QString::fromLatin1(aperti[chiuso + 1].tipo))
                          .arg(aperti[chiuso + 1].riga)
                          .arg(riga.numero)
                          .arg(QString::fromUtf8(tipo)));
            aperti.resize(chiuso);
            if (corrente && aperti.size() <= 1) {
                if (aperti.size() == 1)
                    corrente->righe.append(perLibical).append('\n');
                chiudiCorrente();
                if (aperti.size() == 1)
                    continue;
            }
        } else if (parti.valore.trimmed().isEmpty()) {
            // RFC 5545 allows an empty value; libical would note it as an error.
            continue;
        } else if (parti.nome == "TRIGGER") {
            if (const auto rfc = durataSenzaT(parti.valore))
                perLibical = riga.testo.left(parti.duePunti + 1) + *rfc;
        }
        if (corrente)
            corrente->righe.append(perLibical).append('\n');
        else
            risultato.testo.append(perLibical).append('\n');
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
