#pragma once

#include <QString>

// The folder separator of the platform ("/" here, "\" on Windows).
QChar Trenner();

// Appends the separator when the folder text does not end in one.
QString MitTrenner(const QString& ordner);

// A folder stored under `schluessel` (default: the process's current folder),
// always ending in the separator. "dir" gives the installation folder.
QString OrdnerAusEinstellung(const QString& schluessel);

// The installation folder of the system, read once by each program at start.
QString ProgrammverzeichnisLesen();
