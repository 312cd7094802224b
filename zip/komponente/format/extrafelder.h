#pragma once

#include "zip/komponente/format/zentraleintrag.h"

#include <cstddef>

class NamensDekodierer;
enum class NamensWeg : std::uint8_t;

// The extra block of an entry's record, read the same way for a directory
// record and a local header: the zip64 sizes, the WinZip AES field, the
// times of the NTFS and extended timestamp fields, and Info-ZIP's Unicode
// path field. One reading for the directory reader and the header scan.

// What the extra block says besides the fields it fills in the entry.
struct ExtraAngaben {
    const unsigned char* unicodeName = nullptr; // Info-ZIP's Unicode path, when it belongs
    std::size_t unicodeLaenge = 0;
    bool zip64 = false; // a zip64 field was there
};

// Which 32-bit fields of the record are saturated (0xFFFFFFFF) and so must
// come from the zip64 field, in its order.
struct Gesaettigt {
    bool unkomprimiert = false;
    bool komprimiert = false;
    bool offset = false;
    bool irgendeins() const { return unkomprimiert || komprimiert || offset; }
};

// Reads the extra block `extra` (`n` bytes) of the record whose stored name
// is `name` into `e` (zip64 sizes, AES, the time in UTC) and `angaben`.
// False when a saturated field has no zip64 value.
bool ExtraLesen(const unsigned char* extra, std::size_t n, const unsigned char* name,
                std::size_t nameLaenge, Gesaettigt gesaettigt, ZentralEintrag& e,
                ExtraAngaben& angaben);

// Only the Unicode path field of an extra block, for gathering names.
ExtraAngaben UnicodeNameSuchen(const unsigned char* extra, std::size_t n, const unsigned char* name,
                               std::size_t nameLaenge);

// Whether the stored name needs the archive's code page: no valid Unicode
// path beside it, no UTF-8 mark and no UTF-8 structure.
bool NameBrauchtCodeseite(const unsigned char* name, std::size_t nameLaenge, std::uint16_t flags,
                          const ExtraAngaben& angaben);

// The entry's name: the Unicode path field when it belongs to the name and
// is UTF-8, else the stored bytes through `dekodierer`; `weg` (when given)
// says which way it went.
QString NameLesen(NamensDekodierer& dekodierer, const unsigned char* name, std::size_t nameLaenge,
                  std::uint16_t flags, const ExtraAngaben& angaben, NamensWeg* weg = nullptr);
