#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The nine keys of the entry-type pictures, in the order of the image lists,
// and the picture of an entry found damaged in a damaged archive.
enum class Symbolschluessel { app, avi, ie, bmp, so, wav, gen, word, lt, defekt };
inline constexpr int SymbolAnzahl = 10;

QString SchluesselName(Symbolschluessel schluessel);
// The picture of an entry type, 16 × 16 and 32 × 32.
QIcon EintragSymbol(Symbolschluessel schluessel);
// The key for an entry name: only its last three characters decide.
Symbolschluessel SymbolFuerName(const QString& dateiname);

// The 16 × 15 picture of toolbar button `Symb`(i), i from 0 to 5.
QPixmap WerkzeugSymbol(int i);
