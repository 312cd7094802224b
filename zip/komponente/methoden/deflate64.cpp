// Deflate64 (method 9), "enhanced deflate": deflate with a 64 KiB window,
// length code 285 meaning 3 plus 16 extra bits (up to 65,538 bytes), and
// distance codes 30 and 31 reaching back 64 KiB. No packaged library reads
// it, so it is decoded here.
//
// Speed comes from three things: table lookups that resolve a code with its
// extra bits in one step, a 64-bit bit buffer refilled by one unaligned load,
// and decoding into one linear buffer (the 64 KiB of history followed by
// room for new output) so that a match is a plain forward copy. Streaming
// comes from decoding in units (a block header, one symbol, a run of stored
// bytes) that each start only when the input for the longest such unit is
// at hand; the few bytes left over at the end of a piece are kept and joined
// with the next piece.

#include "zip/komponente/methoden/methoden.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace {

const QString Name = QStringLiteral("Deflate64");

constexpr std::size_t Fenster = std::size_t(64) << 10;
constexpr std::size_t LaengsterVerweis = 3 + 65535;
// New output between two moves of the history to the front.
constexpr std::size_t Arbeitsraum = std::size_t(256) << 10;
// Room behind the limit: one match and the bytes a word-wise copy writes past it.
constexpr std::size_t Ueberhang = LaengsterVerweis + 16;
// Input a unit may need at most: a dynamic block header takes about 600
// bytes, one symbol with both extra fields 8 bytes plus the 8 bytes that one
// load of the bit buffer reads.
constexpr std::size_t KopfReserve = 1024;
constexpr std::size_t SymbolReserve = 16;
constexpr std::size_t RestKapazitaet = 2 * KopfReserve;

// Table entries: bits 0-4 the code's length in bits, bits 8-12 the extra
// bits that follow (for a subtable: its index bits), bits 16-31 the value
// (literal byte, base of a length or distance, start of a subtable).
constexpr std::uint32_t Literal = 0x20;
constexpr std::uint32_t Unter = 0x40;
constexpr std::uint32_t Sonder = 0x80; // value 0: end of block, 1: invalid code
constexpr std::uint32_t BlockEnde = Sonder;
constexpr std::uint32_t Ungueltig = Sonder | (1u << 16);

constexpr std::uint32_t Wert(std::uint32_t basis, std::uint32_t extra) {
    return (basis << 16) | (extra << 8);
}

constexpr unsigned LitWurzel = 10;
constexpr unsigned AbstWurzel = 8;
constexpr unsigned LaengenWurzel = 7;
// Room for the root table and every subtable any set of lengths can need.
constexpr std::size_t LitGroesse = (1u << LitWurzel) + 288 * (1u << (15 - LitWurzel));
constexpr std::size_t AbstGroesse = (1u << AbstWurzel) + 32 * (1u << (15 - AbstWurzel));

constexpr std::array<std::uint32_t, 288> LitWerte = [] {
    std::array<std::uint32_t, 288> w{};
    constexpr std::uint16_t basis[28] = {3,  4,  5,  6,   7,   8,   9,   10, 11, 13,
                                         15, 17, 19, 23,  27,  31,  35,  43, 51, 59,
                                         67, 83, 99, 115, 131, 163, 195, 227};
    for (std::uint32_t s = 0; s < 256; ++s)
        w[s] = (s << 16) | Literal;
    w[256] = BlockEnde;
    for (std::uint32_t s = 257; s < 285; ++s) {
        const std::uint32_t i = s - 257;
        w[s] = Wert(basis[i], i < 8 ? 0 : (i - 4) / 4);
    }
    w[285] = Wert(3, 16);
    w[286] = w[287] = Ungueltig;
    return w;
}();

constexpr std::array<std::uint32_t, 32> AbstWerte = [] {
    std::array<std::uint32_t, 32> w{};
    std::uint32_t basis = 1;
    for (std::uint32_t s = 0; s < 32; ++s) {
        const std::uint32_t extra = s < 4 ? 0 : s / 2 - 1;
        w[s] = Wert(basis, extra);
        basis += 1u << extra;
    }
    return w;
}();

