#pragma once

#include <cstdint>

// The signatures that begin the records of a ZIP archive, as the
// little-endian words read from the file.
namespace Signatur {
inline constexpr std::uint32_t Lokal = 0x04034b50;        // local file header
inline constexpr std::uint32_t Beschreibung = 0x08074b50; // data descriptor
inline constexpr std::uint32_t Zentral = 0x02014b50;      // directory record
inline constexpr std::uint32_t Ende = 0x06054b50;         // end of the directory
inline constexpr std::uint32_t Zip64Ende = 0x06064b50;    // zip64 end record
inline constexpr std::uint32_t Zip64Zeiger = 0x07064b50;  // zip64 end locator
} // namespace Signatur

// The lengths of the fixed parts of those records, before their names,
// extra fields and comments.
namespace Satzlaenge {
inline constexpr std::uint32_t Lokal = 30;
inline constexpr std::uint32_t Zentral = 46;
inline constexpr std::uint32_t Ende = 22;
inline constexpr std::uint32_t Zip64Ende = 56;
inline constexpr std::uint32_t Zip64Zeiger = 20;
} // namespace Satzlaenge

// The ids of the extra fields the writer writes or drops, and of the NTFS
// times field that readers take besides the extended timestamp.
namespace ExtraId {
inline constexpr std::uint16_t Zip64 = 0x0001;       // 64-bit sizes and offset
inline constexpr std::uint16_t Ntfs = 0x000a;        // times in 100 ns ticks
inline constexpr std::uint16_t Zeitstempel = 0x5455; // extended timestamp, UTC seconds
inline constexpr std::uint16_t UnicodeName = 0x7075; // UTF-8 name beside the stored one
} // namespace ExtraId

// The general purpose flag the writer sets.
namespace Flag {
inline constexpr std::uint16_t Utf8 = 1u << 11; // name and comment in UTF-8
} // namespace Flag

// The method numbers that the readers treat apart from the decoder table,
// and the two the writer uses.
namespace Methode {
inline constexpr std::uint16_t Store = 0;
inline constexpr std::uint16_t Deflate = 8;
inline constexpr std::uint16_t Zstandard = 93;
} // namespace Methode
