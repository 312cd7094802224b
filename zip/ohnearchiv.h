#pragma once

#include <QString>

// What the commands that work on the open archive say when none is open.
// The commands stay enabled then; they explain instead of doing anything.
inline const QString KeinArchivHinzufuegen = QStringLiteral(
    "Es ist kein Archiv geöffnet, dem Dateien hinzugefügt werden könnten.\n\n"
    "Öffnen Sie ein Archiv mit „Öffnen...“ oder legen Sie mit „Neu...“ ein neues an.");
inline const QString KeinArchivEntpacken =
    QStringLiteral("Es ist kein Archiv geöffnet, aus dem Dateien entpackt werden könnten.\n\n"
                   "Öffnen Sie zuerst ein Archiv mit „Öffnen...“.");
