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
// a byte 0x5C right after a byte beyond ASCII counts against every
// single-byte reading (a folder split inside what is a double-byte
// character). When no single-byte reading looks like words, the double-byte
// pages are tried for names too few for the detector: the one in which
// every name is valid text, no folder split follows a character beyond
// ASCII, and most characters are common ones; between pages with the same
// share of common characters, the one whose reading has more of its
// language's most used characters (Korean 한글 in 949 rather than 茄臂 in
// GBK). Failing that too, code page
// 437 stays, as it does for a detector that cannot decide.
//
// `sicher` (when given) tells whether a code page was found that reads the
// names well; false when 437 stays for want of one.
Codeseite CodeseiteWaehlen(const QList<QByteArray>& namen, bool* sicher = nullptr);
