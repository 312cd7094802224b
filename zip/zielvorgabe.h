#pragma once

#include <QString>

// The folder below which the extract dialog proposes a folder per archive,
// ending in the native separator: $HOME/Quarnel/ here, c:\Quarnel\ on Windows.
QString ZielBasis();

// The proposed target of the extract dialog for the archive file `archivDatei`:
// ZielBasis() + the name before its last "." (empty without a dot) + one
// separator. Daten.2002.zip gives .../Quarnel/Daten.2002/.
QString ZielVorgabe(const QString& archivDatei);
