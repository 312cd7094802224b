/*
 * Turns an entry's method number into its decoder and into a name for display. DekodiererFuer
 * builds the decoder through Neu and then, only when the details carry a budget, passes that
 * budget and the stop question on, before any call to Dekodieren. MethodenName also names methods
 * that get no decoder here.
 */
#include "zip/komponente/methoden/fabrik.h"

#include "zip/komponente/format/zipformat.h"
#include "zip/komponente/methoden/methoden.h"

namespace {

// One decoder per method; the methods without an entry here are reported
// as not supported by the caller.
std::unique_ptr<Dekodierer> Neu(const DekodierAngaben& angaben) {
    switch (angaben.methode) {
    case Methode::Store:
        return GespeichertDekodierer();
    case Methode::Deflate:
        return DeflateDekodierer();
    case Methode::Deflate64:
        return Deflate64Dekodierer();
    case Methode::Bzip2:
        return Bzip2Dekodierer();
    case Methode::Lzma:
        // LZMA and XZ are the only methods here whose decoders receive the entry's details, such
        // as its flags and declared size.
        return LzmaDekodierer(angaben);
    case Methode::Zstandard:
        return ZstandardDekodierer();
    case Methode::Xz:
        return XzDekodierer(angaben);
    case Methode::Ppmd:
        return PpmdDekodierer();
    // A null result means the method is not supported, as for Jpeg or WavPack, which MethodenName
    // still names.
    default:
        return nullptr;
    }
}

} // namespace

std::unique_ptr<Dekodierer> DekodiererFuer(const DekodierAngaben& angaben) {
    std::unique_ptr<Dekodierer> dekodierer = Neu(angaben);
    // A null decoder is returned as it is. Without a budget, only HoechsterSpeicher bounds the
    // decoder's memory.
    if (dekodierer && angaben.budget)
        dekodierer->SpeicherTeilen(angaben.budget, angaben.abbruch);
    return dekodierer;
}

QString MethodenName(std::uint16_t methode) {
    switch (methode) {
    case Methode::Store:
        return QStringLiteral("Store");
    case Methode::Deflate:
        return QStringLiteral("Deflate");
    case Methode::Deflate64:
        return QStringLiteral("Deflate64");
    case Methode::Bzip2:
        return QStringLiteral("BZip2");
    case Methode::Lzma:
        return QStringLiteral("LZMA");
    case Methode::Zstandard:
        return QStringLiteral("Zstandard");
    case Methode::Xz:
        return QStringLiteral("XZ");
    case Methode::Jpeg:
        return QStringLiteral("JPEG");
    case Methode::WavPack:
        return QStringLiteral("WavPack");
    case Methode::Ppmd:
        return QStringLiteral("PPMd");
    default:
        // An unknown number is shown as its value; for example, method 99 gives "Nr. 99".
        return QStringLiteral("Nr. %1").arg(methode);
    }
}
