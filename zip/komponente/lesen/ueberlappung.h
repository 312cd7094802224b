#pragma once

#include "zip/komponente/lesen/lokalerkopf.h"

#include <cstddef>
#include <cstdint>

// Entries whose bytes overlap: several records reading the same block (the
// trick of non-recursive zip bombs), or one entry's header inside another
// entry's data. Fed the entries in the order of their local headers; an
// entry covers at least its local header's fixed part and its compressed
// data. The extraction refuses the entries it finds, a change of the
// archive the whole archive.
class Ueberlappung {
public:
    // The next entry in the order of local headers: true when it begins
    // inside the bytes of an earlier one, named by `frueher` then.
    bool Naechster(std::size_t index, std::uint64_t kopf, std::uint64_t komprimiert,
                   std::size_t* frueher) {
        const bool ueberlappt = !erster_ && kopf < weitestesEnde_;
        if (ueberlappt && frueher)
            *frueher = weitester_;
        const std::uint64_t ende = kopf + LokalerKopfLaenge + komprimiert;
        if (erster_ || ende > weitestesEnde_) {
            weitestesEnde_ = ende;
            weitester_ = index;
        }
        erster_ = false;
        return ueberlappt;
    }

private:
    std::uint64_t weitestesEnde_ = 0;
    std::size_t weitester_ = 0;
    bool erster_ = true;
};
