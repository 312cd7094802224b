#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

// Entry names as stored bytes → text. With the UTF-8 flag (bit 11) the bytes
// are UTF-8. Without it, the same guess libzip makes with ZIP_FL_ENC_GUESS,
// so the listing and the extraction agree on every name: printable ASCII
// stays as it is, bytes that form UTF-8 sequences are read as UTF-8 (tools
// such as Info-ZIP on Linux store UTF-8 without the flag), anything else is
// code page 437 (old DOS and Windows archives: "Ä" is byte 0x8E there).
QString NameDekodieren(const unsigned char* p, std::size_t n, bool utf8Markiert);

// Whether the bytes are structurally UTF-8 (lead and continuation bytes);
// control characters count as not UTF-8, as in libzip's guess.
bool IstUtf8Struktur(const unsigned char* p, std::size_t n);
QString AusCp437(const unsigned char* p, std::size_t n);

std::uint32_t Crc32(const unsigned char* p, std::size_t n);
