/*
 * Keeps one reusable buffer per worker. Sizes of 8 MiB or more are mapped with MAP_POPULATE and
 * rounded to 2 MiB; smaller ones come from new.
 */
#include "zip/komponente/system/puffer.h"

#include <algorithm>
#include <new>
#include <sys/mman.h>

unsigned char* Puffer::Fuer(std::size_t n) {
    n = std::max<std::size_t>(n, 1);
    // A held buffer is reused unless it is over 8 MiB and the request is under a quarter of it.
    // For example, keeping 32 MiB for 4 MiB is refused.
    if (kap_ >= n && !(kap_ > GrossAb && n < kap_ / 4))
        return p_;
    Freigeben();
    if (n >= GrossAb) {
        // Rounds up to a multiple of 2 MiB; for example, 9 MiB becomes 10 MiB.
        const std::size_t k = (n + Seite2M - 1) & ~(Seite2M - 1);
        void* m = ::mmap(nullptr, k, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (m == MAP_FAILED)
            return nullptr;
        p_ = static_cast<unsigned char*>(m);
        kap_ = k;
        gemappt_ = true;
    } else {
        p_ = new (std::nothrow) unsigned char[n];
        if (!p_)
            return nullptr;
        kap_ = n;
    }
    return p_;
}

void Puffer::Freigeben() {
    if (p_ && gemappt_)
        ::munmap(p_, kap_);
    else
        delete[] p_;
    p_ = nullptr;
    kap_ = 0;
    gemappt_ = false;
}
