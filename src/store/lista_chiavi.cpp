#include "store/lista_chiavi.h"

#include <algorithm>
#include <limits>

namespace Store::detail {

namespace {

// Room the flat form may save before runs give way to it: a few runs cost nothing worth a copy.
constexpr std::size_t margine = 4096;

bool stanzaIn32(qint64 minima, qint64 massima)
{
    return minima >= 0 && massima <= qint64(std::numeric_limits<quint32>::max());
}

} // namespace

qint64 ListaChiavi::operator[](std::size_t i) const
{
    switch (m_forma) {
    case Forma::Corte:
        return m_corte[i];
    case Forma::Lunghe:
        return m_lunghe[i];
    case Forma::Tratti:
        break;
    }
    std::size_t t = m_ultimoTratto;
    if (t >= m_tratti.size() || i < m_tratti[t].posizione || i >= fineTratto(t)) {
        if (t + 1 < m_tratti.size() && i >= m_tratti[t + 1].posizione && i < fineTratto(t + 1)) {
            ++t;
        } else {
            const auto dopo = std::upper_bound(m_tratti.begin(), m_tratti.end(), i,
                [](std::size_t p, const Tratto& tratto) { return p < tratto.posizione; });
            t = std::size_t(dopo - m_tratti.begin()) - 1;
        }
        m_ultimoTratto = t;
    }
    return m_tratti[t].chiave + qint64(i - m_tratti[t].posizione);
}

void ListaChiavi::push_back(qint64 chiave)
{
    const bool prima = m_righe == 0;
    m_minima = prima ? chiave : std::min(m_minima, chiave);
    m_massima = prima ? chiave : std::max(m_massima, chiave);
    switch (m_forma) {
    case Forma::Corte:
        if (!stanzaIn32(chiave, chiave)) {
            inLunghe();
            m_lunghe.push_back(chiave);
        } else {
            m_corte.push_back(quint32(chiave));
        }
        break;
    case Forma::Lunghe:
        m_lunghe.push_back(chiave);
        break;
    case Forma::Tratti: {
        if (!prima) {
            const Tratto& ultimo = m_tratti.back();
            const auto lunghezza = qint64(m_righe - ultimo.posizione);
            if (chiave > ultimo.chiave && chiave - ultimo.chiave == lunghezza) {
                ++m_righe;
                return;
            }
        }
        const std::size_t larghezza = stanzaIn32(m_minima, m_massima) ? 4 : 8;
        if ((m_tratti.size() + 1) * sizeof(Tratto) > (m_righe + 1) * larghezza + margine) {
            inPiatta();
            push_back(chiave);
            return;
        }
        m_tratti.push_back({ chiave, m_righe });
        break;
    }
    }
    ++m_righe;
}

ListaChiavi ListaChiavi::piatta(std::size_t righe, qint64 minima, qint64 massima)
{
    ListaChiavi l;
    l.m_righe = righe;
    l.m_minima = minima;
    l.m_massima = massima;
    if (stanzaIn32(minima, massima)) {
        l.m_forma = Forma::Corte;
        l.m_corte.resize(righe);
    } else {
        l.m_forma = Forma::Lunghe;
        l.m_lunghe.resize(righe);
    }
    return l;
}

void ListaChiavi::imposta(std::size_t i, qint64 chiave)
{
    if (m_forma == Forma::Corte)
        m_corte[i] = quint32(chiave);
    else
        m_lunghe[i] = chiave;
}

void ListaChiavi::compatta()
{
    if (m_forma == Forma::Tratti || m_righe == 0)
        return;
    const std::size_t larghezza = m_forma == Forma::Corte ? 4 : 8;
    std::size_t tratti = 1;
    for (std::size_t i = 1; i < m_righe; ++i) {
        if ((*this)[i] != (*this)[i - 1] + 1)
            ++tratti;
    }
    if (tratti * sizeof(Tratto) + margine > m_righe * larghezza)
        return;
    ListaChiavi l;
    l.m_tratti.reserve(tratti);
    for (std::size_t i = 0; i < m_righe; ++i)
        l.push_back((*this)[i]);
    *this = std::move(l);
}

void ListaChiavi::inserisci(std::size_t i, qint64 chiave)
{
    if (i == m_righe) {
        push_back(chiave);
        return;
    }
    m_minima = std::min(m_minima, chiave);
    m_massima = std::max(m_massima, chiave);
    switch (m_forma) {
    case Forma::Corte:
        if (!stanzaIn32(chiave, chiave)) {
            inLunghe();
            m_lunghe.insert(m_lunghe.begin() + std::ptrdiff_t(i), chiave);
        } else {
            m_corte.insert(m_corte.begin() + std::ptrdiff_t(i), quint32(chiave));
        }
        break;
    case Forma::Lunghe:
        m_lunghe.insert(m_lunghe.begin() + std::ptrdiff_t(i), chiave);
        break;
    case Forma::Tratti: {
        // The runs before `i` stay, the one across it is cut in two around the new key, the
        // ones after it move one place on.
        std::vector<Tratto> tratti;
        tratti.reserve(m_tratti.size() + 2);
        for (std::size_t t = 0; t < m_tratti.size(); ++t) {
            const Tratto& tratto = m_tratti[t];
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
        m_tratti = std::move(tratti);
        m_ultimoTratto = 0;
        break;
    }
    }
    ++m_righe;
}

void ListaChiavi::togli(std::size_t i)
{
    switch (m_forma) {
    case Forma::Corte:
        m_corte.erase(m_corte.begin() + std::ptrdiff_t(i));
        break;
    case Forma::Lunghe:
        m_lunghe.erase(m_lunghe.begin() + std::ptrdiff_t(i));
        break;
    case Forma::Tratti: {
        std::vector<Tratto> tratti;
        tratti.reserve(m_tratti.size() + 1);
        for (std::size_t t = 0; t < m_tratti.size(); ++t) {
            const Tratto& tratto = m_tratti[t];
            const std::size_t fine = fineTratto(t);
            if (fine <= i) {
                tratti.push_back(tratto);
            } else if (tratto.posizione > i) {
                tratti.push_back({ tratto.chiave, tratto.posizione - 1 });
            } else {
                if (i > tratto.posizione)
                    tratti.push_back(tratto);
                if (i + 1 < fine)
                    tratti.push_back({ tratto.chiave + qint64(i + 1 - tratto.posizione), i });
            }
        }
        m_tratti = std::move(tratti);
        m_ultimoTratto = 0;
        break;
    }
    }
    --m_righe;
}

void ListaChiavi::inPiatta()
{
    const std::vector<Tratto> tratti = std::move(m_tratti);
    m_tratti = {};
    m_ultimoTratto = 0;
    const bool corte = stanzaIn32(m_minima, m_massima);
    m_forma = corte ? Forma::Corte : Forma::Lunghe;
    (corte ? m_corte.reserve(m_righe * 2) : m_lunghe.reserve(m_righe * 2));
    for (std::size_t t = 0; t < tratti.size(); ++t) {
        const std::size_t fine = t + 1 < tratti.size() ? tratti[t + 1].posizione : m_righe;
        for (std::size_t i = tratti[t].posizione; i < fine; ++i) {
            const qint64 chiave = tratti[t].chiave + qint64(i - tratti[t].posizione);
            if (corte)
                m_corte.push_back(quint32(chiave));
            else
                m_lunghe.push_back(chiave);
        }
    }
}

void ListaChiavi::inLunghe()
{
    m_lunghe.reserve(m_corte.capacity());
    m_lunghe.assign(m_corte.begin(), m_corte.end());
    m_corte = {};
    m_forma = Forma::Lunghe;
}

} // namespace Store::detail
