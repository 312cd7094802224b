#pragma once

#include <QString>
#include <QStringList>

// The work that the command line can ask for without the main window:
// extracting archives beside themselves or into a folder, and packing files
// into a new archive. File managers call these from their context menus.

struct Befehlszeile {
    enum class Modus {
        Oeffnen,         // no mode: the optional archive argument (startargument.h)
        HierEntpacken,   // --hier-entpacken ARCHIV...
        OrdnerEntpacken, // --ordner-entpacken ARCHIV...
        EntpackenNach,   // --entpacken-nach ORDNER ARCHIV...
        Komprimieren,    // --komprimieren DATEI...
        Hilfe,           // --hilfe, --help
        Fehler,          // a mode with arguments that do not fit it: `meldung`
    };
    Modus modus = Modus::Oeffnen;
    // The archives to extract or the files to pack, absolute.
    QStringList pfade;
    // EntpackenNach: the target folder, absolute.
    QString ziel;
    QString meldung;
};

// Reads the arguments that follow the program name. A mode is the first
// argument; without one, the arguments are those of the optional archive
// and StartargumentLesen reads them. After the mode, "--" ends the options
// (a name beginning with a dash follows it), empty arguments are passed
// over, and a path may be relative to `arbeitsordner` or a file:// URL.
Befehlszeile BefehlszeileLesen(const QStringList& argumente, const QString& arbeitsordner);

// The usage in German, as --hilfe prints it.
QString Gebrauch();

// A name in `ordner` that nothing there bears yet: `stamm` + `endung`, else
// `stamm (2)` + `endung`, `stamm (3)` + `endung`, and so on. Only a look at
// the folder: the caller makes the file or folder exclusively and asks again
// when someone else was faster.
QString FreierName(const QString& ordner, const QString& stamm, const QString& endung);

// The name an archive's folder or a new archive is given after `name`: the
// last extension taken off ("Post.zip" → "Post", "a.tar.gz" → "a.tar"), the
// name as it is where nothing would be left (".profile").
QString Stamm(const QString& name);

// Whether extracting an archive with these entry names into the folder
// `daneben` needs a folder of its own: when it holds more than one item at
// its top level ("a.txt" and "b/c.txt" are two; "b/" and "b/c.txt" are one),
// when its one item is hidden (".config/", ".profile"), or when its one item
// is a folder and `daneben` has something of that name already.
bool BrauchtOrdner(const QStringList& eintraege, const QString& daneben);

// Runs a mode other than Oeffnen and Hilfe: no main window, the progress
// window of long work, the questions of extraction and adding, a German
// message for every failure. 0 when everything was done, else 1.
int BefehlszeileAusfuehren(const Befehlszeile& aufruf);
