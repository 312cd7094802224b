/*
 * Maps a ZIP method number to its decoder and to a display name, and builds the reason texts that
 * decoders report. These cover data that ends early, damaged data, a memory need above the allowed
 * ceiling, and no memory at all.
 */
#include "dekodierer.h"

#include "methoden/methoden.h"

// Method numbers of the ZIP format's registry.
namespace {
// The enum is unscoped, so a plain uint16_t method field compares directly against these values in
// both switches.
enum Methode : std::uint16_t {
    Gespeichert = 0,
    Deflate = 8,
    Deflate64 = 9,
    Bzip2 = 12,
    Lzma = 14,
    Zstandard = 93,
    Xz = 95,
    Ppmd = 98,
};
} // namespace

// One decoder per method; the methods without an entry here are reported
// as not supported by the caller.
std::unique_ptr<Dekodierer> DekodiererFuer(const DekodierAngaben& angaben) {
    switch (angaben.methode) {
    case Gespeichert:
        return GespeichertDekodierer();
    case Deflate:
        return DeflateDekodierer();
    case Deflate64:
        return Deflate64Dekodierer();
    case Bzip2:
        return Bzip2Dekodierer();
    case Lzma:
        // Of all the methods, only LZMA's decoder is built from the entry's particulars.
        return LzmaDekodierer(angaben);
    case Zstandard:
        return ZstandardDekodierer();
    case Xz:
        return XzDekodierer();
    case Ppmd:
        return PpmdDekodierer();
    default:
        return nullptr;
    }
}

QString MethodenName(std::uint16_t methode) {
    switch (methode) {
    case Gespeichert:
        return QStringLiteral("Store");
    case Deflate:
        return QStringLiteral("Deflate");
    case Deflate64:
        return QStringLiteral("Deflate64");
    case Bzip2:
        return QStringLiteral("BZip2");
    case Lzma:
        return QStringLiteral("LZMA");
    case Zstandard:
        return QStringLiteral("Zstandard");
    case Xz:
        return QStringLiteral("XZ");
    // Methods 96 and 97 have names but no decoder, so listings can name them while extraction
    // refuses them.
    case 96:
        return QStringLiteral("JPEG");
    case 97:
        return QStringLiteral("WavPack");
    case Ppmd:
        return QStringLiteral("PPMd");
    default:
        // Any other number shows as its value, so method 7 gives "Nr. 7".
        return QStringLiteral("Nr. %1").arg(methode);
    }
}

QString GrundAbgeschnitten(const QString& methode) {
    return QStringLiteral("Die %1-Daten enden vorzeitig (das Archiv ist abgeschnitten oder "
                          "beschädigt).")
        .arg(methode);
}

QString GrundBeschaedigt(const QString& methode, const QString& was) {
    // An empty detail drops the part after the colon and gives the short sentence.
    if (was.isEmpty())
        return QStringLiteral("Die %1-Daten sind beschädigt.").arg(methode);
    return QStringLiteral("Die %1-Daten sind beschädigt: %2.").arg(methode, was);
}

QString GrundZuVielSpeicher(const QString& methode, std::uint64_t verlangt) {
    // Bytes round up to whole MiB, so 1 byte gives 1 and 1048577 bytes give 2; the limit
    // HoechsterSpeicher is rounded the same way.
    const auto mib = [](std::uint64_t b) { return QString::number((b + (1 << 20) - 1) >> 20); };
    return QStringLiteral("Die %1-Daten verlangen %2 MiB Speicher zum Entpacken, erlaubt sind "
                          "höchstens %3 MiB; nicht entpackt.")
        .arg(methode, mib(verlangt), mib(HoechsterSpeicher));
}

QString GrundKeinSpeicher() {
    return QStringLiteral("Nicht genug Arbeitsspeicher zum Entpacken.");
}