constexpr std::array<std::uint32_t, 19> LaengenWerte = [] {
    std::array<std::uint32_t, 19> w{};
    for (std::uint32_t s = 0; s < 19; ++s)
        w[s] = s << 16;
    return w;
}();

constexpr std::uint8_t LaengenReihenfolge[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                 11, 4,  12, 3, 13, 2, 14, 1, 15};

enum class Bau { Vollstaendig, Unvollstaendig, Falsch };

// Builds the decoding table of a canonical prefix code from its code
// lengths: a root table indexed by `wurzel` bits and, for longer codes,
// subtables behind it. Unused entries decode as invalid. A code may be
// incomplete only when it is empty or a single one-bit code.
Bau TabelleBauen(const std::uint8_t* laengen, unsigned anzahl, const std::uint32_t* werte,
                 unsigned wurzel, std::uint32_t* tabelle, std::size_t groesse) {
    unsigned zahl[16] = {};
    for (unsigned s = 0; s < anzahl; ++s)
        ++zahl[laengen[s]];
    zahl[0] = 0;
    int frei = 1;
    unsigned laengste = 0;
    for (unsigned l = 1; l <= 15; ++l) {
        frei = 2 * frei - int(zahl[l]);
        if (frei < 0)
            return Bau::Falsch;
        if (zahl[l])
            laengste = l;
    }
    if (frei > 0 && laengste > 1)
        return Bau::Falsch;

    // Symbols in canonical order (by length, then by value) with their codes.
    unsigned anfang[17] = {};
    for (unsigned l = 1; l <= 15; ++l)
        anfang[l + 1] = anfang[l] + zahl[l];
    const unsigned gesamt = anfang[16];
    std::uint16_t sortiert[288];
    std::uint16_t codes[288];
    for (unsigned s = 0; s < anzahl; ++s)
        if (laengen[s])
            sortiert[anfang[laengen[s]]++] = std::uint16_t(s);
    unsigned code = 0;
    for (unsigned i = 0; i < gesamt; ++i) {
        if (i > 0)
            code = (code + 1) << (laengen[sortiert[i]] - laengen[sortiert[i - 1]]);
        // The bit reader takes bits from the low end: index by the reversed code.
        unsigned umgekehrt = 0;
        for (unsigned b = 0, c = code; b < laengen[sortiert[i]]; ++b, c >>= 1)
            umgekehrt = (umgekehrt << 1) | (c & 1);
        codes[i] = std::uint16_t(umgekehrt);
    }

    const std::uint32_t wurzelGroesse = 1u << wurzel;
    std::fill(tabelle, tabelle + wurzelGroesse, Ungueltig);
    std::size_t naechste = wurzelGroesse;
    std::uint32_t unterPraefix = ~0u;
    std::size_t unterAnfang = 0;
    unsigned unterBits = 0;
    for (unsigned i = 0; i < gesamt; ++i) {
        const unsigned s = sortiert[i];
        const unsigned l = laengen[s];
        const std::uint32_t r = codes[i];
        if (l <= wurzel) {
            for (std::uint32_t k = r; k < wurzelGroesse; k += 1u << l)
                tabelle[k] = werte[s] | l;
            continue;
        }
        const std::uint32_t praefix = r & (wurzelGroesse - 1);
        if (praefix != unterPraefix) {
            // The codes sharing this prefix follow each other; the last is the longest.
            unsigned j = i;
            while (j + 1 < gesamt && (codes[j + 1] & (wurzelGroesse - 1)) == praefix &&
                   laengen[sortiert[j + 1]] > wurzel)
                ++j;
            unterBits = laengen[sortiert[j]] - wurzel;
            unterAnfang = naechste;
            naechste += std::size_t(1) << unterBits;
            if (naechste > groesse)
                return Bau::Falsch;
            std::fill(tabelle + unterAnfang, tabelle + naechste, Ungueltig);
            tabelle[praefix] =
                (std::uint32_t(unterAnfang) << 16) | (unterBits << 8) | Unter | wurzel;
            unterPraefix = praefix;
        }
        for (std::uint32_t k = r >> wurzel; k < (1u << unterBits); k += 1u << (l - wurzel))
            tabelle[unterAnfang + k] = werte[s] | (l - wurzel);
    }
    return frei == 0 ? Bau::Vollstaendig : Bau::Unvollstaendig;
}

