#pragma once

class QCoreApplication;

// Installs Qt's own German texts (the labels and buttons of the standard
// dialogs: "Suchen in:", "Abbrechen", …) into `anwendung`, which owns them.
// The program speaks German whatever the user's locale is; where Qt's
// translation is not installed, those few texts stay English.
// True when the translation was found.
bool QtUebersetzungLaden(QCoreApplication& anwendung);
