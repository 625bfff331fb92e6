#pragma once

// Memory figures beside the times: what a piece of work keeps on the heap once it has ended (the
// handles it leaves open), the engine's own peak while it ran, and the process's peak resident
// size so far. The heap figure comes from glibc's allocator, the engine's from SQLite's own
// counters; neither needs a tool around the benchmark.

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <malloc.h>
#include <sys/resource.h>

namespace Memoria {

// Bytes the program holds on the heap now, including the chunks glibc maps on their own.
inline double heapInUso()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

// The heap held at a moment, against a reference taken earlier.
class Misura {
public:
    // The reference: the heap now, and the engine's peak counted from now on.
    Misura()
        : m_prima(heapInUso())
    {
        sqlite3_memory_highwater(1);
    }

    // Kept on the heap since the reference (what is still held when the work has ended).
    double tenuto() const { return heapInUso() - m_prima; }

    // The counters of a benchmark: kB kept, bytes kept per row (when `righe` > 0), the engine's
    // peak, the process's peak resident size so far.
    void riporta(benchmark::State& state, int righe, double tenutoOra) const
    {
        using benchmark::Counter;
        state.counters["tenuto_kB"] = Counter(tenutoOra / 1024.0);
        if (righe > 0)
            state.counters["B/riga"] = Counter(tenutoOra / righe);
        state.counters["motore_picco_kB"] = Counter(double(sqlite3_memory_highwater(0)) / 1024.0);
        struct rusage uso { };
        getrusage(RUSAGE_SELF, &uso);
        state.counters["picco_RSS_MB"] = Counter(double(uso.ru_maxrss) / 1024.0);
    }

private:
    double m_prima;
};

} // namespace Memoria
