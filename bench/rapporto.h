#pragma once

// The console report of a benchmark that sets the store against plain SQL:
// the usual table, then the store's time over each plain variant's time. A
// pair is found by name: "x_store/N" against "x_<variant>/N".

#include "store/errori.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace Rapporto {

// A plain variant: its name's suffix ("_sql") and its column heading.
using Variante = std::pair<std::string, std::string>;

class RapportoConRapporti : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that a saved report stays plain text.
    RapportoConRapporti()
        : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With --benchmark_repetitions the median stands for the case; a
        // single run stands for itself.
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                m_mediane[r.run_name.str()] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration)
                m_tempi[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
        for (const auto& [nome, tempo] : m_mediane)
            m_tempi[nome] = tempo;
        ConsoleReporter::ReportRuns(runs);
    }

    void stampaRapporti(const char* titolo, const std::vector<Variante>& varianti) const
    {
        std::printf("\n%s\n  %-44s", titolo, "");
        for (const auto& [suffisso, intestazione] : varianti)
            std::printf(" %20s", intestazione.c_str());
        std::printf("\n");
        for (const auto& [nome, tempo] : m_tempi) {
            const auto pos = nome.find("_store");
            if (pos == std::string::npos)
                continue;
            std::printf("  %-44s", (nome.substr(0, pos) + nome.substr(pos + 6)).c_str());
            for (const auto& [suffisso, intestazione] : varianti) {
                const auto altro
                    = m_tempi.find(nome.substr(0, pos) + suffisso + nome.substr(pos + 6));
                if (altro == m_tempi.end() || altro->second <= 0)
                    std::printf(" %20s", "-");
                else
                    std::printf(" %20.2f", tempo / altro->second);
            }
            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> m_tempi;
    std::map<std::string, double> m_mediane;
};

// Runs the benchmarks named on the command line, then prints the ratios.
inline int esegui(int argc, char** argv, const char* titolo, const std::vector<Variante>& varianti)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RapportoConRapporti rapporto;
    try {
        benchmark::RunSpecifiedBenchmarks(&rapporto);
    } catch (const Store::ErroreDiArchivio& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.messaggio()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    rapporto.stampaRapporti(titolo, varianti);
    benchmark::Shutdown();
    return 0;
}

} // namespace Rapporto
