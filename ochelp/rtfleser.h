#pragma once

#include <QByteArrayView>

class QTextDocument;

// Reads an RTF document into `dokument`, replacing its content. Understood:
// groups, \par \line \tab, \b \i \ul \strike (with their 0 forms), \ulnone,
// \plain, \pard, alignment and indents, \fs (half-points), the font table
// with \fN, the colour table with \cfN and \highlightN/\cbN, \'hh in
// Windows-1252, \uN with its fallback (\ucN), \~ \- \_, \{ \} \\ and the
// common typographic words (\bullet, \emdash, quotes). Destinations marked
// {\* ...} and those that carry no text for the reader (\info, \stylesheet,
// \pict, headers, footers, ...) are skipped.
//
// Malformed input renders what it can: unbalanced braces, a cut-off escape or
// an unknown word are passed over. The parser is iterative and keeps at most
// RtfMaxTiefe nested group states, so no input can make it recurse or grow
// its stack without bound.
void RtfLesen(QByteArrayView rtf, QTextDocument* dokument);

inline constexpr int RtfMaxTiefe = 256;
