#pragma once

#include <cstddef>
#include <cstdint>

// Zeroed memory for a decoder's model: a block that may be large while a
// small entry touches little of it. A large block is mapped fresh, so the
// kernel hands out zero pages as they are first touched instead of the
// whole block being cleared up front (what calloc does with memory the
// heap reuses, once per entry).
class NullSpeicher {
public:
    NullSpeicher() = default;
    ~NullSpeicher() { Freigeben(); }
    NullSpeicher(const NullSpeicher&) = delete;
    NullSpeicher& operator=(const NullSpeicher&) = delete;

    // `n` zeroed bytes (what was held before is given back first); nullptr
    // when out of memory.
    std::uint8_t* Anfordern(std::size_t n);
    void Freigeben();

private:
    static constexpr std::size_t GrossAb = std::size_t(1) << 20;
    std::uint8_t* p_ = nullptr;
    std::size_t laenge_ = 0;
    bool gemappt_ = false;
};
