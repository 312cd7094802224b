#pragma once

#include <cstddef>

// A worker's buffer, kept from entry to entry while it fits. Large ones are
// mapped on their own with all pages made present in that one call rather
// than by a page fault per 4 KiB, and stay for the next large entry.
class Puffer {
public:
    Puffer() = default;
    ~Puffer() { Freigeben(); }
    Puffer(const Puffer&) = delete;
    Puffer& operator=(const Puffer&) = delete;

    // At least `n` bytes (contents undefined); nullptr when out of memory.
    unsigned char* Fuer(std::size_t n);
    void Freigeben();

private:
    static constexpr std::size_t GrossAb = std::size_t(8) << 20;
    static constexpr std::size_t Seite2M = std::size_t(2) << 20;
    unsigned char* p_ = nullptr;
    std::size_t kap_ = 0;
    bool gemappt_ = false;
};
