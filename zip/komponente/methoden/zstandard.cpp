// Zstandard (method 93) through libzstd's streaming decoder with a window
// limit. Frames following each other are read one after the other, as the
// zstd tool does; the stream ends with the input after a whole frame.

#include "zip/komponente/methoden/methoden.h"

#include "zip/komponente/format/kleinendian.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>

namespace {

const QString Name = QStringLiteral("Zstandard");
// The largest power of two within the memory a decoder may take.
constexpr int FensterLogHoechstens = 30;
// A frame header is at most 18 bytes; the window is known after 14.
constexpr std::size_t RahmenKopfLaenge = 14;

// The window a frame header asks for; 0 when the header is not readable.
std::uint64_t Fenstergroesse(const unsigned char* k, std::size_t n) {
    if (n < 6 || L32(k) != 0xFD2FB528u)
        return 0;
    const unsigned beschreibung = k[4];
    if (!(beschreibung & 0x20)) {
        const unsigned w = k[5];
        const std::uint64_t basis = std::uint64_t(1) << (10 + (w >> 3));
        return basis + (basis >> 3) * (w & 7);
    }
    // A single segment: the window is the content size.
    static constexpr unsigned WoerterbuchFeld[4] = {0, 1, 2, 4};
    static constexpr unsigned GroessenFeld[4] = {1, 2, 4, 8};
    const std::size_t ab = 5 + WoerterbuchFeld[beschreibung & 3];
    const unsigned laenge = GroessenFeld[beschreibung >> 6];
    if (n < ab + laenge)
        return 0;
    switch (laenge) {
    case 1:
        return k[ab];
    case 2:
        return L16(k + ab) + 256u;
    case 4:
        return L32(k + ab);
    default:
        return L64(k + ab);
    }
}

class Zstandard final : public BibliothekDekodierer {
public:
    Zstandard() : z_(ZSTD_createDStream()) {
        if (!z_ ||
            ZSTD_isError(ZSTD_DCtx_setParameter(z_, ZSTD_d_windowLogMax, FensterLogHoechstens)))
            Fehler(GrundKeinSpeicher());
    }
    ~Zstandard() override { ZSTD_freeDStream(z_); }

private:
    Stand Fortsetzen(const unsigned char* ein, std::size_t einLaenge, std::size_t& verbraucht,
                     unsigned char* aus, std::size_t platz, std::size_t& erzeugt,
                     bool letzteEingabe) override;

    QString Fehlergrund(std::size_t r) const;

    ZSTD_DStream* z_;
    bool rahmenEnde_ = false; // the input so far ends with a whole frame
    // The first bytes of the current frame, for the message of a too large window.
    unsigned char rahmenKopf_[RahmenKopfLaenge];
    std::size_t rahmenKopfLaenge_ = 0;
};

QString Zstandard::Fehlergrund(std::size_t r) const {
    switch (ZSTD_getErrorCode(r)) {
    case ZSTD_error_frameParameter_windowTooLarge: {
        const std::uint64_t fenster = Fenstergroesse(rahmenKopf_, rahmenKopfLaenge_);
        return GrundZuVielSpeicher(
            Name, std::max(fenster, (std::uint64_t(1) << FensterLogHoechstens) + 1));
    }
    case ZSTD_error_memory_allocation:
        return GrundKeinSpeicher();
    case ZSTD_error_prefix_unknown:
        return GrundBeschaedigt(Name, QStringLiteral("keine Zstandard-Kennung am Anfang"));
    case ZSTD_error_checksum_wrong:
        return GrundBeschaedigt(Name, QStringLiteral("die Prüfsumme des Rahmens stimmt nicht"));
    case ZSTD_error_dictionary_wrong:
        return QStringLiteral("Die Zstandard-Daten brauchen ein Wörterbuch, das nicht im Archiv "
                              "steht.");
    default:
        return GrundBeschaedigt(Name);
    }
}

Dekodierer::Stand Zstandard::Fortsetzen(const unsigned char* ein, std::size_t einLaenge,
                                        std::size_t& verbraucht, unsigned char* aus,
                                        std::size_t platz, std::size_t& erzeugt,
                                        bool letzteEingabe) {
    while (erzeugt < platz) {
        if (verbraucht == einLaenge && rahmenEnde_)
            return letzteEingabe ? (stand_ = Stand::Ende) : Stand::Weiter;
        const std::size_t k =
            std::min(RahmenKopfLaenge - rahmenKopfLaenge_, einLaenge - verbraucht);
        std::copy(ein + verbraucht, ein + verbraucht + k, rahmenKopf_ + rahmenKopfLaenge_);
        rahmenKopfLaenge_ += k;
        ZSTD_inBuffer rein{ein + verbraucht, einLaenge - verbraucht, 0};
        ZSTD_outBuffer raus{aus + erzeugt, platz - erzeugt, 0};
        const std::size_t r = ZSTD_decompressStream(z_, &raus, &rein);
        verbraucht += rein.pos;
        erzeugt += raus.pos;
        if (ZSTD_isError(r))
            return Fehler(Fehlergrund(r));
        rahmenEnde_ = r == 0;
        if (rahmenEnde_) {
            rahmenKopfLaenge_ = 0; // a next frame starts with the next byte
            continue;
        }
        // The kept header bytes cover only what this frame has taken.
        if (rein.pos < k)
            rahmenKopfLaenge_ -= k - rein.pos;
        if (verbraucht == einLaenge && erzeugt < platz)
            return letzteEingabe ? Fehler(GrundAbgeschnitten(Name)) : Stand::Weiter;
        if (rein.pos == 0 && raus.pos == 0 && erzeugt < platz) // neither input nor room is missing
            return Fehler(GrundBeschaedigt(Name));
    }
    return Stand::Weiter;
}

} // namespace

std::unique_ptr<Dekodierer> ZstandardDekodierer() {
    return std::make_unique<Zstandard>();
}
