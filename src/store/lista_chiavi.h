#pragma once

// Internal to the store: the keys of a cursor's rows, in the cursor's order.
// A large table holds little more than these, so they are kept small: a
// table's keys come in rowid order and mostly one after the other, and are
// kept as runs of consecutive keys while runs pay; otherwise in a flat array
// of 32-bit keys, or of 64-bit keys once one does not fit in 32 bits.

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Store::detail {

class ListaChiavi {
public:
    std::size_t size() const noexcept { return m_d->righe; }
    bool empty() const noexcept { return m_d->righe == 0; }
    qint64 operator[](std::size_t i) const;
    void push_back(qint64 chiave);

    // A list of `righe` keys filled by position, in any order: a flat array of
    // the width that `massima`, the largest key, needs. Each position is set
    // once with imposta before the list is read.
    static ListaChiavi piatta(std::size_t righe, qint64 minima, qint64 massima);
    void imposta(std::size_t i, qint64 chiave);

    // Runs of consecutive keys in place of a flat array, when they take less room.
    void compatta();

    // A key put in at position `i` (the keys from there on move one place on), and the key
    // at `i` taken out.
    void inserisci(std::size_t i, qint64 chiave);
    void togli(std::size_t i);

private:
    enum class Forma { Tratti, Corte, Lunghe };
    struct Tratto {
        qint64 chiave; // the run's first key
        std::size_t posizione; // its position in the list
    };

    std::size_t fineTratto(std::size_t t) const
    {
        return t + 1 < m_d->tratti.size() ? m_d->tratti[t + 1].posizione : m_d->righe;
    }
    void inPiatta();
    void inLunghe();

    struct Dati {
        Forma forma = Forma::Tratti;
        std::size_t righe = 0;
        qint64 minima = 0; // of every key so far, once there is one
        qint64 massima = 0;
        std::vector<Tratto> tratti;
        std::vector<quint32> corte;
        std::vector<qint64> lunghe;
    };
    // Copies share the keys until one of them changes: a cursor takes the list that its
    // connection keeps without a copy of its own.
    void stacca();
    std::shared_ptr<Dati> m_d = std::make_shared<Dati>();
    // The run of the last position read: a walk reads the positions in order.
    mutable std::size_t m_ultimoTratto = 0;
};

} // namespace Store::detail
