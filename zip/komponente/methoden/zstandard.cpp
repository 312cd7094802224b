// Zstandard (method 93) through libzstd's streaming decoder with a window
// limit. Frames following each other are read one after the other, as the
// zstd tool does; the stream ends with the input after a whole frame.
// Each frame's magic number is checked here before libzstd sees it: only
// current frames and skippable ones are read (libzstd would hand the
// frames of its early versions to its legacy decoders, whose verdict
// depends on how the input is cut). The content size a frame header
// states is checked here too, as the output goes, so that a frame that
// lies about it is refused however its input comes.

#include "zip/komponente/methoden/methoden.h"

#include "zip/komponente/format/kleinendian.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

const QString Name = QStringLiteral("Zstandard");
// The largest power of two within the memory a decoder may take.
constexpr int FensterLogHoechstens = 30;
constexpr std::uint64_t FensterHoechstens = std::uint64_t(1) << FensterLogHoechstens;
// A frame header is at most 18 bytes: magic, descriptor, window,
// dictionary id and content size.
constexpr std::size_t RahmenKopfLaenge = 18;
constexpr std::size_t KennungLaenge = 4;
constexpr std::uint32_t Kennung = 0xFD2FB528u;

bool KennungGilt(std::uint32_t k) {
    return k == Kennung || (k & 0xFFFFFFF0u) == 0x184D2A50u; // a frame, or a skippable one
}