// The fixed codes of block type 1, built once.
struct FesteTabellen {
    std::uint32_t lit[LitGroesse];
    std::uint32_t abst[AbstGroesse];
    FesteTabellen() {
        std::uint8_t l[288];
        std::fill(l, l + 144, 8);
        std::fill(l + 144, l + 256, 9);
        std::fill(l + 256, l + 280, 7);
        std::fill(l + 280, l + 288, 8);
        TabelleBauen(l, 288, LitWerte.data(), LitWurzel, lit, LitGroesse);
        std::uint8_t a[32];
        std::fill(a, a + 32, 5);
        TabelleBauen(a, 32, AbstWerte.data(), AbstWurzel, abst, AbstGroesse);
    }
};

const FesteTabellen& Feste() {
    static const FesteTabellen feste;
    return feste;
}

inline std::uint64_t Lesen64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

inline void Schreiben64(unsigned char* p, std::uint64_t v) {
    std::memcpy(p, &v, 8);
}

inline std::uint64_t Maske(unsigned n) {
    return (std::uint64_t(1) << n) - 1;
}

// Fills the bit buffer byte by byte to more than 56 bits. Bytes past the
// end of the input are read as zero and counted in `ueberlauf`; a unit
// that used one of them is a cut-off stream.
inline void Fuellen(std::uint64_t& bits, unsigned& n, const unsigned char*& p,
                    const unsigned char* ende, unsigned& ueberlauf) {
    while (n <= 56) {
        std::uint64_t b = 0;
        if (p < ende)
            b = *p++;
        else
            ++ueberlauf;
        bits |= b << n;
        n += 8;
    }
}

class Deflate64 final : public Dekodierer {
public:
    Deflate64() : puffer_(new (std::nothrow) unsigned char[Fenster + Arbeitsraum + Ueberhang]) {
        q_ = ausgegeben_ = puffer_.get();
        grenze_ = q_ + Fenster + Arbeitsraum;
        if (!puffer_) {
            zustand_ = Zustand::Fehler;
            grund_ = GrundKeinSpeicher();
        }
    }

    Stand Dekodieren(const unsigned char* ein, std::size_t einLaenge, std::size_t& verbraucht,
                     unsigned char* aus, std::size_t platz, std::size_t& erzeugt,
                     bool letzteEingabe) override;
    QString Grund() const override { return grund_; }
    std::uint64_t ZuvielGenommen() const override { return zuviel_; }

private:
    enum class Zustand { Kopf, Block, Gespeichert, Ende, Fehler };
    enum class Halt { EingabeFehlt, AusgabeVoll, Ende, Fehler };

    Halt Arbeiten(const unsigned char*& pZeiger, const unsigned char* anfang,
                  const unsigned char* ende, bool endgueltig);
    bool DynamischeTabellen(std::uint64_t& bits, unsigned& n, const unsigned char*& p,
                            const unsigned char* ende, unsigned& ueberlauf, DeflateFehler& fehler);

    std::unique_ptr<unsigned char[]> puffer_;
    unsigned char* q_;          // next output byte in `puffer_`
    unsigned char* ausgegeben_; // output before this has gone to the caller
    unsigned char* grenze_;     // no unit starts beyond this
    Zustand zustand_ = Zustand::Kopf;
    bool letzterBlock_ = false;
    std::uint32_t gespeichertRest_ = 0;
    std::uint64_t bits_ = 0;
    unsigned n_ = 0;
    unsigned ueberlauf_ = 0; // zero bytes put behind the end of the input
    const std::uint32_t* lit_ = nullptr;
    const std::uint32_t* abst_ = nullptr;
    unsigned char rest_[RestKapazitaet];
    std::size_t restLaenge_ = 0;
    std::uint64_t zuviel_ = 0; // taken in earlier calls, but behind the end
    QString grund_;
    std::uint32_t litTabelle_[LitGroesse];
    std::uint32_t abstTabelle_[AbstGroesse];
};

