// BZip2 (method 12) through libbz2, kept beside the decoder of bzip2.cpp
// to compare with. Its memory is bounded by the format: at most
// 900,000-byte blocks, about 3.6 MiB for the decoder.

#include "zip/komponente/methoden/methoden.h"

#include <bzlib.h>

namespace {

const QString Name = QStringLiteral("BZip2");

class Bzip2 final : public BibliothekDekodierer {
public:
    Bzip2() {
        // Verbosity 0 and small 0 choose libbz2's normal decoder, not its low-memory one; a failed
        // start is reported as lack of memory, and bereit_ keeps the destructor from ending a
        // stream that never began.
        bereit_ = BZ2_bzDecompressInit(&z_, 0, 0) == BZ_OK;
        if (!bereit_)
            Fehler(GrundKeinSpeicher());
    }
    ~Bzip2() override {
        if (bereit_)
            BZ2_bzDecompressEnd(&z_);
    }

private:
    Stand Fortsetzen(const unsigned char* ein, std::size_t einLaenge, std::size_t& verbraucht,
                     unsigned char* aus, std::size_t platz, std::size_t& erzeugt,
                     bool letzteEingabe) override;

    bz_stream z_{};
    bool bereit_ = false;
};

Dekodierer::Stand Bzip2::Fortsetzen(const unsigned char* ein, std::size_t einLaenge,
                                    std::size_t& verbraucht, unsigned char* aus, std::size_t platz,
                                    std::size_t& erzeugt, bool letzteEingabe) {
    while (erzeugt < platz) {
        // Sum of taken and written bytes before the call, so a pass that moves neither can be told
        // apart.
        const std::size_t vorher = verbraucht + erzeugt;
        const int r = Aufruf32(z_, ein, einLaenge, verbraucht, aus, platz, erzeugt,
                               [this] { return BZ2_bzDecompress(&z_); });
        switch (r) {
        case BZ_STREAM_END:
            stand_ = Stand::Ende;
            return stand_;
        case BZ_OK:
            break;
        case BZ_MEM_ERROR:
            return Fehler(GrundKeinSpeicher());
        // libbz2 found no BZip2 signature at the start of the data.
        case BZ_DATA_ERROR_MAGIC:
            return Fehler(GrundBeschaedigt(Name, QStringLiteral("keine BZip2-Kennung am Anfang")));
        default:
            return Fehler(GrundBeschaedigt(Name));
        }
        if (erzeugt == platz)
            return Stand::Weiter;
        // Input used up before the end mark: with no more to come the stream is cut off, otherwise
        // the caller supplies the next piece.
        if (verbraucht == einLaenge)
            return letzteEingabe ? Fehler(GrundAbgeschnitten(Name)) : Stand::Weiter;
        if (verbraucht + erzeugt == vorher) // neither input nor room is missing
            return Fehler(GrundBeschaedigt(Name));
    }
    // Reached without any call when there is no room from the start, e.g. erzeugt already equal to
    // platz.
    return Stand::Weiter;
}

} // namespace

std::unique_ptr<Dekodierer> Bzip2BibliothekDekodierer() {
    return std::make_unique<Bzip2>();
}
