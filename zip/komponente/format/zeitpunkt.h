#pragma once

#include <cstdint>

// A moment as seconds since 1970-01-01 00:00:00 UTC and the nanoseconds
// within that second (NTFS fields give entry times to 100 ns). Moments
// before 1970 are negative; 1970 itself and earlier are times like any
// other. A default-made Zeitpunkt is none: nothing is set for it.
struct Zeitpunkt {
    std::int64_t sekunden = 0;
    std::uint32_t nanosekunden = 0;

    Zeitpunkt() = default;
    Zeitpunkt(std::int64_t s, std::uint32_t ns = 0)
        : sekunden(s), nanosekunden(ns), bekannt_(true) {}
    static Zeitpunkt Keiner() { return {}; }
    bool bekannt() const { return bekannt_; }

private:
    bool bekannt_ = false;
};
