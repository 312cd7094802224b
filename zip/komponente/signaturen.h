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

// The method numbers that the readers treat apart from the decoder table.
namespace Methode {
inline constexpr std::uint16_t Store = 0;
inline constexpr std::uint16_t Deflate = 8;
inline constexpr std::uint16_t Zstandard = 93;
} // namespace Methode
