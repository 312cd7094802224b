#pragma once

#include <array>

class EintragModell;
class Fensterdarstellung;
class Hauptfenster;
class Komponentenbindung;
class Vollbilddarstellung;

// The windows of the archive manager and the entries they show. Each is made
// at its first use and lives until the end of the run (or FensterFreigeben);
// the commands get them from here.

// The entries of the open archive, shown by both main windows' lists.
EintragModell& Eintraege();
Fensterdarstellung& fensterdarstellung();
Vollbilddarstellung& vollbilddarstellung();
Komponentenbindung& komponentenbindung();
// Both main windows, the windowed one first: steps that change what the user
// sees run over this pair.
std::array<Hauptfenster*, 2> BeideFenster();

// Sizes both entry lists to their windows (ListeAnordnen for each).
void Anordnen();
// The user selects in the full-screen list; the windowed list, which the
// commands read, takes its selection on every key and mouse release there.
void AuswahlUebernehmen();

// Drops every window and forgets the open archive's names; used by tests
// between cases.
void FensterFreigeben();
