#pragma once

#include "common/laufliste.h"

#include <QString>
#include <memory>

// This run's share of the temporary folder (common/laufliste.h): what it
// made there is recorded as it is made and removed at the exit; the lists of
// runs that were killed are finished at the start.

// Begins this run's list in TemporaerVerzeichnis() (once per folder) and
// finishes the lists of ended runs.
void TemporaerLaufBeginnen();
// Removes what this run recorded, and its list; part of the exit clean-up.
void TemporaerLaufBeenden();

// The run in use; tests put another in its place to play a second run of
// the program, and get the one replaced back.
laufliste::Lauf* TemporaerLauf();
std::unique_ptr<laufliste::Lauf> TemporaerLaufTauschen(std::unique_ptr<laufliste::Lauf> neu);

// `pfad` (absolute, below the temporary folder) relative to it; empty when
// it does not lie below it.
QString RelativZuTemp(const QString& pfad);
// Records `pfad` (absolute, below the temporary folder) as this run's.
void TemporaerVermerken(laufliste::Art art, const QString& pfad);
void TemporaerVergessen(const QString& pfad);
bool TemporaerGehoert(const QString& pfad);

// The folder that viewed entries of this run are extracted into: the
// temporary folder itself for the one run that uses it directly, else a
// folder of this run's own in it ("Quarnel-<process>"), made on first use.
// `name` is the entry: where a copy of it exists in the temporary folder
// that is not this run's (another run's, the user's), the run's own folder
// is taken too. Empty when no folder could be made.
QString BetrachtungsOrdner(const QString& name);
