#pragma once

#include <QList>

class QMimeData;

// Entries dragged out of either list onto another program, a file manager's
// folder for instance. The entries are extracted first into a fresh folder
// below the temporary folder (named as the temporary extract names its
// folders); the drag then carries the paths of what was extracted
// (text/uri-list). A target that refuses the drop leaves only that copy,
// which the exit clean-up removes.

// Extracts the entries of the list rows `zeilen` and returns what the drag
// carries: for each entry the top of what it became below the folder
// ("bilder/foto.jpg" hands over the folder "bilder", so the entries keep
// their folders), in one extraction run under the component's progress
// window. nullptr when there is nothing to hand over or the run was stopped.
QMimeData* Herausziehen(const QList<int>& zeilen);

// What the lists' drag asks for: Herausziehen, given up when the mouse
// button was let go while the entries were being extracted (no drag would
// follow the pointer any more).
QMimeData* ZiehenBeginnen(const QList<int>& zeilen);

// The folders that drags of this run made, removed with everything in them;
// part of the exit clean-up.
void ZiehordnerLoeschen();
