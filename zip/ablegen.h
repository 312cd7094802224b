#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

class QDropEvent;

// Files dropped onto a main window (either presentation). One file with no
// archive open, or with the Ctrl key, is opened as the open command opens
// it; with an archive open, files and folders are added to it, each under
// its own name.

enum class Ablage { Keine, Oeffnen, Hinzufuegen };

// What a drop of `adressen` would do now; `strg`: the Ctrl key is held.
// Only local files count; anything else is not taken at all.
Ablage AblageBestimmen(const QList<QUrl>& adressen, bool strg);

// The hook of the main windows' drag-enter, drag-move and drop events:
// accepts or refuses the event and, for a drop, carries it out once the
// drop itself has been answered (the dragging program is not kept waiting
// while a large add runs). Drags that start in this program are refused, so
// that entries dragged out of the list never come back in.
void AblageBehandeln(QDropEvent& ereignis, bool fallenlassen);

// Adds `pfade` (files and folders) to the open archive through the archive
// component, with its progress window and stop request, and reads the list
// again. Refused with a message when one of them is the open archive or a
// folder holding it.
void PfadeHinzufuegen(const QStringList& pfade);
