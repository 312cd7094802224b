#pragma once

#include "zip/komponente/komponentenrahmen.h"

#include <QByteArray>

// One change at a time per archive: every change (delete, rename, add)
// holds an exclusive lock (flock) on the archive file from reading its
// directory until the new file has taken its place. A second change of the
// same archive, from this process or another, waits meanwhile, saying so
// through the progress, and then reads the archive the first one left: no
// change is lost. The lock lives on the file itself, so nothing is left
// beside the archive, and it ends with the process that held it.
class AenderungsSperre {
public:
    enum class Ergebnis {
        Gesperrt,    // held until the object goes
        KeineDatei,  // no regular file at `pfad`: nothing to lock
        Abgebrochen, // the user stopped while waiting
        Fehler,      // errno says why
    };

    AenderungsSperre() = default;
    ~AenderungsSperre();
    AenderungsSperre(const AenderungsSperre&) = delete;
    AenderungsSperre& operator=(const AenderungsSperre&) = delete;

    // Locks the archive file `pfad` (a link already followed), waiting while
    // another change holds it. Replaced meanwhile by that change, the file
    // now at `pfad` is the one locked.
    Ergebnis Nehmen(const QByteArray& pfad, Rahmen& rahmen);

private:
    int fd_ = -1;
};
