#pragma once

// What the LZMA and XZ decoders share: one liblzma stream fed piece by piece.

#include "zip/komponente/methoden/methoden.h"

#include <lzma.h>

class LiblzmaDekodierer : public BibliothekDekodierer {
public:
    ~LiblzmaDekodierer() override { lzma_end(&strom_); }

protected:
    // Runs the stream set up by the decoder over the piece; `name` goes into
    // the reasons. `Fehlergrund` names what liblzma reports as a fault.
    Stand Strom(const QString& name, const unsigned char* ein, std::size_t einLaenge,
                std::size_t& verbraucht, unsigned char* aus, std::size_t platz,
                std::size_t& erzeugt, bool letzteEingabe);
    virtual QString Fehlergrund(lzma_ret r) = 0;
    // The stream needs more memory than its limit allows: true when the
    // limit was raised and decoding goes on, else false with the fault set.
    virtual bool GrenzeAnheben() {
        Fehler(Fehlergrund(LZMA_MEMLIMIT_ERROR));
        return false;
    }

    lzma_stream strom_ = LZMA_STREAM_INIT;
};
