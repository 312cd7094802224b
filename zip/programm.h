#pragma once

#include "startargument.h"

#include <QString>
#include <functional>

class Hauptfenster;

// The archive manager's life: its start, the commands its windows ask for,
// and its end.

// How the process ends once the exit notice is done; tests replace it.
inline std::function<void()> ProzessBeenden;

// Start-up of the archive manager; `start` is what the command line asks
// for (by default nothing: the start timer offers the open dialog). Ties
// what the main windows ask for to the commands.
void Programmstart(const Startargument& start = {});
// Runs the command of a menu item for the window it was chosen in.
void BefehlAusfuehren(Hauptfenster& fenster, const QString& befehl);
// Ends the archive manager: hides every window, shows the exit notice,
// which cleans up and ends the process.
void Beenden();