// Reads the code lengths of a dynamic block and builds its two tables.
bool Deflate64::DynamischeTabellen(std::uint64_t& bits, unsigned& n, const unsigned char*& p,
                                   const unsigned char* ende, unsigned& ueberlauf,
                                   DeflateFehler& fehler) {
    const auto nachfuellen = [&] { Fuellen(bits, n, p, ende, ueberlauf); };
    const auto nehmen = [&](unsigned k) {
        const unsigned v = unsigned(bits & Maske(k));
        bits >>= k;
        n -= k;
        return v;
    };
    fehler = DeflateFehler::Tabelle;
    nachfuellen();
    const unsigned hlit = nehmen(5) + 257;
    const unsigned hdist = nehmen(5) + 1;
    const unsigned hclen = nehmen(4) + 4;
    std::uint8_t cl[19] = {};
    for (unsigned i = 0; i < hclen; ++i) {
        nachfuellen();
        cl[LaengenReihenfolge[i]] = std::uint8_t(nehmen(3));
    }
    std::uint32_t clTabelle[1u << LaengenWurzel];
    if (TabelleBauen(cl, 19, LaengenWerte.data(), LaengenWurzel, clTabelle, std::size(clTabelle)) !=
        Bau::Vollstaendig)
        return false;
    std::uint8_t laengen[288 + 32] = {};
    const unsigned alle = hlit + hdist;
    for (unsigned i = 0; i < alle;) {
        nachfuellen();
        const std::uint32_t e = clTabelle[bits & Maske(LaengenWurzel)];
        if (e & Sonder)
            return false;
        nehmen(e & 31);
        const unsigned s = e >> 16;
        if (s < 16) {
            laengen[i++] = std::uint8_t(s);
            continue;
        }
        unsigned wiederholt;
        std::uint8_t wert = 0;
        if (s == 16) {
            if (i == 0)
                return false;
            wert = laengen[i - 1];
            wiederholt = 3 + nehmen(2);
        } else if (s == 17) {
            wiederholt = 3 + nehmen(3);
        } else {
            wiederholt = 11 + nehmen(7);
        }
        if (wiederholt > alle - i)
            return false;
        std::fill(laengen + i, laengen + i + wiederholt, wert);
        i += wiederholt;
    }
    if (laengen[256] == 0)
        return false;
    if (TabelleBauen(laengen, hlit, LitWerte.data(), LitWurzel, litTabelle_, LitGroesse) ==
            Bau::Falsch ||
        TabelleBauen(laengen + hlit, hdist, AbstWerte.data(), AbstWurzel, abstTabelle_,
                     AbstGroesse) == Bau::Falsch)
        return false;
    lit_ = litTabelle_;
    abst_ = abstTabelle_;
    return true;
}