// The content size a frame header states; nullopt when it states none or
// is not complete yet.
std::optional<std::uint64_t> Inhaltsgroesse(const unsigned char* k, std::size_t n) {
    if (n < 5 || L32(k) != Kennung)
        return std::nullopt;
    const unsigned beschreibung = k[4];
    const bool einSegment = beschreibung & 0x20;
    static constexpr unsigned WoerterbuchFeld[4] = {0, 1, 2, 4};
    const unsigned feld = beschreibung >> 6;
    const unsigned laenge = feld == 0 ? (einSegment ? 1 : 0) : 1u << feld;
    const std::size_t ab = 5 + (einSegment ? 0 : 1) + WoerterbuchFeld[beschreibung & 3];
    if (laenge == 0 || n < ab + laenge)
        return std::nullopt;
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

// The length of a frame header from its first five bytes; 0 before them.
std::size_t KopfLaenge(const unsigned char* k, std::size_t n) {
    if (n < 5)
        return 0;
    const unsigned beschreibung = k[4];
    const bool einSegment = beschreibung & 0x20;
    static constexpr unsigned WoerterbuchFeld[4] = {0, 1, 2, 4};
    const unsigned feld = beschreibung >> 6;
    const unsigned groesse = feld == 0 ? (einSegment ? 1 : 0) : 1u << feld;
    return 5 + (einSegment ? 0 : 1) + WoerterbuchFeld[beschreibung & 3] + groesse;
}

// What libzstd holds besides the window: its context and a block for input
// and output each.
constexpr std::uint64_t Zuschlag = std::uint64_t(512) << 10;

// The window a frame header asks for; 0 when the header is not readable.
std::uint64_t Fenstergroesse(const unsigned char* k, std::size_t n) {
    if (n < 6 || L32(k) != Kennung)
        return 0;
    const unsigned beschreibung = k[4];
    if (!(beschreibung & 0x20)) {
        const unsigned w = k[5];
        const std::uint64_t basis = std::uint64_t(1) << (10 + (w >> 3));
        return basis + (basis >> 3) * (w & 7);
    }
    // A single segment: the window is the content size.
    return Inhaltsgroesse(k, n).value_or(0);
}

// Each thread keeps the context of its last decoder for the next one:
// creating a context and its buffers for each of thousands of small entries
// costs about as much as decoding them. Only a context whose buffers stay
// small is kept, so that an entry with a large window leaves nothing behind.
constexpr std::size_t BehaltenHoechstens = std::size_t(4) << 20;

struct Vorrat {
    ZSTD_DCtx* z = nullptr;
    ~Vorrat() { ZSTD_freeDCtx(z); }
};
thread_local Vorrat vorrat;

ZSTD_DCtx* KontextNehmen() {
    ZSTD_DCtx* z = std::exchange(vorrat.z, nullptr);
    if (!z)
        return ZSTD_createDCtx();
    ZSTD_DCtx_reset(z, ZSTD_reset_session_only); // a frame left half-read ends here
    return z;
}

void KontextZurueckgeben(ZSTD_DCtx* z) {
    if (z && !vorrat.z && ZSTD_sizeof_DCtx(z) <= BehaltenHoechstens)
        vorrat.z = z;
    else
        ZSTD_freeDCtx(z);
}

class Zstandard final : public BibliothekDekodierer {
public:
    Zstandard() : z_(KontextNehmen()) {
        if (!z_ ||
            ZSTD_isError(ZSTD_DCtx_setParameter(z_, ZSTD_d_windowLogMax, FensterLogHoechstens)))
            Fehler(GrundKeinSpeicher());
    }
    ~Zstandard() override { KontextZurueckgeben(z_); }

private:
    Stand Fortsetzen(const unsigned char* ein, std::size_t einLaenge, std::size_t& verbraucht,
                     unsigned char* aus, std::size_t platz, std::size_t& erzeugt,
                     bool letzteEingabe) override;

    QString Fehlergrund(std::size_t r) const;
    QString Fehlergrund(ZSTD_ErrorCode code) const;
    QString KeineKennung() const;

    // Checks the frame's output so far against the content size its header
    // states; false with the reason set.
    bool GroessePasst(bool rahmenEnde);

    ZSTD_DCtx* z_;
    bool kennungGeprueft_ = false;    // the current frame's magic has been checked
    bool kopfFehlt_ = false;          // a frame's header is being gathered
    bool rahmenEnde_ = false;         // the input so far ends with a whole frame
    bool rahmenGelesen_ = false;      // a whole frame came before the current one
    std::uint64_t rahmenErzeugt_ = 0; // output of the current frame
    // The first bytes of the current frame, for the message of a too large window.
    unsigned char rahmenKopf_[RahmenKopfLaenge];
    std::size_t rahmenKopfLaenge_ = 0;
};

// Bytes where a frame should begin that are none: at the start the data
// are no Zstandard data; after a whole frame, something else follows its end.
QString Zstandard::KeineKennung() const {
    return GrundBeschaedigt(Name, rahmenGelesen_
                                      ? QStringLiteral("hinter dem Ende folgen fremde Daten")
                                      : QStringLiteral("keine Zstandard-Kennung am Anfang"));
}

QString Zstandard::Fehlergrund(std::size_t r) const {
    return Fehlergrund(ZSTD_getErrorCode(r));
}

QString Zstandard::Fehlergrund(ZSTD_ErrorCode code) const {
    switch (code) {
    case ZSTD_error_frameParameter_windowTooLarge: {
        const std::uint64_t fenster = Fenstergroesse(rahmenKopf_, rahmenKopfLaenge_);
        return GrundZuVielSpeicher(Name, std::max(fenster, FensterHoechstens + 1),
                                   FensterHoechstens);
    }
    case ZSTD_error_memory_allocation:
        return GrundKeinSpeicher();
    case ZSTD_error_prefix_unknown:
        return KeineKennung();
    case ZSTD_error_checksum_wrong:
        return GrundBeschaedigt(Name, QStringLiteral("die Prüfsumme des Rahmens stimmt nicht"));
    case ZSTD_error_dictionary_wrong:
        return QStringLiteral("Die Zstandard-Daten brauchen ein Wörterbuch, das nicht im Archiv "
                              "steht.");
    default:
        return GrundBeschaedigt(Name);
    }
}

bool Zstandard::GroessePasst(bool rahmenEnde) {
    const std::optional<std::uint64_t> soll = Inhaltsgroesse(rahmenKopf_, rahmenKopfLaenge_);
    if (soll && (rahmenErzeugt_ > *soll || (rahmenEnde && rahmenErzeugt_ != *soll))) {
        Fehler(GrundBeschaedigt(Name, QStringLiteral("die Größe im Rahmenkopf stimmt nicht")));
        return false;
    }
    return true;
}

Dekodierer::Stand Zstandard::Fortsetzen(const unsigned char* ein, std::size_t einLaenge,
                                        std::size_t& verbraucht, unsigned char* aus,
                                        std::size_t platz, std::size_t& erzeugt,
                                        bool letzteEingabe) {
    while (erzeugt < platz) {
        if (verbraucht == einLaenge && rahmenEnde_)
            return letzteEingabe ? (stand_ = Stand::Ende) : Stand::Weiter;
        if (!kennungGeprueft_ && rahmenKopfLaenge_ == 0 &&
            einLaenge - verbraucht >= KennungLaenge) {
            // A frame begins with its magic, and its whole header, inside
            // this piece: checked in place, and the frame goes to libzstd
            // from its first byte, so that a frame lying whole in the piece,
            // with room for its content, is decoded in one pass straight
            // into the output.
            const std::size_t rest = einLaenge - verbraucht;
            const bool echterRahmen = L32(ein + verbraucht) == Kennung;
            const std::size_t kopf =
                echterRahmen ? KopfLaenge(ein + verbraucht, std::min(RahmenKopfLaenge, rest)) : 0;
            if (!echterRahmen || (kopf != 0 && rest >= kopf)) {
                if (!KennungGilt(L32(ein + verbraucht)))
                    return Fehler(KeineKennung());
                if (echterRahmen) {
                    // libzstd checks the window only when it streams; a frame
                    // it decodes in one pass is held to the same limit here,
                    // so that the verdict does not depend on how the input is
                    // cut.
                    const std::uint64_t fenster = Fenstergroesse(ein + verbraucht, kopf);
                    if (fenster > FensterHoechstens) {
                        std::copy(ein + verbraucht, ein + verbraucht + kopf, rahmenKopf_);
                        rahmenKopfLaenge_ = kopf;
                        return Fehler(Fehlergrund(ZSTD_error_frameParameter_windowTooLarge));
                    }
                    // The window is taken from the budget before libzstd
                    // sees the header and allocates it.
                    QString grund;
                    if (!SpeicherHalten(Name, fenster + Zuschlag, &grund))
                        return Fehler(grund);
                }
                kennungGeprueft_ = true;
                rahmenEnde_ = false;
                continue;
            }
        }
        if (!kennungGeprueft_) {
            // The magic or the header is split over pieces: gathered,
            // checked, then fed.
            const std::size_t k =
                std::min(KennungLaenge - rahmenKopfLaenge_, einLaenge - verbraucht);
            std::copy(ein + verbraucht, ein + verbraucht + k, rahmenKopf_ + rahmenKopfLaenge_);
            rahmenKopfLaenge_ += k;
            verbraucht += k;
            rahmenEnde_ = false;
            if (rahmenKopfLaenge_ < KennungLaenge) {
                if (!letzteEingabe)
                    return Stand::Weiter;
                return Fehler(rahmenGelesen_ ? KeineKennung() : GrundAbgeschnitten(Name));
            }
            if (!KennungGilt(L32(rahmenKopf_)))
                return Fehler(KeineKennung());
            ZSTD_inBuffer rein{rahmenKopf_, KennungLaenge, 0};
            ZSTD_outBuffer raus{aus + erzeugt, platz - erzeugt, 0};
            const std::size_t r = ZSTD_decompressStream(z_, &raus, &rein);
            if (ZSTD_isError(r))
                return Fehler(Fehlergrund(r));
            if (rein.pos != KennungLaenge || raus.pos != 0) // a header is taken whole
                return Fehler(GrundBeschaedigt(Name));
            kennungGeprueft_ = true;
            kopfFehlt_ = L32(rahmenKopf_) == Kennung;
            continue;
        }
        if (kopfFehlt_) {
            // The rest of the frame header is gathered here first: the
            // window it asks for is taken from the budget before libzstd
            // sees the header and allocates the window.
            std::size_t ganz = KopfLaenge(rahmenKopf_, rahmenKopfLaenge_);
            while ((ganz == 0 || rahmenKopfLaenge_ < ganz) && verbraucht < einLaenge) {
                rahmenKopf_[rahmenKopfLaenge_++] = ein[verbraucht++];
                ganz = KopfLaenge(rahmenKopf_, rahmenKopfLaenge_);
            }
            if (ganz == 0 || rahmenKopfLaenge_ < ganz)
                return letzteEingabe ? Fehler(GrundAbgeschnitten(Name)) : Stand::Weiter;
            kopfFehlt_ = false;
            // A window beyond the limit is refused by libzstd, with its own message.
            const std::uint64_t fenster = Fenstergroesse(rahmenKopf_, rahmenKopfLaenge_);
            QString grund;
            if (fenster <= FensterHoechstens && !SpeicherHalten(Name, fenster + Zuschlag, &grund))
                return Fehler(grund);
            ZSTD_inBuffer rein{rahmenKopf_ + KennungLaenge, ganz - KennungLaenge, 0};
            ZSTD_outBuffer raus{aus + erzeugt, platz - erzeugt, 0};
            const std::size_t r = ZSTD_decompressStream(z_, &raus, &rein);
            if (ZSTD_isError(r))
                return Fehler(Fehlergrund(r));
            if (rein.pos != ganz - KennungLaenge || raus.pos != 0)
                return Fehler(GrundBeschaedigt(Name));
            continue;
        }
        const std::size_t k =
            std::min(RahmenKopfLaenge - rahmenKopfLaenge_, einLaenge - verbraucht);
        std::copy(ein + verbraucht, ein + verbraucht + k, rahmenKopf_ + rahmenKopfLaenge_);
        rahmenKopfLaenge_ += k;
        ZSTD_inBuffer rein{ein + verbraucht, einLaenge - verbraucht, 0};
        ZSTD_outBuffer raus{aus + erzeugt, platz - erzeugt, 0};
        const std::size_t r = ZSTD_decompressStream(z_, &raus, &rein);
        verbraucht += rein.pos;
        erzeugt += raus.pos;
        rahmenErzeugt_ += raus.pos;
        if (ZSTD_isError(r))
            return Fehler(Fehlergrund(r));
        // The kept header bytes cover only what this frame has taken.
        if (rein.pos < k)
            rahmenKopfLaenge_ -= k - rein.pos;
        rahmenEnde_ = r == 0;
        if (!GroessePasst(rahmenEnde_))
            return stand_;
        if (rahmenEnde_) {
            rahmenKopfLaenge_ = 0; // a next frame starts with the next byte
            kennungGeprueft_ = false;
            rahmenErzeugt_ = 0;
            rahmenGelesen_ = true;
            continue;
        }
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
