/*
 * Builds the shared entry model, both main windows and the component binding on first request, and
 * keeps them in one function-local static Fenster. Each accessor then returns the same object
 * until FensterFreigeben drops it. Every view is built over Eintraege(), so asking for a view
 * creates the model first. Anordnen and AuswahlUebernehmen reach both windows through the
 * accessors, so they create whichever window is still missing.
 */
#include "fenster.h"

#include "archivzustand.h"
#include "eintragliste.h"
#include "eintragmodell.h"
#include "fensterdarstellung.h"
#include "komponentenbindung.h"
#include "vollbilddarstellung.h"

#include <memory>

namespace {

// Members are destroyed in reverse order of declaration when the run ends, so the binding and both
// views go before eintraege.
struct Fenster {
    // The model outlives the views that show it.
    std::unique_ptr<EintragModell> eintraege;
    std::unique_ptr<Fensterdarstellung> fensterdarstellung;
    std::unique_ptr<Vollbilddarstellung> vollbilddarstellung;
    std::unique_ptr<Komponentenbindung> komponentenbindung;
};

Fenster& Alle() {
    static Fenster fenster;
    return fenster;
}

} // namespace

EintragModell& Eintraege() {
    if (!Alle().eintraege)
        Alle().eintraege = std::make_unique<EintragModell>();
    return *Alle().eintraege;
}

Fensterdarstellung& fensterdarstellung() {
    if (!Alle().fensterdarstellung)
        Alle().fensterdarstellung = std::make_unique<Fensterdarstellung>(Eintraege());
    return *Alle().fensterdarstellung;
}

Vollbilddarstellung& vollbilddarstellung() {
    if (!Alle().vollbilddarstellung) {
        auto fenster = std::make_unique<Vollbilddarstellung>(Eintraege());
        // The new window is the context of each connection, so the wiring ends with it; after
        // FensterFreigeben the next call builds and wires a fresh one.
        QObject::connect(fenster.get(), &Vollbilddarstellung::AnordnenFaellig, fenster.get(),
                         [] { Anordnen(); });
        EintragListe* liste = fenster->ListView1();
        QObject::connect(liste, &EintragListe::TasteLosgelassen, fenster.get(),
                         [] { AuswahlUebernehmen(); });
        QObject::connect(liste, &EintragListe::MausLosgelassen, fenster.get(),
                         [] { AuswahlUebernehmen(); });
        Alle().vollbilddarstellung = std::move(fenster);
    }
    return *Alle().vollbilddarstellung;
}

Komponentenbindung& komponentenbindung() {
    if (!Alle().komponentenbindung)
        Alle().komponentenbindung = std::make_unique<Komponentenbindung>(Eintraege());
    return *Alle().komponentenbindung;
}

std::array<Hauptfenster*, 2> BeideFenster() {
    return {&fensterdarstellung(), &vollbilddarstellung()};
}

void Anordnen() {
    ListeAnordnen(fensterdarstellung());
    ListeAnordnen(vollbilddarstellung());
}

void AuswahlUebernehmen() {
    fensterdarstellung().ListView1()->AuswahlUebernehmenVon(*vollbilddarstellung().ListView1());
}

// Views and binding are reset before the model they were built over.
void FensterFreigeben() {
    Alle().fensterdarstellung.reset();
    Alle().vollbilddarstellung.reset();
    Alle().komponentenbindung.reset();
    Alle().eintraege.reset();
    ArchivVerzeichnis.clear();
    ArchivDatei.clear();
}
