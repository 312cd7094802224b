#include "zip/komponente/methoden/bzip2block.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

constexpr int PrimaerBits = 10;      // bits the first table lookup of a symbol looks at
constexpr int LaengeMax = 20;        // the longest code
constexpr int GruppenMax = 6;        // code tables per block
constexpr int SymboleMax = 258;      // 256 move-to-front positions, two run symbols, end of block
constexpr int SelektorenMax = 18002; // 2 + 900,000 / 50: more are read and not used
constexpr int GruppenLaenge = 50;    // symbols coded with one table
constexpr std::uint64_t Blockkennung = 0x314159265359;
constexpr std::uint64_t Endkennung = 0x177245385090;

// Eight tables for the CRC, eight bytes a step: t[k][i] is the check value
// of byte i followed by k zero bytes.
struct CrcTafeln {
    std::uint32_t t[8][256];
};

constexpr CrcTafeln CrcBauen() {
    CrcTafeln c{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int k = 0; k < 8; ++k)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        c.t[0][i] = r;
    }
    for (int k = 1; k < 8; ++k)
        for (int i = 0; i < 256; ++i)
            c.t[k][i] = (c.t[k - 1][i] << 8) ^ c.t[0][c.t[k - 1][i] >> 24];
    return c;
}

constexpr CrcTafeln Crc = CrcBauen();

inline std::uint32_t Gross32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

inline std::uint64_t Gross64(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        return w;
#if defined(_MSC_VER)
    return _byteswap_uint64(w);
#else
    return __builtin_bswap64(w);
#endif
}

// Reads the stream's bits from the top bit of each byte. The buffer holds
// the next bits from its top bit on; past the end of the data it is filled
// with zeros, and Gelesen() then exceeds the bits there are, which the
// caller checks before it trusts what it read.
struct BitLeser {
    const unsigned char* daten;
    std::size_t laenge;
    std::size_t pos = 0; // next byte to load; may pass laenge by the zeros
    std::uint64_t puffer = 0;
    unsigned anzahl = 0; // bits in the buffer

    // To at least 56 bits.
    void Fuellen() {
        if (pos + 8 <= laenge) {
            // Loads eight bytes and keeps the whole ones; the bits of the
            // partly taken byte below stay and are loaded again next time.
            puffer |= Gross64(daten + pos) >> anzahl;
            pos += (63 - anzahl) >> 3;
            anzahl |= 56;
            return;
        }
        while (anzahl <= 56) {
            const std::uint64_t b = pos < laenge ? daten[pos] : 0;
            puffer |= b << (56 - anzahl);
            ++pos;
            anzahl += 8;
        }
    }
    // n from 1 to 32.
    std::uint32_t Lesen(unsigned n) {
        if (anzahl < n)
            Fuellen();
        const auto v = std::uint32_t(puffer >> (64 - n));
        puffer <<= n;
        anzahl -= n;
        return v;
    }
    void Weiter(unsigned n) {
        puffer <<= n;
        anzahl -= n;
    }
    std::uint64_t Gelesen() const { return std::uint64_t(pos) * 8 - anzahl; }
};

// Moves mtf[stelle] (that is, `uc`) to the front of the list. Most
// positions are small: on little-endian hosts the first eight bytes move as
// one word.
inline void NachVorn(unsigned char* mtf, unsigned stelle, unsigned char uc) {
    if constexpr (std::endian::native == std::endian::little) {
        if (stelle < 8) {
            std::uint64_t w;
            std::memcpy(&w, mtf, 8);
            const std::uint64_t maske = ~std::uint64_t(0) >> (56 - 8 * stelle); // bytes 0..stelle
            w = ((w << 8) & maske) | (w & ~maske) | uc;
            std::memcpy(mtf, &w, 8);
            return;
        }
    }
    std::memmove(mtf + 1, mtf, stelle);
    mtf[0] = uc;
}

} // namespace

// One code table: the canonical code of the lengths, decoded by the rule
// "the shortest prefix whose value does not exceed the limit of its
// length". The primary table answers that rule for the first PrimaerBits
// bits at once; an entry of 0 sends the symbol to the rule itself. The rule
// is applied to any lengths the stream gives, also to sets of lengths that
// do not form a prefix code, so such a stream decodes as other readers
// decode it.
struct Bzip2Block::Tabelle {
    std::uint16_t primaer[1 << PrimaerBits]; // symbol << 5 | length, or 0
    std::int32_t limit[LaengeMax + 2];
    std::int32_t basis[LaengeMax + 2];
    std::uint16_t perm[SymboleMax];
    int kuerzeste;
    int laengste;
    int symbole;

