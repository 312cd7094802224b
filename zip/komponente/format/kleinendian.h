#pragma once

#include <cstdint>

// Little-endian fields of ZIP records, read from a byte buffer.
inline std::uint16_t L16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
inline std::uint32_t L32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
inline std::uint64_t L64(const unsigned char* p) {
    return std::uint64_t(L32(p)) | (std::uint64_t(L32(p + 4)) << 32);
}
