// LZMA (method 14): a small header of its own (two version bytes, the size
// of the properties, the five property bytes: lc/lp/pb and the dictionary
// size), then a raw LZMA1 stream, decoded by liblzma. With general-purpose
// bit 1 the stream ends with an end marker and is decoded up to it;
// without, it ends at the declared size, which the decoder is told (a
// marker right there is still accepted). liblzma 5.4.1 fails on a marker
// behind a known size when the input comes in small pieces, so a stream
// that announces its marker is not given the size. Where no size is known
// (the end is searched by decoding), the stream can only end with its
// marker and gets the dictionary its header asks for.

#include "zip/komponente/methoden/liblzma.h"

#include "zip/komponente/format/kleinendian.h"

#include <algorithm>

namespace {

const QString Name = QStringLiteral("LZMA");
constexpr std::size_t KopfLaenge = 9;

class Lzma final : public LiblzmaDekodierer {
public:
    Lzma(std::uint64_t unkomprimiert, bool groesseBekannt, bool endmarke)
        : unkomprimiert_(unkomprimiert), groesseBekannt_(groesseBekannt), endmarke_(endmarke) {}

private:
    Stand Fortsetzen(const unsigned char* ein, std::size_t einLaenge, std::size_t& verbraucht,
                     unsigned char* aus, std::size_t platz, std::size_t& erzeugt,
                     bool letzteEingabe) override;

    QString Fehlergrund(lzma_ret r) override {
        if (r == LZMA_OPTIONS_ERROR)
            return GrundBeschaedigt(Name, QStringLiteral("ungültige Eigenschaften"));
        return GrundBeschaedigt(Name);
    }
    bool Beginnen();

    std::uint64_t unkomprimiert_;
    bool groesseBekannt_;
    bool endmarke_;
    unsigned char kopf_[KopfLaenge];
    std::size_t kopfLaenge_ = 0;
    bool laeuft_ = false;
};

// Checks the header and sets up liblzma's raw decoder; false with the reason set.
bool Lzma::Beginnen() {
    if (L16(kopf_ + 2) != 5) {
        Fehler(GrundBeschaedigt(Name, QStringLiteral("ungültige Länge der Eigenschaften")));
        return false;
    }
    unsigned eigenschaft = kopf_[4];
    if (eigenschaft >= 9 * 5 * 5) {
        Fehler(GrundBeschaedigt(Name, QStringLiteral("ungültige Eigenschaften")));
        return false;
    }
    lzma_options_lzma optionen{};
    optionen.lc = eigenschaft % 9;
    eigenschaft /= 9;
    optionen.lp = eigenschaft % 5;
    optionen.pb = eigenschaft / 5;
    if (optionen.lc + optionen.lp > LZMA_LCLP_MAX) {
        Fehler(QStringLiteral("Die LZMA-Einstellung lc=%1, lp=%2 wird nicht unterstützt.")
                   .arg(optionen.lc)
                   .arg(optionen.lp));
        return false;
    }
    const std::uint32_t woerterbuch = L32(kopf_ + 5);
    if (woerterbuch > HoechsterSpeicher) {
        Fehler(GrundZuVielSpeicher(Name, woerterbuch, HoechsterSpeicher));
        return false;
    }
    // A stream of the declared size never reaches further back than that
    // size: a smaller dictionary serves, and the decoder stops there anyway.
    const std::uint64_t reichweite =
        groesseBekannt_ ? std::min<std::uint64_t>(woerterbuch, unkomprimiert_) : woerterbuch;
    optionen.dict_size = std::uint32_t(std::max<std::uint64_t>(reichweite, LZMA_DICT_SIZE_MIN));
    optionen.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(optionen, unkomprimiert_);
    const bool mitGroesse = groesseBekannt_ && !endmarke_;
    const lzma_filter filter[2] = {
        {mitGroesse ? LZMA_FILTER_LZMA1EXT : LZMA_FILTER_LZMA1, &optionen},
        {LZMA_VLI_UNKNOWN, nullptr}};
    QString grund;
    if (!SpeicherHalten(Name, lzma_raw_decoder_memusage(filter), &grund)) {
        Fehler(grund);
        return false;
    }
    const lzma_ret r = lzma_raw_decoder(&strom_, filter);
    if (r != LZMA_OK) {
        Fehler(r == LZMA_MEM_ERROR ? GrundKeinSpeicher() : Fehlergrund(r));
        return false;
    }
    laeuft_ = true;
    return true;
}

Dekodierer::Stand Lzma::Fortsetzen(const unsigned char* ein, std::size_t einLaenge,
                                   std::size_t& verbraucht, unsigned char* aus, std::size_t platz,
                                   std::size_t& erzeugt, bool letzteEingabe) {
    if (!laeuft_) {
        // The header may come in pieces too.
        const std::size_t k = std::min(KopfLaenge - kopfLaenge_, einLaenge);
        std::copy(ein, ein + k, kopf_ + kopfLaenge_);
        kopfLaenge_ += k;
        verbraucht = k;
        if (kopfLaenge_ < KopfLaenge)
            return letzteEingabe ? Fehler(GrundAbgeschnitten(Name)) : Stand::Weiter;
        if (!Beginnen())
            return stand_;
    }
    return Strom(Name, ein, einLaenge, verbraucht, aus, platz, erzeugt, letzteEingabe);
}

} // namespace

std::unique_ptr<Dekodierer> LzmaDekodierer(const DekodierAngaben& angaben) {
    return std::make_unique<Lzma>(angaben.unkomprimiert, angaben.groesseBekannt, angaben.flags & 2);
}