    void Bauen(const unsigned char* laengen, int alpha) {
        kuerzeste = LaengeMax;
        laengste = 1;
        for (int i = 0; i < alpha; ++i) {
            kuerzeste = std::min<int>(kuerzeste, laengen[i]);
            laengste = std::max<int>(laengste, laengen[i]);
        }
        symbole = 0;
        for (int l = kuerzeste; l <= laengste; ++l)
            for (int j = 0; j < alpha; ++j)
                if (laengen[j] == l)
                    perm[symbole++] = std::uint16_t(j);
        std::int32_t zahl[LaengeMax + 3] = {}; // codes shorter than each length
        for (int i = 0; i < alpha; ++i)
            ++zahl[laengen[i] + 1];
        for (int i = 1; i < LaengeMax + 3; ++i)
            zahl[i] += zahl[i - 1];
        std::fill(std::begin(limit), std::end(limit), 0);
        std::int32_t wert = 0;
        for (int l = kuerzeste; l <= laengste; ++l) {
            wert += zahl[l + 1] - zahl[l];
            limit[l] = wert - 1;
            wert <<= 1;
        }
        for (int l = 0; l < LaengeMax + 2; ++l)
            basis[l] = zahl[l];
        for (int l = kuerzeste + 1; l <= laengste; ++l)
            basis[l] = ((limit[l - 1] + 1) << 1) - zahl[l];

        std::fill(std::begin(primaer), std::end(primaer), std::uint16_t(0));
        std::int64_t erster = 0; // the first value that reaches length l
        for (int l = kuerzeste; l <= std::min(laengste, PrimaerBits); ++l) {
            const std::int64_t hoch = std::min<std::int64_t>(limit[l], (std::int64_t(1) << l) - 1);
            for (std::int64_t v = erster; v <= hoch; ++v) {
                const std::int64_t k = v - basis[l];
                if (k < 0 || k >= symbole)
                    continue; // left to the rule, which refuses it
                const auto eintrag = std::uint16_t(perm[k] << 5 | l);
                const int schritt = PrimaerBits - l;
                std::fill_n(primaer + (v << schritt), std::size_t(1) << schritt, eintrag);
            }
            erster = (std::int64_t(limit[l]) + 1) << 1;
        }
    }
};

std::uint32_t Bzip2Crc(std::uint32_t crc, const unsigned char* p, std::size_t n) {
    const auto& t = Crc.t;
    for (; n >= 8; n -= 8, p += 8) {
        const std::uint32_t a = crc ^ Gross32(p);
        crc = t[7][a >> 24] ^ t[6][(a >> 16) & 0xFF] ^ t[5][(a >> 8) & 0xFF] ^ t[4][a & 0xFF] ^
              t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n > 0; --n, ++p)
        crc = (crc << 8) ^ t[0][(crc >> 24) ^ *p];
    return crc;
}

Bzip2Block::Bzip2Block() = default;
Bzip2Block::~Bzip2Block() = default;

std::size_t Bzip2Block::Speicher(int stufe) {
    return std::size_t(stufe) * 100000 * sizeof(std::uint32_t) + GruppenMax * sizeof(Tabelle) +
           SelektorenMax * sizeof(std::uint16_t);
}

std::size_t Bzip2Block::Grenze(int stufe) {
    // A block of n bytes has at most n + 1 symbols of at most 20 bits; its
    // header, selectors and tables as encoders write them take under 40 KB.
    return std::size_t(stufe) * 100000 * 5 / 2 + 65536;
}

bool Bzip2Block::Einrichten(int stufe) {
    if (stufe == stufe_)
        return true;
    tt_.reset(new (std::nothrow) std::uint32_t[std::size_t(stufe) * 100000]);
    if (!tabellen_)
        tabellen_.reset(new (std::nothrow) Tabelle[GruppenMax]);
    if (!selektoren_)
        selektoren_.reset(new (std::nothrow) std::uint16_t[SelektorenMax]);
    if (!tt_ || !tabellen_ || !selektoren_) {
        stufe_ = 0;
        return false;
    }
    stufe_ = stufe;
    hoechstens_ = std::uint32_t(stufe) * 100000;
    return true;
}

Bzip2Block::Ergebnis Bzip2Block::Fehlschlag(Bzip2Fehler f, std::uint64_t gelesen,
                                            std::uint64_t verfuegbar) {
    // A fault seen after the end of the bits may come from the zeros read
    // there: the rest of the block decides.
    if (gelesen > verfuegbar)
        return Ergebnis::MehrDaten;
    fehler_ = f;
    return Ergebnis::Fehler;
}

