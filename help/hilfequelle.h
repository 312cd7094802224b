#pragma once

#include "hilfeschreiben.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The sources of the help topics, as kept in this folder:
//
// inhalt.txt: the two topic lists. A line "[...]" starts a list (the first
// such line the first list, the second the second); every other non-empty
// line that does not start with "//" (a comment) is an entry "Titel | Kennung".
//
// themen/*.txt, in the order of their file names: one topic each. The first
// line reads "Kennung: XX"; the rest is the topic's text in a light markup:
//   = Überschrift         a heading
//   == Zwischentitel      a sub-heading
//   - Punkt               a bullet item (following indented lines continue it)
//   **fett**, __kursiv__  emphasis inside a paragraph
//   blank line            ends a paragraph; other lines run on
//
// Sources are UTF-8. The bodies become RTF in 7-bit ASCII: characters beyond
// ASCII are written as \'hh (Windows-1252) or \uN?.

struct Quellergebnis {
    Hilfeinhalt inhalt;
    QString fehler; // German, naming the file and line; empty on success
};

// Reads inhalt.txt and themen/*.txt below `ordner`.
Quellergebnis QuellenLesen(const QString& ordner);

// One topic's markup as the lines of an RTF document.
QList<QByteArray> MarkupNachRtf(const QStringList& zeilen);

// Text for RTF: \ { } escaped, non-ASCII as \'hh or \uN?, TAB as \tab.
QByteArray RtfText(const QString& text);
