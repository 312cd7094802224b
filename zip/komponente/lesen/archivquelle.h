#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Random access to the archive's bytes: fills `ziel` with `n` bytes from
// `position`; false when that cannot be done in full.
struct ArchivQuelle {
    std::uint64_t groesse = 0;
    std::function<bool(std::uint64_t position, std::size_t n, unsigned char* ziel)> lesen;
};

class QFile;
// The bytes of an open file.
ArchivQuelle DateiQuelle(QFile& datei);
