#pragma once

#include <QString>
#include <QtGlobal>

// The listing of an archive in both main windows: the rows of its entries,
// the summary in the status bars and the commands that need an archive.

// What a reading found: no archive file (nothing changed), a directory read,
// or one that could not be read (Zip1's LeseFehler() says why).
enum class Einlesung { KeineDatei, Gelesen, Fehlgeschlagen };

// Reads the open archive into both lists and the status bars. After a
// failure the lists hold what came before it.
Einlesung ArchivEinlesen();
// Reads the archive at `pfad` to show it in place of the open one. Only a
// directory read completely is shown; otherwise the windows keep showing
// what they showed.
Einlesung AnderesArchivEinlesen(const QString& pfad);

// The summary of the status bar: entries and sizes in whole KB.
QString Statustext(qint64 anzahl, qint64 komprimiert, qint64 unkomprimiert);
