// libFuzzer harness of one decoder (the method number comes from the build,
// QUARNEL_METHODE). Each input is decoded twice: in one piece with ample
// room, and in pieces and rooms of sizes taken from its first two bytes.
// Both runs must keep the interface's promises and agree on the bytes and
// the verdict; sanitizers watch memory.

#include "zip/komponente/methoden/fabrik.h"

#if QUARNEL_METHODE == 12
#include "zip/komponente/gruende.h"
#include "zip/komponente/methoden/methoden.h"

#include <bzlib.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t Hoechstens = std::size_t(1) << 20;

struct Lauf {
    Dekodierer::Stand stand = Dekodierer::Stand::Weiter;
    std::vector<unsigned char> daten;
    std::size_t verbraucht = 0; // after Ende: the stream's length
    bool zuViel = false;
    QString grund;
};

void Pruefen(bool bedingung) {
    if (!bedingung)
        std::abort();
}

Lauf Dekodieren(const DekodierAngaben& angaben, const unsigned char* ein, std::size_t n,
                std::size_t stueck, std::size_t raum, std::size_t hoechstens) {
    Lauf lauf;
#if QUARNEL_METHODE == 12
    auto d = Bzip2Dekodierer(); // ours, whichever the factory picks
    static_cast<void>(angaben);
#else
    auto d = DekodiererFuer(angaben);
#endif
    Pruefen(d != nullptr);
    std::unique_ptr<unsigned char[]> aus(
        new unsigned char[raum]); // not cleared: it is only written
    std::size_t pos = 0;
    int leerlauf = 0;
    for (;;) {
        const std::size_t k = std::min(stueck, n - pos);
        const bool letzte = pos + k == n;
        std::size_t v = 0, e = 0;
        lauf.stand = d->Dekodieren(ein + pos, k, v, aus.get(), raum, e, letzte);
        Pruefen(v <= k && e <= raum);
        pos += v;
        lauf.daten.insert(lauf.daten.end(), aus.get(), aus.get() + e);
        if (lauf.stand == Dekodierer::Stand::Fehler) {
            Pruefen(!d->Grund().isEmpty());
            lauf.grund = d->Grund();
            return lauf;
        }
        if (lauf.stand == Dekodierer::Stand::Ende) {
            Pruefen(d->ZuvielGenommen() <= pos);
            lauf.verbraucht = pos - std::size_t(d->ZuvielGenommen());
            return lauf;
        }
        Pruefen((v == k && !letzte) || e == raum);
        leerlauf = v == 0 && e == 0 ? leerlauf + 1 : 0;
        Pruefen(leerlauf <= 3);
        if (lauf.daten.size() > hoechstens) {
            lauf.zuViel = true;
            return lauf;
        }
    }
}

#if QUARNEL_METHODE == 12
// libbz2 on the whole input with ample room: the first stream, as our use
// of it read it.
Lauf MitLibbz2(const unsigned char* ein, std::size_t n, std::size_t hoechstens) {
    Lauf lauf;
    bz_stream z{};
    Pruefen(BZ2_bzDecompressInit(&z, 0, 0) == BZ_OK);
    std::vector<unsigned char> aus(1 << 16);
    z.next_in = reinterpret_cast<char*>(const_cast<unsigned char*>(ein));
    z.avail_in = unsigned(n);
    lauf.stand = Dekodierer::Stand::Fehler;
    for (;;) {
        z.next_out = reinterpret_cast<char*>(aus.data());
        z.avail_out = unsigned(aus.size());
        const int r = BZ2_bzDecompress(&z);
        lauf.daten.insert(lauf.daten.end(), aus.data(), aus.data() + (aus.size() - z.avail_out));
        if (r == BZ_STREAM_END) {
            lauf.stand = Dekodierer::Stand::Ende;
            lauf.verbraucht = n - z.avail_in;
            break;
        }
        if (r != BZ_OK || (z.avail_in == 0 && z.avail_out != 0))
            break; // damaged, or cut short
        if (lauf.daten.size() > hoechstens) {
            lauf.zuViel = true;
            break;
        }
    }
    BZ2_bzDecompressEnd(&z);
    return lauf;
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    if (groesse < 2)
        return 0;
    const std::size_t stueck = 1 + std::size_t(daten[0]) * 131 % 8192;
    // Rooms from one byte for small outputs; at least 64 bytes, or an input
    // that expands to a megabyte would take a million calls.
    const std::size_t raum = 1 + std::size_t(daten[1]) * 257 % 70000;
    const std::size_t raumGross = std::max<std::size_t>(raum, 64);
    // LZMA: bit 1 of the second byte stands for the end-marker flag.
    const DekodierAngaben angaben{QUARNEL_METHODE, std::uint16_t(daten[1] & 2), 1 << 20};
    const Lauf ganz = Dekodieren(angaben, daten + 2, groesse - 2, groesse, 1 << 20, Hoechstens);
    Lauf teile = Dekodieren(angaben, daten + 2, groesse - 2, stueck, raum, 1 << 16);
    if (teile.zuViel)
        teile = Dekodieren(angaben, daten + 2, groesse - 2, stueck, raumGross, Hoechstens);
    if (ganz.zuViel || teile.zuViel)
        return 0;
    Pruefen(ganz.stand == teile.stand);
    Pruefen(ganz.stand == Dekodierer::Stand::Fehler || ganz.daten == teile.daten);
    // Where the stream ends does not depend on how its input was cut.
    Pruefen(ganz.stand != Dekodierer::Stand::Ende || ganz.verbraucht == teile.verbraucht);
#if QUARNEL_METHODE == 12
    const Lauf bib = MitLibbz2(daten + 2, groesse - 2, Hoechstens);
    if (bib.zuViel)
        return 0;
    if (ganz.stand == Dekodierer::Stand::Ende || bib.stand == Dekodierer::Stand::Ende) {
        // Randomised blocks are refused by name, where libbz2 reads them.
        if (ganz.stand == Dekodierer::Stand::Fehler &&
            ganz.grund == Bzip2FehlerText(Bzip2Fehler::Zufall))
            return 0;
        Pruefen(ganz.stand == bib.stand);
        Pruefen(ganz.daten == bib.daten);
        Pruefen(ganz.verbraucht == bib.verbraucht);
    }
#endif
    return 0;
}