// Decodes from [p, ende) into the window until the input for the next unit
// is missing (never when `endgueltig`: then the input ends there, and what
// is missing is a cut-off stream), the window is full, the stream ends or
// a fault shows. `p` is left behind the bytes taken.
Deflate64::Halt Deflate64::Arbeiten(const unsigned char*& pZeiger, const unsigned char* anfang,
                                    const unsigned char* ende, bool endgueltig) {
    const unsigned char* p = pZeiger;
    std::uint64_t bits = bits_;
    unsigned n = n_;
    unsigned ueberlauf = ueberlauf_;
    unsigned char* q = q_;
    unsigned char* const grenze = grenze_;
    const std::ptrdiff_t symbolReserve = endgueltig ? 0 : std::ptrdiff_t(SymbolReserve);
    const auto sichern = [&] {
        pZeiger = p;
        bits_ = bits & Maske(n);
        n_ = n;
        ueberlauf_ = ueberlauf;
        q_ = q;
    };
    // One unaligned load where 8 bytes are at hand, else byte by byte.
    const auto nachfuellen = [&] {
        if (ende - p >= 8) [[likely]] {
            bits |= Lesen64(p) << n;
            p += (63 - n) >> 3;
            n |= 56;
        } else {
            Fuellen(bits, n, p, ende, ueberlauf);
        }
    };
    const auto abgeschnitten = [&] { return ueberlauf > 0 && n < 8 * ueberlauf; };
    // A fault in bits behind the end of the input is a cut-off stream.
    const auto kaputt = [&](DeflateFehler f) {
        sichern();
        zustand_ = Zustand::Fehler;
        grund_ = abgeschnitten() ? GrundAbgeschnitten(Name)
                                 : GrundBeschaedigt(Name, DeflateFehlerText(f));
        return Halt::Fehler;
    };

    for (;;) {
        switch (zustand_) {
        case Zustand::Kopf: {
            if (!endgueltig && ende - p < std::ptrdiff_t(KopfReserve)) {
                sichern();
                return Halt::EingabeFehlt;
            }
            if (q > grenze) {
                sichern();
                return Halt::AusgabeVoll;
            }
            nachfuellen();
            letzterBlock_ = bits & 1;
            const unsigned typ = unsigned(bits >> 1) & 3;
            bits >>= 3;
            n -= 3;
            if (typ == 0) {
                // A stored block starts at the next byte: its lengths and
                // first bytes may already be in the bit buffer.
                bits >>= n & 7;
                n &= ~7u;
                bits &= Maske(n);
                nachfuellen();
                const unsigned laenge = unsigned(bits & 0xFFFF);
                const unsigned gegen = unsigned(bits >> 16) & 0xFFFF;
                bits >>= 32;
                n -= 32;
                if (abgeschnitten())
                    return kaputt(DeflateFehler::GespeicherteLaenge);
                if (laenge != (~gegen & 0xFFFF))
                    return kaputt(DeflateFehler::GespeicherteLaenge);
                gespeichertRest_ = laenge;
                zustand_ = Zustand::Gespeichert;
            } else if (typ == 1) {
                lit_ = Feste().lit;
                abst_ = Feste().abst;
                zustand_ = Zustand::Block;
            } else if (typ == 2) {
                DeflateFehler f;
                if (!DynamischeTabellen(bits, n, p, ende, ueberlauf, f))
                    return kaputt(f);
                if (abgeschnitten())
                    return kaputt(DeflateFehler::Tabelle);
                zustand_ = Zustand::Block;
            } else {
                return kaputt(DeflateFehler::Blocktyp);
            }
            break;
        }

        case Zustand::Gespeichert: {
            // First the whole bytes still in the bit buffer, then straight
            // from the input.
            while (gespeichertRest_ > 0 && n >= 8 && q <= grenze) {
                *q++ = static_cast<unsigned char>(bits);
                bits >>= 8;
                n -= 8;
                --gespeichertRest_;
            }
            if (abgeschnitten())
                return kaputt(DeflateFehler::GespeicherteLaenge);
            if (gespeichertRest_ > 0 && n == 0) {
                bits = 0;
                const std::size_t k =
                    std::min({std::size_t(gespeichertRest_), std::size_t(ende - p),
                              std::size_t(grenze + Ueberhang - q)});
                std::memcpy(q, p, k);
                q += k;
                p += k;
                gespeichertRest_ -= std::uint32_t(k);
            }
            if (gespeichertRest_ > 0) {
                if (q > grenze) {
                    sichern();
                    return Halt::AusgabeVoll;
                }
                if (p == ende && n == 0) {
                    if (endgueltig) {
                        ++ueberlauf;
                        return kaputt(DeflateFehler::GespeicherteLaenge);
                    }
                    sichern();
                    return Halt::EingabeFehlt;
                }
                break;
            }
            zustand_ = letzterBlock_ ? Zustand::Ende : Zustand::Kopf;
            break;
        }

        case Zustand::Block: {
            const std::uint32_t* const lit = lit_;
            const std::uint32_t* const abst = abst_;
            for (;;) {
                if (ende - p < symbolReserve || q > grenze) [[unlikely]] {
                    if (q > grenze) {
                        sichern();
                        return Halt::AusgabeVoll;
                    }
                    if (!endgueltig) {
                        sichern();
                        return Halt::EingabeFehlt;
                    }
                }
                nachfuellen();
                std::uint32_t e = lit[bits & Maske(LitWurzel)];
                if (e & Unter) [[unlikely]] {
                    bits >>= LitWurzel;
                    n -= LitWurzel;
                    e = lit[(e >> 16) + (bits & Maske((e >> 8) & 31))];
                }
                if (e & Literal) {
                    bits >>= e & 31;
                    n -= e & 31;
                    *q++ = static_cast<unsigned char>(e >> 16);
                    // Two more literals of the root table without a refill:
                    // the buffer still holds more than 41 bits, and each
                    // takes at most LitWurzel.
                    e = lit[bits & Maske(LitWurzel)];
                    if (e & Literal) {
                        bits >>= e & 31;
                        n -= e & 31;
                        *q++ = static_cast<unsigned char>(e >> 16);
                        e = lit[bits & Maske(LitWurzel)];
                        if (e & Literal) {
                            bits >>= e & 31;
                            n -= e & 31;
                            *q++ = static_cast<unsigned char>(e >> 16);
                        }
                    }
                    if (ueberlauf && abgeschnitten()) [[unlikely]]
                        return kaputt(DeflateFehler::Code);
                    continue;
                }
                if (e & Sonder) [[unlikely]] {
                    bits >>= e & 31;
                    n -= e & 31;
                    if (e >> 16)
                        return kaputt(DeflateFehler::Code);
                    if (abgeschnitten())
                        return kaputt(DeflateFehler::Code);
                    zustand_ = letzterBlock_ ? Zustand::Ende : Zustand::Kopf;
                    break;
                }
                // A length, then its distance.
                const unsigned codeBits = e & 31;
                const unsigned extraBits = (e >> 8) & 31;
                const std::size_t laenge = (e >> 16) + ((bits >> codeBits) & Maske(extraBits));
                bits >>= codeBits + extraBits;
                n -= codeBits + extraBits;
                // A distance code with its extra bits takes at most 29 bits.
                if (n < 29)
                    nachfuellen();
                e = abst[bits & Maske(AbstWurzel)];
                if (e & Unter) [[unlikely]] {
                    bits >>= AbstWurzel;
                    n -= AbstWurzel;
                    e = abst[(e >> 16) + (bits & Maske((e >> 8) & 31))];
                }
                if (e & Sonder) [[unlikely]]
                    return kaputt(DeflateFehler::Code);
                const unsigned dCode = e & 31;
                const unsigned dExtra = (e >> 8) & 31;
                const std::size_t abstand = (e >> 16) + ((bits >> dCode) & Maske(dExtra));
                bits >>= dCode + dExtra;
                n -= dCode + dExtra;
                if (ueberlauf && abgeschnitten()) [[unlikely]]
                    return kaputt(DeflateFehler::Code);
                if (abstand > std::size_t(q - puffer_.get())) [[unlikely]]
                    return kaputt(DeflateFehler::Abstand);
                const unsigned char* von = q - abstand;
                unsigned char* const bis = q + laenge;
                if (abstand >= 8) {
                    // Word by word; the last word may write up to 7 bytes
                    // past the end, into room that follows anyway.
                    do {
                        Schreiben64(q, Lesen64(von));
                        q += 8;
                        von += 8;
                    } while (q < bis);
                } else if (abstand == 1) {
                    std::memset(q, *von, laenge);
                } else {
                    do {
                        *q++ = *von++;
                    } while (q < bis);
                }
                q = bis;
            }
            break;
        }

        case Zustand::Ende: {
            // Whole bytes left in the bit buffer belong to what follows the
            // stream. Those loaded before `anfang` were counted by an
            // earlier call and cannot be given back there.
            const std::size_t imPuffer = (n >> 3) - ueberlauf;
            const std::size_t zurueck = std::min<std::size_t>(imPuffer, std::size_t(p - anfang));
            p -= zurueck;
            zuviel_ += imPuffer - zurueck;
            bits = 0;
            n = 0;
            ueberlauf = 0;
            sichern();
            return Halt::Ende;
        }

        case Zustand::Fehler:
            sichern();
            return Halt::Fehler;
        }
    }
}

