/*
 * Keeps an ordered list of 64-bit keys in one of three forms and changes form as keys arrive.
 * push_back extends or opens runs and flattens them once they cost clearly more than an array;
 * compatta tries the way back for a flat list, such as one made by piatta and filled through
 * imposta. Copies share one Dati, so the public methods that change keys call stacca first.
 * Positions are not checked against the size: callers keep them in range.
 */
#include "store/lista_chiavi.h"

#include <algorithm>
#include <limits>

namespace Store::detail {

namespace {

// Room the flat form may save before runs give way to it: a few runs cost nothing worth a copy.
constexpr std::size_t margine = 4096;

// A negative minimum needs 64 bits just as a maximum of 4294967296 does: -1 cast to quint32 would
// read back as 4294967295.
bool stanzaIn32(qint64 minima, qint64 massima)
{
    return minima >= 0 && massima <= qint64(std::numeric_limits<quint32>::max());
}

} // namespace

qint64 ListaChiavi::operator[](std::size_t i) const
{
    switch (m_d->forma) {
    case Forma::Corte:
        return m_d->corte[i];
    case Forma::Lunghe:
        return m_d->lunghe[i];
    case Forma::Tratti:
        break;
    }
    // Only a hint: it is tested against the current runs before use, so one left stale by a change
    // costs a search, not a wrong key.
    std::size_t t = m_ultimoTratto;
    if (t >= m_d->tratti.size() || i < m_d->tratti[t].posizione || i >= fineTratto(t)) {
        if (t + 1 < m_d->tratti.size() && i >= m_d->tratti[t + 1].posizione
            && i < fineTratto(t + 1)) {
            ++t;
        } else {
            // Finds the first run that starts after `i`; the one before it holds `i`. With runs at
            // 0, 5 and 9, position 7 finds index 2 and steps back to 1. The first run starts at 0,
            // so a valid position has a run before.
            const auto dopo = std::upper_bound(m_d->tratti.begin(), m_d->tratti.end(), i,
                [](std::size_t p, const Tratto& tratto) { return p < tratto.posizione; });
            t = std::size_t(dopo - m_d->tratti.begin()) - 1;
        }
        m_ultimoTratto = t;
    }
    return m_d->tratti[t].chiave + qint64(i - m_d->tratti[t].posizione);
}

void ListaChiavi::push_back(qint64 chiave)
{
    stacca();
    // A list emptied by togli starts its bounds anew here, and has no last run to extend.
    const bool prima = m_d->righe == 0;
    m_d->minima = prima ? chiave : std::min(m_d->minima, chiave);
    m_d->massima = prima ? chiave : std::max(m_d->massima, chiave);
    switch (m_d->forma) {
    case Forma::Corte:
        if (!stanzaIn32(chiave, chiave)) {
            inLunghe();
            m_d->lunghe.push_back(chiave);
        } else {
            m_d->corte.push_back(quint32(chiave));
        }
        break;
    case Forma::Lunghe:
        m_d->lunghe.push_back(chiave);
        break;
    case Forma::Tratti: {
        if (!prima) {
            const Tratto& ultimo = m_d->tratti.back();
            // A run stores no length, so counting the row is enough to extend it. With a run from
            // key 10 at position 5 and 8 rows, the length is 3 and only key 13 continues it.
            const auto lunghezza = qint64(m_d->righe - ultimo.posizione);
            if (chiave > ultimo.chiave && chiave - ultimo.chiave == lunghezza) {
                ++m_d->righe;
                return;
            }
        }
        const std::size_t larghezza = stanzaIn32(m_d->minima, m_d->massima) ? 4 : 8;
        // With 16-byte runs and 32-bit keys that never follow one another, the 342nd key tips it:
        // 342 * 16 = 5472 exceeds 342 * 4 + 4096 = 5464.
        if ((m_d->tratti.size() + 1) * sizeof(Tratto) > (m_d->righe + 1) * larghezza + margine) {
            inPiatta();
            // The form is flat now, so this goes one level deep; the inner call counts the row,
            // hence the return.
            push_back(chiave);
            return;
        }
        m_d->tratti.push_back({ chiave, m_d->righe });
        break;
    }
    }
    ++m_d->righe;
}

ListaChiavi ListaChiavi::piatta(std::size_t righe, qint64 minima, qint64 massima)
{
    ListaChiavi l;
    l.m_d->righe = righe;
    l.m_d->minima = minima;
    l.m_d->massima = massima;
    if (stanzaIn32(minima, massima)) {
        l.m_d->forma = Forma::Corte;
        l.m_d->corte.resize(righe);
    } else {
        l.m_d->forma = Forma::Lunghe;
        l.m_d->lunghe.resize(righe);
    }
    return l;
}

// For flat lists only. The bounds are not updated, so the key must lie within those given to
// piatta, or a 32-bit slot would cut it.
void ListaChiavi::imposta(std::size_t i, qint64 chiave)
{
    stacca();
    if (m_d->forma == Forma::Corte)
        m_d->corte[i] = quint32(chiave);
    else
        m_d->lunghe[i] = chiave;
}

void ListaChiavi::compatta()
{
    if (m_d->forma == Forma::Tratti || m_d->righe == 0)
        return;
    const std::size_t larghezza = m_d->forma == Forma::Corte ? 4 : 8;
    std::size_t tratti = 1;
    for (std::size_t i = 1; i < m_d->righe; ++i) {
        if ((*this)[i] != (*this)[i - 1] + 1)
            ++tratti;
    }
    // Runs must save at least the margin, while push_back lets them exceed the array by as much;
    // the gap keeps a list from switching to and fro.
    if (tratti * sizeof(Tratto) + margine > m_d->righe * larghezza)
        return;
    ListaChiavi l;
    l.m_d->tratti.reserve(tratti);
    for (std::size_t i = 0; i < m_d->righe; ++i)
        l.push_back((*this)[i]);
    *this = std::move(l);
}

void ListaChiavi::inserisci(std::size_t i, qint64 chiave)
{
    stacca();
    // Past this point some run starts at `i` or crosses it, which the loop below relies on.
    if (i == m_d->righe) {
        push_back(chiave);
        return;
    }
    m_d->minima = std::min(m_d->minima, chiave);
    m_d->massima = std::max(m_d->massima, chiave);
    switch (m_d->forma) {
    case Forma::Corte:
        if (!stanzaIn32(chiave, chiave)) {
            inLunghe();
            m_d->lunghe.insert(m_d->lunghe.begin() + std::ptrdiff_t(i), chiave);
        } else {
            m_d->corte.insert(m_d->corte.begin() + std::ptrdiff_t(i), quint32(chiave));
        }
        break;
    case Forma::Lunghe:
        m_d->lunghe.insert(m_d->lunghe.begin() + std::ptrdiff_t(i), chiave);
        break;
    case Forma::Tratti: {
        // The runs before `i` stay, the one across it is cut in two around the new key, the
        // ones after it move one place on.
        std::vector<Tratto> tratti;
        tratti.reserve(m_d->tratti.size() + 2);
        for (std::size_t t = 0; t < m_d->tratti.size(); ++t) {
            const Tratto& tratto = m_d->tratti[t];
            const std::size_t fine = fineTratto(t);
            if (fine <= i) {
                tratti.push_back(tratto);
            } else if (tratto.posizione >= i) {
                if (tratto.posizione == i)
                    tratti.push_back({ chiave, i });
                tratti.push_back({ tratto.chiave, tratto.posizione + 1 });
            } else {
                tratti.push_back(tratto);
                tratti.push_back({ chiave, i });
                tratti.push_back({ tratto.chiave + qint64(i - tratto.posizione), i + 1 });
            }
        }
        m_d->tratti = std::move(tratti);
        m_ultimoTratto = 0;
        break;
    }
    }
    // Counted last, because fineTratto takes the old count as the end of the last run.
    ++m_d->righe;
}

// The bounds are not narrowed, so after a removal they may be wider than the keys left.
void ListaChiavi::togli(std::size_t i)
{
    stacca();
    switch (m_d->forma) {
    case Forma::Corte:
        m_d->corte.erase(m_d->corte.begin() + std::ptrdiff_t(i));
        break;
    case Forma::Lunghe:
        m_d->lunghe.erase(m_d->lunghe.begin() + std::ptrdiff_t(i));
        break;
    case Forma::Tratti: {
        std::vector<Tratto> tratti;
        tratti.reserve(m_d->tratti.size() + 1);
        for (std::size_t t = 0; t < m_d->tratti.size(); ++t) {
            const Tratto& tratto = m_d->tratti[t];
            const std::size_t fine = fineTratto(t);
            if (fine <= i) {
                tratti.push_back(tratto);
            } else if (tratto.posizione > i) {
                tratti.push_back({ tratto.chiave, tratto.posizione - 1 });
            } else {
                if (i > tratto.posizione)
                    tratti.push_back(tratto);
                // Taking position 2 out of the run 10 to 14 at position 0 leaves 10 at 0 and 13 at
                // 2. A run of one key meets neither condition and vanishes.
                if (i + 1 < fine)
                    tratti.push_back({ tratto.chiave + qint64(i + 1 - tratto.posizione), i });
            }
        }
        m_d->tratti = std::move(tratti);
        m_ultimoTratto = 0;
        break;
    }
    }
    --m_d->righe;
}

void ListaChiavi::stacca()
{
    if (m_d.use_count() > 1)
        m_d = std::make_shared<Dati>(*m_d);
}

// Expects Dati already detached and the row count still without the key being added, since that
// count ends the last run. The bounds do include that key, so the width chosen suits it too.
void ListaChiavi::inPiatta()
{
    const std::vector<Tratto> tratti = std::move(m_d->tratti);
    m_d->tratti = {};
    m_ultimoTratto = 0;
    const bool corte = stanzaIn32(m_d->minima, m_d->massima);
    m_d->forma = corte ? Forma::Corte : Forma::Lunghe;
    (corte ? m_d->corte.reserve(m_d->righe * 2) : m_d->lunghe.reserve(m_d->righe * 2));
    for (std::size_t t = 0; t < tratti.size(); ++t) {
        const std::size_t fine = t + 1 < tratti.size() ? tratti[t + 1].posizione : m_d->righe;
        for (std::size_t i = tratti[t].posizione; i < fine; ++i) {
            const qint64 chiave = tratti[t].chiave + qint64(i - tratti[t].posizione);
            if (corte)
                m_d->corte.push_back(quint32(chiave));
            else
                m_d->lunghe.push_back(chiave);
        }
    }
}

void ListaChiavi::inLunghe()
{
    m_d->lunghe.reserve(m_d->corte.capacity());
    m_d->lunghe.assign(m_d->corte.begin(), m_d->corte.end());
    m_d->corte = {};
    m_d->forma = Forma::Lunghe;
}

} // namespace Store::detail
