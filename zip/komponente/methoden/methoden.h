#pragma once

// The decoders behind DekodiererFuer, one per compression method, and the
// things they share. Only the factory (fabrik.cpp) and the decoders include
// this.

#include "zip/komponente/gruende.h"
#include "zip/komponente/methoden/dekodierer.h"

#include <algorithm>
#include <climits>
#include <cstdint>

std::unique_ptr<Dekodierer> GespeichertDekodierer();
std::unique_ptr<Dekodierer> DeflateDekodierer();
std::unique_ptr<Dekodierer> Deflate64Dekodierer();
std::unique_ptr<Dekodierer> Bzip2Dekodierer();
std::unique_ptr<Dekodierer> LzmaDekodierer(const DekodierAngaben& angaben);
std::unique_ptr<Dekodierer> XzDekodierer(const DekodierAngaben& angaben);
std::unique_ptr<Dekodierer> ZstandardDekodierer();
std::unique_ptr<Dekodierer> PpmdDekodierer();

// What the decoders over a library share: the end or a fault, once
// reached, stays; the reason is kept for Grund().
class BibliothekDekodierer : public Dekodierer {
public:
    BibliothekDekodierer() = default;
    BibliothekDekodierer(const BibliothekDekodierer&) = delete;
    BibliothekDekodierer& operator=(const BibliothekDekodierer&) = delete;
    QString Grund() const override { return grund_; }
    Stand Dekodieren(const unsigned char* ein, std::size_t einLaenge, std::size_t& verbraucht,
                     unsigned char* aus, std::size_t platz, std::size_t& erzeugt,
                     bool letzteEingabe) final {
        verbraucht = erzeugt = 0;
        if (stand_ != Stand::Weiter)
            return stand_;
        return Fortsetzen(ein, einLaenge, verbraucht, aus, platz, erzeugt, letzteEingabe);
    }

protected:
    // Dekodieren while the stream goes on; `verbraucht` and `erzeugt` start at 0.
    virtual Stand Fortsetzen(const unsigned char* ein, std::size_t einLaenge,
                             std::size_t& verbraucht, unsigned char* aus, std::size_t platz,
                             std::size_t& erzeugt, bool letzteEingabe) = 0;
    Stand Fehler(const QString& grund) {
        grund_ = grund;
        stand_ = Stand::Fehler;
        return stand_;
    }

    Stand stand_ = Stand::Weiter;
    QString grund_;
};

// One call of a library that counts its buffers in 32 bits (zlib):
// points the stream at what is left of the piece and of the room,
// runs `aufruf`, and counts what it took and gave. Larger pieces go through
// in turns.
template <class Strom, class Aufruf>
int Aufruf32(Strom& z, const unsigned char* ein, std::size_t einLaenge, std::size_t& verbraucht,
             unsigned char* aus, std::size_t platz, std::size_t& erzeugt, Aufruf aufruf) {
    using EinZeiger = decltype(z.next_in);
    using AusZeiger = decltype(z.next_out);
    const auto ein32 =
        decltype(z.avail_in)(std::min<std::size_t>(einLaenge - verbraucht, UINT_MAX));
    const auto aus32 = decltype(z.avail_out)(std::min<std::size_t>(platz - erzeugt, UINT_MAX));
    z.next_in = reinterpret_cast<EinZeiger>(const_cast<unsigned char*>(ein + verbraucht));
    z.avail_in = ein32;
    z.next_out = reinterpret_cast<AusZeiger>(aus + erzeugt);
    z.avail_out = aus32;
    const int r = aufruf();
    verbraucht += ein32 - z.avail_in;
    erzeugt += aus32 - z.avail_out;
    return r;
}
