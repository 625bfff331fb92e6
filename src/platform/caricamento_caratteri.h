#pragma once

// The system's font configuration, loaded while Qt loads its platform. On Linux Qt reads its
// fonts through fontconfig, whose first use parses every configuration file and font cache of
// the system: about half of what building the main window costs at the start. Nothing of it
// needs Qt, so it can run on a thread of its own from the first line of main; Qt then finds
// the configuration made. fontconfig makes its configuration once: when both ask at the same
// time, one of the two results is kept and the other dropped. Elsewhere this does nothing.

#include <thread>

namespace Platform {

class CaricamentoCaratteri {
public:
    // Starts the loading; without a thread to be had, Qt loads the configuration itself.
    CaricamentoCaratteri();
    // Waits for the loading, if it is still running.
    ~CaricamentoCaratteri();

    CaricamentoCaratteri(const CaricamentoCaratteri&) = delete;
    CaricamentoCaratteri& operator=(const CaricamentoCaratteri&) = delete;

private:
    std::thread m_filo;
};

} // namespace Platform
