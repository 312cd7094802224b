#pragma once

#include "komponentenrahmen.h"

#include <QString>

// Adds files from `quellOrdner` to the archive `archivPfad` (see
// ZipKomponente::ZipCompress for the file argument and the options).
// The archive is rewritten beside itself and replaces the old file only
// when complete; a file that is not a readable ZIP archive is refused.
bool Packen(const QString& quellOrdner, const QString& angabe, const QString& archivPfad,
            const QString& optionen, Rahmen& rahmen);
