#pragma once

#include "zip/komponente/format/namenskodierung.h"

// Whether `zeichen` is one of the characters most used in names and text of
// the language of double-byte page `seite`: a few hundred Hangul syllables
// for code page 949, a thousand Han characters of GB2312's first level for
// GBK; false for every other page. Korean names in code page 949 and Chinese
// names in GBK are both valid and common text in the other page; read in the
// wrong one, their characters are seldom among these.
bool Haeufig(Codeseite seite, char16_t zeichen);
