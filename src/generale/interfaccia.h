#pragma once

// What module Generale needs of the windows and the desktop, and no more: the start and the
// refresh pass know the main window only through FinestraPrincipale, and the message boxes and
// the end of every window only through Interfaccia. The program's wiring (src/app) says which
// window implements them; the core tests put a fake in their place.

#include <QString>

namespace Generale {

// The indices of the mode buttons `Modalità`.
struct IndiceModalità {
    static constexpr int nuovo = 0; // Nuovo / Salva
    static constexpr int modifica = 1; // Modifica / Annulla
    static constexpr int elimina = 2;
};

// The part of the main window that Main reads and sets.
class FinestraPrincipale {
public:
    virtual ~FinestraPrincipale() = default;

    // The check box "Mostra tutti".
    virtual bool mostraTuttiSpuntato() const = 0;
    virtual void abilitaMostraTutti(bool abilita) = 0;
    // The two navigation buttons towards the first row ("|<", "<") or towards the last.
    virtual void abilitaIndietro(bool abilita) = 0;
    virtual void abilitaAvanti(bool abilita) = 0;
    // `Corrente`: the 1-based position shown before the slash.
    virtual void impostaCorrente(int posizione) = 0;
    // Shows the view's current row.
    virtual void Aggiorna() = 0;
    // Shows the window (not modal) in front of the others.
    virtual void mostra() = 0;
    virtual bool visibile() const = 0;
    // A click on the mode button with this index (IndiceModalità).
    virtual void Modalità_Click(int indice) = 0;
};

// The windows as a whole, and the message boxes.
class Interfaccia {
public:
    virtual ~Interfaccia() = default;

    // The main window, created hidden on first use.
    virtual FinestraPrincipale& finestra() = 0;
    virtual FinestraPrincipale* finestraSeEsiste() = 0;
    // Destroys the main window; the next finestra() makes a new one.
    virtual void distruggiFinestra() = 0;
    // Hides every window without asking any of them.
    virtual void nascondiFinestre() = 0;

    // Modal message boxes with one OK button.
    virtual void messaggioCritico(const QString& titolo, const QString& testo) = 0;
    virtual void messaggioEsclamativo(const QString& titolo, const QString& testo) = 0;
};

} // namespace Generale
