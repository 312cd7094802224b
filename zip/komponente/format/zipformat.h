#pragma once

#include <cstdint>

// The facts of the ZIP format that readers and the writer share, each
// named once: record signatures, the fixed lengths of the records, the
// ids of the extra fields, the flag bits and the method numbers.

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

// The fixed part of each record in bytes, before its variable fields.
namespace Satzlaenge {
inline constexpr std::uint64_t Lokal = 30;
inline constexpr std::uint64_t Zentral = 46;
inline constexpr std::uint64_t Ende = 22;
inline constexpr std::uint64_t Zip64Ende = 56;
inline constexpr std::uint64_t Zip64Zeiger = 20;
} // namespace Satzlaenge

// The ids of the extra fields read or written here.
namespace Extra {
inline constexpr std::uint16_t Zip64 = 0x0001;
inline constexpr std::uint16_t Ntfs = 0x000a;        // times in 100 ns ticks
inline constexpr std::uint16_t Zeitstempel = 0x5455; // extended timestamp, UTC seconds
inline constexpr std::uint16_t UnicodePfad = 0x7075; // Info-ZIP Unicode path
inline constexpr std::uint16_t Aes = 0x9901;         // WinZip AES
// Zero bytes that put the data behind a local header where it should lie
// within a block (the id Android's zipalign uses for its padding).
inline constexpr std::uint16_t Polster = 0xD935;
} // namespace Extra

// The general-purpose flag bits.
namespace Flag {
inline constexpr std::uint16_t Verschluesselt = 1;
inline constexpr std::uint16_t Beschreibung = 8; // sizes and CRC in a data descriptor
inline constexpr std::uint16_t Utf8 = 0x0800;    // name and comment in UTF-8
} // namespace Flag

// The method numbers of the ZIP format's registry that are read or
// written here.
namespace Methode {
inline constexpr std::uint16_t Store = 0;
inline constexpr std::uint16_t Deflate = 8;
inline constexpr std::uint16_t Deflate64 = 9;
inline constexpr std::uint16_t Bzip2 = 12;
inline constexpr std::uint16_t Lzma = 14;
inline constexpr std::uint16_t Zstandard = 93;
inline constexpr std::uint16_t Xz = 95;
inline constexpr std::uint16_t Jpeg = 96;
inline constexpr std::uint16_t WavPack = 97;
inline constexpr std::uint16_t Ppmd = 98;
inline constexpr std::uint16_t Aes = 99; // WinZip AES: the real method is in its extra field
} // namespace Methode
