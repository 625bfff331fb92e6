// What reading a calendar to import costs as its lines grow: the same event with a description of
// N MB, once on one unfolded line, as some programs write it, and once folded at 75 octets, as
// RFC 5545 asks. The two should grow alike, linearly with N; the bytes read per second
// (bytes_per_second) show it.
//
//   lettura_una_riga/N   one unfolded line of N MB
//   lettura_piegata/N    the same text folded

#include "calendario/lettura_ics.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDate>

namespace {

QByteArray calendario(int megabyte, bool piegato)
{
    QByteArray descrizione = "DESCRIPTION:" + QByteArray(qsizetype(megabyte) * 1024 * 1024, 'x');
    if (piegato) {
        QByteArray righe;
        for (qsizetype i = 0; i < descrizione.size(); i += 74)
            righe += (i == 0 ? "" : "\r\n ") + descrizione.mid(i, 74);
        descrizione = righe;
    }
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//IT\r\nBEGIN:VEVENT\r\nUID:1\r\n"
           "DTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:20900101\r\nSUMMARY:Lungo\r\n"
        + descrizione + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

void leggi(benchmark::State& stato, bool piegato)
{
    const QByteArray dati = calendario(static_cast<int>(stato.range(0)), piegato);
    for (auto _ : stato) {
        const Calendario::Lettura l = Calendario::leggiCalendario(dati, QDate(2027, 4, 15));
        benchmark::DoNotOptimize(l.eventi.size());
    }
    stato.SetBytesProcessed(static_cast<int64_t>(stato.iterations()) * dati.size());
}

void lettura_una_riga(benchmark::State& stato)
{
    leggi(stato, false);
}
void lettura_piegata(benchmark::State& stato)
{
    leggi(stato, true);
}

} // namespace

BENCHMARK(lettura_una_riga)->Arg(1)->Arg(4)->Arg(19)->Unit(benchmark::kMillisecond);
BENCHMARK(lettura_piegata)->Arg(1)->Arg(4)->Arg(19)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
