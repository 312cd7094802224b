#pragma once

#include <cstdint>

// A moment as seconds since 1970-01-01 00:00:00 UTC and the nanoseconds
// within that second (NTFS fields give entry times to 100 ns).
struct Zeitpunkt {
    std::int64_t sekunden = 0;
    std::uint32_t nanosekunden = 0;

    Zeitpunkt() = default;
    Zeitpunkt(std::int64_t s, std::uint32_t ns = 0) : sekunden(s), nanosekunden(ns) {}
    // Times up to the start of 1970 are taken for none: nothing is set.
    bool bekannt() const { return sekunden > 0; }
};
