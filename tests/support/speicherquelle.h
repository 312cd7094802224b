#pragma once

#include "zip/komponente/lesen/archivquelle.h"

#include <cstring>

// An archive's bytes in memory as the readers take them; `daten` must
// outlive the source.
inline ArchivQuelle SpeicherQuelle(const void* daten, std::size_t groesse) {
    ArchivQuelle q;
    q.groesse = groesse;
    q.lesen = [daten, groesse](std::uint64_t pos, std::size_t n, unsigned char* ziel) {
        if (pos > groesse || n > groesse - pos)
            return false;
        std::memcpy(ziel, static_cast<const unsigned char*>(daten) + pos, n);
        return true;
    };
    return q;
}
