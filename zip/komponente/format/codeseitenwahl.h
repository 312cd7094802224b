#pragma once

#include "zip/komponente/format/namenskodierung.h"

#include <QByteArray>
#include <QList>

// Chooses the code page of an archive's names from all of its names that
// need one (BrauchtCodeseite) together, as stored bytes. The detector
// (uchardet) judges the script and language; a double-byte page it names is
// taken when every name is valid text in it. Otherwise the single-byte DOS
// page whose reading of the names looks most like words is taken, the one
// the detector named first among equals, code page 437 before the others;
// when no reading looks like words, code page 437 stays, as it does for a
// detector that cannot decide.
Codeseite CodeseiteWaehlen(const QList<QByteArray>& namen);
