// Deflate (method 8) streamed through ISA-L's inflater, which decodes about
// as fast as libdeflate's whole-buffer call but in pieces: the path of large
// plain entries, so that neither their stored nor their plain bytes are ever
// held whole. Its faults are named as those of the zlib decoder.

#include "zip/komponente/methoden/methoden.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <climits>
#include <new>

namespace {

const QString Name = QStringLiteral("Deflate");

class IsalDeflate final : public BibliothekDekodierer {
public:
    IsalDeflate() { isal_inflate_init(&zustand_); }

private:
    Stand Fortsetzen(const unsigned char* ein, std::size_t einLaenge, std::size_t& verbraucht,
                     unsigned char* aus, std::size_t platz, std::size_t& erzeugt,
                     bool letzteEingabe) override;

    inflate_state zustand_{};
};

Dekodierer::Stand IsalDeflate::Fortsetzen(const unsigned char* ein, std::size_t einLaenge,
                                          std::size_t& verbraucht, unsigned char* aus,
                                          std::size_t platz, std::size_t& erzeugt,
                                          bool letzteEingabe) {
    // ISA-L counts in 32 bits: larger pieces go in several calls.
    while (true) {
        const std::size_t ein32 = std::min<std::size_t>(einLaenge - verbraucht, UINT_MAX);
        const std::size_t aus32 = std::min<std::size_t>(platz - erzeugt, UINT_MAX);
        zustand_.next_in = const_cast<unsigned char*>(ein + verbraucht);
        zustand_.avail_in = std::uint32_t(ein32);
        zustand_.next_out = aus + erzeugt;
        zustand_.avail_out = std::uint32_t(aus32);
        const int r = isal_inflate(&zustand_);
        verbraucht += ein32 - zustand_.avail_in;
        erzeugt += aus32 - zustand_.avail_out;
        if (r < 0) {
            DeflateFehler f = DeflateFehler::Code;
            if (r == ISAL_INVALID_BLOCK)
                f = DeflateFehler::Blocktyp;
            else if (r == ISAL_INVALID_LOOKBACK)
                f = DeflateFehler::Abstand;
            return Fehler(GrundBeschaedigt(Name, DeflateFehlerText(f)));
        }
        if (zustand_.block_state == ISAL_BLOCK_FINISH) {
            stand_ = Stand::Ende;
            return stand_;
        }
        if (erzeugt == platz)
            return Stand::Weiter;
        if (verbraucht == einLaenge)
            return letzteEingabe ? Fehler(GrundAbgeschnitten(Name)) : Stand::Weiter;
        if (ein32 == zustand_.avail_in && aus32 == zustand_.avail_out)
            return Fehler(GrundBeschaedigt(Name));
    }
}

} // namespace

std::unique_ptr<Dekodierer> SchnellerDeflateDekodierer() {
    return std::unique_ptr<Dekodierer>(new (std::nothrow) IsalDeflate);
}