Bzip2Block::Ergebnis Bzip2Block::Lesen(const unsigned char* daten, std::size_t laenge,
                                       std::uint64_t& bit) {
    BitLeser b{daten, laenge, std::size_t(bit / 8)};
    const std::uint64_t verfuegbar = std::uint64_t(laenge) * 8;
    b.Fuellen();
    b.Weiter(unsigned(bit % 8));
    const auto fehl = [&](Bzip2Fehler f) { return Fehlschlag(f, b.Gelesen(), verfuegbar); };

    const std::uint64_t kennung = std::uint64_t(b.Lesen(24)) << 24 | b.Lesen(24);
    if (kennung == Endkennung) {
        gespeichert_ = b.Lesen(32);
        if (b.Gelesen() > verfuegbar)
            return Ergebnis::MehrDaten;
        bit = b.Gelesen();
        return Ergebnis::Ende;
    }
    if (kennung != Blockkennung)
        return fehl(Bzip2Fehler::Blockkennung);
    gespeichert_ = b.Lesen(32);
    if (b.Lesen(1))
        return fehl(Bzip2Fehler::Zufall);
    const std::uint32_t anfang = b.Lesen(24);
    if (anfang > hoechstens_ + 10)
        return fehl(Bzip2Fehler::Kopf);

    // The bytes the block uses, in order: the move-to-front list starts as them.
    unsigned char mtf[256] = {};
    int benutzt = 0;
    const std::uint32_t sechzehntel = b.Lesen(16);
    for (int i = 0; i < 16; ++i) {
        if (!(sechzehntel & (0x8000u >> i)))
            continue;
        const std::uint32_t w = b.Lesen(16);
        for (int j = 0; j < 16; ++j)
            if (w & (0x8000u >> j))
                mtf[benutzt++] = static_cast<unsigned char>(i * 16 + j);
    }
    if (benutzt == 0)
        return fehl(Bzip2Fehler::Kopf);
    const int alpha = benutzt + 2;

    const int gruppen = int(b.Lesen(3));
    if (gruppen < 2 || gruppen > GruppenMax)
        return fehl(Bzip2Fehler::Kopf);
    int selektoren = int(b.Lesen(15));
    if (selektoren < 1)
        return fehl(Bzip2Fehler::Kopf);
    // Each selector is a move-to-front position in unary.
    unsigned char reihe[GruppenMax] = {0, 1, 2, 3, 4, 5};
    std::uint16_t* sel = selektoren_.get();
    for (int i = 0; i < selektoren; ++i) {
        int j = 0;
        while (b.Lesen(1))
            if (++j >= gruppen)
                return fehl(Bzip2Fehler::Kopf);
        if (i < SelektorenMax) {
            const unsigned char g = reihe[j];
            for (; j > 0; --j)
                reihe[j] = reihe[j - 1];
            reihe[0] = g;
            sel[i] = g;
        }
    }
    selektoren = std::min(selektoren, SelektorenMax);

    // Code lengths: a start, then for each symbol steps of +1 or -1.
    for (int t = 0; t < gruppen; ++t) {
        unsigned char laengen[SymboleMax];
        int aktuell = int(b.Lesen(5));
        for (int i = 0; i < alpha; ++i) {
            for (;;) {
                if (aktuell < 1 || aktuell > LaengeMax)
                    return fehl(Bzip2Fehler::Tabelle);
                if (!b.Lesen(1))
                    break;
                aktuell += b.Lesen(1) ? -1 : 1;
            }
            laengen[i] = static_cast<unsigned char>(aktuell);
        }
        tabellen_[t].Bauen(laengen, alpha);
    }

    // The symbols: runs of the list's first byte in bijective base 2
    // (RUNA, RUNB), move-to-front positions, the end of the block.
    const unsigned ende = unsigned(benutzt) + 1;
    std::uint32_t zaehler[256] = {};
    std::uint32_t* const tt = tt_.get();
    const std::uint32_t hoechstens = hoechstens_;
    std::uint32_t n = 0;
    std::uint32_t lauf = 0, gewicht = 1;
    int gruppe = -1, imGruppe = 0;
    const Tabelle* tab = nullptr;
    for (;;) {
        if (imGruppe == 0) {
            if (b.Gelesen() > verfuegbar)
                return Ergebnis::MehrDaten;
            if (++gruppe >= selektoren)
                return fehl(Bzip2Fehler::Inhalt);
            imGruppe = GruppenLaenge;
            tab = &tabellen_[sel[gruppe]];
        }
        --imGruppe;
        if (b.anzahl <= LaengeMax)
            b.Fuellen();
        unsigned sym;
        const unsigned e = tab->primaer[b.puffer >> (64 - PrimaerBits)];
        if (e != 0) {
            sym = e >> 5;
            b.Weiter(e & 31);
        } else {
            int l = tab->kuerzeste;
            for (;; ++l) {
                if (l > LaengeMax) {
                    b.Weiter(LaengeMax + 1);
                    return fehl(Bzip2Fehler::Code);
                }
                const auto v = std::int64_t(b.puffer >> (64 - l));
                if (v <= tab->limit[l]) {
                    const std::int64_t k = v - tab->basis[l];
                    b.Weiter(unsigned(l));
                    if (k < 0 || k >= tab->symbole)
                        return fehl(Bzip2Fehler::Code);
                    sym = tab->perm[k];
                    break;
                }
            }
        }
        if (sym <= 1) {
            // Guards the sum against overflow; longer runs exceed every block.
            if (gewicht >= (1u << 21))
                return fehl(Bzip2Fehler::Inhalt);
            lauf += gewicht << sym;
            gewicht <<= 1;
            continue;
        }
        if (lauf != 0) {
            if (lauf > hoechstens - n)
                return fehl(Bzip2Fehler::Inhalt);
            const unsigned char uc = mtf[0];
            zaehler[uc] += lauf;
            std::fill_n(tt + n, lauf, std::uint32_t(uc));
            n += lauf;
            lauf = 0;
            gewicht = 1;
        }
        if (sym == ende)
            break;
        if (n >= hoechstens)
            return fehl(Bzip2Fehler::Inhalt);
        const unsigned stelle = sym - 1;
        const unsigned char uc = mtf[stelle];
        NachVorn(mtf, stelle, uc);
        ++zaehler[uc];
        tt[n++] = uc;
    }
    if (b.Gelesen() > verfuegbar)
        return Ergebnis::MehrDaten;
    if (anfang >= n)
        return fehl(Bzip2Fehler::Inhalt);

    // The inverse transform: each entry keeps its byte in the low 8 bits
    // and gets the index of the entry that follows it in the upper 24, so
    // the walk reads one word per byte.
    std::uint32_t ab[256];
    std::uint32_t summe = 0;
    for (int i = 0; i < 256; ++i) {
        ab[i] = summe;
        summe += zaehler[i];
    }
    for (std::uint32_t i = 0; i < n; ++i)
        tt[ab[tt[i] & 0xFF]++] |= i << 8;
    position_ = tt[anfang] >> 8;
    rest_ = n;
    ausstehend_ = 0;
    vorher_ = 256;
    gleich_ = 0;
    crc_ = 0xFFFFFFFFu;
    bit = b.Gelesen();
    return Ergebnis::Block;
}