Dekodierer::Stand Deflate64::Dekodieren(const unsigned char* ein, std::size_t einLaenge,
                                        std::size_t& verbraucht, unsigned char* aus,
                                        std::size_t platz, std::size_t& erzeugt,
                                        bool letzteEingabe) {
    verbraucht = erzeugt = 0;
    bool eingabeAus = false;
    for (;;) {
        if (zustand_ == Zustand::Fehler)
            return Stand::Fehler;
        // What is decoded goes out first.
        const std::size_t k = std::min(std::size_t(q_ - ausgegeben_), platz - erzeugt);
        if (k > 0) {
            std::memcpy(aus + erzeugt, ausgegeben_, k);
            ausgegeben_ += k;
            erzeugt += k;
        }
        if (ausgegeben_ < q_)
            return Stand::Weiter;
        if (zustand_ == Zustand::Ende)
            return Stand::Ende;
        if (eingabeAus)
            return Stand::Weiter;
        if (q_ > grenze_) {
            // Keep the last 64 KiB as history at the front.
            std::memmove(puffer_.get(), q_ - Fenster, Fenster);
            q_ = ausgegeben_ = puffer_.get() + Fenster;
        }

        // Decode from the bytes kept from the last piece, topped up from this
        // one, or straight from this piece.
        const std::size_t vorher = verbraucht;
        const bool ausRest = restLaenge_ > 0;
        std::size_t alt = 0;
        const unsigned char* quelle = ein + verbraucht;
        const unsigned char* ende = ein + einLaenge;
        if (ausRest) {
            const std::size_t genommen =
                std::min(einLaenge - verbraucht, RestKapazitaet - restLaenge_);
            if (genommen > 0)
                std::memcpy(rest_ + restLaenge_, ein + verbraucht, genommen);
            alt = restLaenge_;
            restLaenge_ += genommen;
            verbraucht += genommen;
            quelle = rest_;
            ende = rest_ + restLaenge_;
        }
        const bool endgueltig = letzteEingabe && verbraucht == einLaenge;
        const unsigned char* p = quelle;
        const Halt halt = Arbeiten(p, quelle, ende, ausRest ? endgueltig : letzteEingabe);
        if (halt == Halt::Fehler)
            return Stand::Fehler;
        if (ausRest) {
            const std::size_t pos = std::size_t(p - rest_);
            if (pos >= alt) {
                // The kept bytes are used up: go on in this piece.
                verbraucht = vorher + (pos - alt);
                restLaenge_ = 0;
            } else if (halt == Halt::Ende) {
                // The stream ends inside the bytes kept from earlier calls,
                // which counted them as taken.
                zuviel_ += alt - pos;
                verbraucht = vorher;
                restLaenge_ = 0;
            } else {
                std::memmove(rest_, rest_ + pos, restLaenge_ - pos);
                restLaenge_ -= pos;
            }
        } else {
            verbraucht += std::size_t(p - quelle);
            if (halt == Halt::EingabeFehlt) {
                // Fewer bytes than the next unit may need: keep them for the
                // next piece.
                const std::size_t uebrig = einLaenge - verbraucht;
                std::memcpy(rest_, ein + verbraucht, uebrig);
                restLaenge_ = uebrig;
                verbraucht = einLaenge;
            }
        }
        // Out of input in the kept bytes, this piece goes on: top them up
        // or continue in the piece itself.
        eingabeAus = halt == Halt::EingabeFehlt && verbraucht == einLaenge;
    }
}

} // namespace

std::unique_ptr<Dekodierer> Deflate64Dekodierer() {
    return std::make_unique<Deflate64>();
}
