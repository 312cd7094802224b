// XZ (method 95): a whole .xz stream, decoded by liblzma's stream decoder
// with a memory limit; concatenated streams are read one after the other,
// as the xz tool does. Where the entry's end is not known and is searched
// by decoding, the first stream's end is the entry's end: in concatenated
// mode liblzma would wait for another stream until the input runs out and
// then take the bytes behind the entry for a broken one.

#include "zip/komponente/methoden/liblzma.h"

namespace {

const QString Name = QStringLiteral("XZ");
// liblzma counts its own state on top of the dictionary (some tens of KiB):
// the memory limit leaves room for it, so a dictionary of exactly the
// largest size is decoded.
constexpr std::uint64_t Verwaltung = std::uint64_t(1) << 20;

class Xz final : public LiblzmaDekodierer {
public:
    explicit Xz(bool verkettet) {
        const lzma_ret r = lzma_stream_decoder(&strom_, HoechsterSpeicher + Verwaltung,
                                               verkettet ? LZMA_CONCATENATED : 0);
        if (r != LZMA_OK)
            Fehler(GrundKeinSpeicher());
    }

private:
    Stand Fortsetzen(const unsigned char* ein, std::size_t einLaenge, std::size_t& verbraucht,
                     unsigned char* aus, std::size_t platz, std::size_t& erzeugt,
                     bool letzteEingabe) override {
        if (!begonnen_) {
            begonnen_ = true;
            // With a budget the limit starts at what the decoder holds now:
            // each block's need then stops liblzma before it allocates, and
            // is taken from the budget first (GrenzeAnheben).
            if (HatBudget() && lzma_memlimit_set(&strom_, lzma_memusage(&strom_)) != LZMA_OK)
                return Fehler(GrundKeinSpeicher());
        }
        return Strom(Name, ein, einLaenge, verbraucht, aus, platz, erzeugt, letzteEingabe);
    }
    bool GrenzeAnheben() override {
        const std::uint64_t bedarf = lzma_memusage(&strom_);
        if (!HatBudget() || bedarf > HoechsterSpeicher + Verwaltung)
            return LiblzmaDekodierer::GrenzeAnheben();
        QString grund;
        if (!SpeicherHalten(Name, bedarf, &grund)) {
            Fehler(grund);
            return false;
        }
        if (lzma_memlimit_set(&strom_, bedarf) != LZMA_OK) {
            Fehler(GrundKeinSpeicher());
            return false;
        }
        return true;
    }
    QString Fehlergrund(lzma_ret r) override {
        switch (r) {
        case LZMA_MEMLIMIT_ERROR:
            // Named without liblzma's own overhead, as the dictionary the
            // stream asks for, against the limit on dictionaries.
            return GrundZuVielSpeicher(Name, lzma_memusage(&strom_) - Verwaltung,
                                       HoechsterSpeicher);
        case LZMA_FORMAT_ERROR:
            return GrundBeschaedigt(Name, QStringLiteral("keine XZ-Kennung am Anfang"));
        case LZMA_OPTIONS_ERROR:
            return QStringLiteral("Die XZ-Daten verwenden Einstellungen, die nicht unterstützt "
                                  "werden.");
        default:
            return GrundBeschaedigt(Name);
        }
    }

    bool begonnen_ = false;
};

} // namespace

std::unique_ptr<Dekodierer> XzDekodierer(const DekodierAngaben& angaben) {
    return std::make_unique<Xz>(angaben.groesseBekannt);
}
