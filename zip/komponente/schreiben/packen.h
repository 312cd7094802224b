#pragma once

#include "zip/komponente/komponentenrahmen.h"

#include <QString>
#include <QStringList>

// Adds files from `quellOrdner` to the archive `archivPfad` (see
// ZipKomponente::ZipCompress for the file argument and the options).
// The archive is rewritten beside itself and replaces the old file only
// when complete; a file that is not a readable ZIP archive is refused.
// `neu`: the archive is made new, whatever is at `archivPfad` now; that
// file (or link, which is replaced, never written through) stays as it was
// until the new archive is complete.
bool Packen(const QString& quellOrdner, const QString& angabe, const QString& archivPfad,
            const QString& optionen, Rahmen& rahmen, bool neu = false);

// Adds the files and folders named by full paths, each under its own name
// (a folder "…/Bilder" as "Bilder/" with everything below it), in one
// writing of the archive. Paths that are not absolute, and two paths of the
// same name, leave the archive as it is.
bool PackenPfade(const QStringList& pfade, const QString& archivPfad, Rahmen& rahmen,
                 bool neu = false);