std::size_t Bzip2Block::Ausgeben(unsigned char* aus, std::size_t platz) {
    unsigned char* o = aus;
    unsigned char* const schluss = aus + platz;
    const std::uint32_t* const tt = tt_.get();
    std::uint32_t pos = position_, rest = rest_, vorher = vorher_, gleich = gleich_;
    // After four equal bytes the next one counts further copies of them.
    for (;;) {
        if (ausstehend_ != 0) {
            const std::size_t k = std::min<std::size_t>(ausstehend_, std::size_t(schluss - o));
            std::memset(o, laufByte_, k);
            o += k;
            ausstehend_ -= std::uint32_t(k);
            if (ausstehend_ != 0)
                break;
        }
        // Room for any step: one byte, or up to 255 copies.
        while (rest != 0 && schluss - o >= 256) {
            const std::uint32_t w = tt[pos];
            pos = w >> 8;
            const std::uint32_t c = w & 0xFF;
            --rest;
            if (gleich == 4) {
                std::memset(o, int(vorher), c);
                o += c;
                gleich = 0;
                vorher = 256;
                continue;
            }
            *o++ = static_cast<unsigned char>(c);
            gleich = c == vorher ? gleich + 1 : 1;
            vorher = c;
        }
        if (rest == 0 || o == schluss)
            break;
        const std::uint32_t w = tt[pos];
        pos = w >> 8;
        const std::uint32_t c = w & 0xFF;
        --rest;
        if (gleich == 4) {
            laufByte_ = static_cast<unsigned char>(vorher);
            ausstehend_ = c;
            gleich = 0;
            vorher = 256;
            continue;
        }
        *o++ = static_cast<unsigned char>(c);
        gleich = c == vorher ? gleich + 1 : 1;
        vorher = c;
    }
    position_ = pos;
    rest_ = rest;
    vorher_ = vorher;
    gleich_ = gleich;
    const auto n = std::size_t(o - aus);
    crc_ = Bzip2Crc(crc_, aus, n);
    return n;
}
