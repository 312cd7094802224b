#pragma once

#include <QString>
#include <QStringList>

// What the command line `quarnel32 [ARCHIV]` asks of the start: nothing (the
// start as without arguments), an archive to open, or a message about an
// argument that cannot be opened (the program then runs on with no archive).
struct Startargument {
    enum class Art { Keines, Archiv, Meldung };
    Art art = Art::Keines;
    // Archiv: the absolute path, its folder resolved, its name as given (a
    // link keeps its own name, as the caption shows it).
    QString pfad;
    // Meldung: the German text for the user.
    QString meldung;
};

// Reads the arguments that follow the program name. The archive is a path,
// absolute or relative to `arbeitsordner`, or a file:// URL as file managers
// pass it. "--" ends the options, so that "quarnel32 -- -x.zip" opens a name
// that begins with a dash; before it, such a name is an unknown option. Of
// several archives the first is taken. Only the file system is read here:
// nothing is opened for writing, and a FIFO or device is never opened at all.
Startargument StartargumentLesen(const QStringList& argumente, const QString& arbeitsordner);
