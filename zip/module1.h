#pragma once

#include "startargument.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>

class Fensterdarstellung;
class Vollbilddarstellung;
class Komponentenbindung;
class EintragModell;
class Hauptfenster;
class QWidget;

// State that every command of the archive manager shares, alive for the whole
// run. Folders end in the separator; the open archive's path is always
// ArchivVerzeichnis immediately followed by ArchivDatei.
namespace Module1 {

inline QString Programmverzeichnis;
inline QString ArchivVerzeichnis;
inline QString ArchivDatei;

// How the process ends once the exit notice is done; tests replace it.
inline std::function<void()> ProzessBeenden;

} // namespace Module1

using Module1::ArchivDatei;
using Module1::ArchivVerzeichnis;
using Module1::Programmverzeichnis;

// The windows; each is created at its first use and lives until the end.
Fensterdarstellung& fensterdarstellung();
Vollbilddarstellung& vollbilddarstellung();
Komponentenbindung& komponentenbindung();
// Both main windows, Fensterdarstellung first: steps that change what the user sees run
// over this pair.
std::array<Hauptfenster*, 2> BeideFenster();

// The entries of the open archive, shown by both main windows' lists.
EintragModell& Eintraege();

// Start-up of the archive manager; `start` is what the command line asks
// for (by default nothing: the start timer offers the open dialog).
void Programmstart(const Startargument& start = {});
// Sizes both entry lists to their windows.
void Anordnen();
// The two steps of Anordnen for one window: the list as wide as the inner
// area and as high as it minus strip and status bar; a height that would be
// negative is not applied.
void ListeAnordnen(Hauptfenster& fenster);
// What ArchivEinlesen found: no archive file (nothing changed), a directory
// read, or one that could not be read (the lists hold what came before the
// failure; Zip1's LeseFehler() says why).
enum class Einlesung { KeineDatei, Gelesen, Fehlgeschlagen };
// Reads the open archive into both lists and the status bars.
Einlesung ArchivEinlesen();
// The summary of the status bar: entries and sizes in whole KB.
QString Statustext(qint64 anzahl, qint64 komprimiert, qint64 unkomprimiert);
// Places the add-files and the extract dialog relative to Fensterdarstellung.
void DialogPlatzieren(QWidget& dialog);
// Lets pending window messages run once.
void NachrichtenVerarbeiten();
// The temporary folder below the installation folder (no trailing separator).
QString TemporaerVerzeichnis();
// ArchivVerzeichnis + ArchivDatei.
QString ArchivPfad();
// Ends the archive manager: hides every window, shows the exit notice.
void Beenden();
// Drops every window; used by tests between cases.
void FensterFreigeben();
