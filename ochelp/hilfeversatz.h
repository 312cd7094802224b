#pragma once

// The fixed amount by which every byte of a topic's header and body lines is
// raised in "quarnel.hlp". Reader and writer take it from here and nowhere
// else.
//
// 100 is chosen so that the file's rules hold by construction for the text we
// store (RTF in 7-bit ASCII plus TAB, codes 9 and 32..126):
// - the highest such byte, 126, is stored as 226 and stays within a byte;
// - every stored byte is at least 100, so it can never be CR (13), LF (10) or
//   the number sign (35), and no stored header or body line can read "#e";
// - a line written without the offset by mistake shows at once, since plain
//   text holds blanks, digits, capitals and backslashes, all below 100.
inline constexpr int HilfeVersatz = 100;

static_assert(HilfeVersatz > 0 && HilfeVersatz <= 255);
static_assert(HilfeVersatz > '\r' && HilfeVersatz > '\n', "no stored byte may become CR or LF");
static_assert(HilfeVersatz > '#', "no stored header or body line may read \"#e\"");
static_assert('~' + HilfeVersatz <= 255, "printable ASCII must fit in a byte after the offset");

// The closing line of every topic list and topic block, never offset.
inline constexpr char Schlusszeile[] = "#e";

// File names in the installation folder.
inline constexpr char Hilfedateiname[] = "quarnel.hlp";
inline constexpr char Notizdateiname[] = "~suhelp.tmp";
