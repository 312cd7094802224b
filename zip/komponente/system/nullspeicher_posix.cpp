/*
 * Hands out zeroed memory. Requests of 1 MiB or more get a fresh anonymous mapping, whose pages
 * the kernel zeroes on first touch; smaller requests use calloc.
 */
#include "zip/komponente/system/nullspeicher.h"

#include <cstdlib>
#include <sys/mman.h>

std::uint8_t* NullSpeicher::Anfordern(std::size_t n) {
    Freigeben();
    if (n >= GrossAb) {
        void* m = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            return nullptr;
        p_ = static_cast<std::uint8_t*>(m);
        gemappt_ = true;
    } else {
        // A request of 0 asks calloc for one byte so that success still yields a non-null pointer.
        p_ = static_cast<std::uint8_t*>(std::calloc(n ? n : 1, 1));
        if (!p_)
            return nullptr;
    }
    laenge_ = n;
    return p_;
}

void NullSpeicher::Freigeben() {
    if (p_ && gemappt_)
        ::munmap(p_, laenge_);
    else
        std::free(p_);
    p_ = nullptr;
    laenge_ = 0;
    gemappt_ = false;
}
