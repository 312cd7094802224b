#pragma once

#include <QDateTime>
#include <QString>

class Hauptfenster;

// Looking at entries without choosing a target: the temporary extract into a
// fresh folder below the temporary folder, which goes again once the user
// confirms the notice, and the view of one entry, whose copy stays in the
// temporary folder until the program ends.

// The name of the temporary extract's folder for `zeit`: month-day-year and
// the 24-hour time, "12-11-2002-18-42-05", whatever the user's locale.
QString TemporaerOrdnerName(const QDateTime& zeit);

// Makes a folder of that name below the temporary folder and returns its path
// (no trailing separator). A name that exists already (two extracts in one
// second) gets "-2", "-3" … appended, so that the folder returned is always
// one this call made, and it is recorded as this run's. Empty when none
// could be made.
QString TemporaerOrdner(const QDateTime& zeit);

// Removes `pfad` with everything in it. Links are removed as links, never
// followed; folders that the archive kept read-only are opened for the
// owner first. True when nothing is left.
bool BaumLoeschen(const QString& pfad);

// "&Temporär entpacken": every entry into a fresh folder, handed to the
// desktop; the folder goes when the notice is confirmed.
void TemporaerEntpacken();

// "&Datei betrachten" on the list of `fenster`: its current entry is
// extracted into the temporary folder (BetrachtungsOrdner) and handed to the
// desktop; the file and the folders made for it are recorded as this run's.
void DateiBetrachten(Hauptfenster& fenster);

// Double click on the list of `fenster`.
void ListeDoppelklick(Hauptfenster& fenster);
