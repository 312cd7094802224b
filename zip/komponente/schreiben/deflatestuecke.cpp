/*
 * Turns libdeflate's whole-stream output into a piece that can be joined to the next one.
 * StueckDeflaten compresses the data, then LetzterBlock walks the blocks with a bit reader and
 * Huffman tables to find where the final block starts and where its end code ends. StueckDeflaten
 * then clears that block's final bit and appends an empty stored block. The walk decodes no data;
 * it only skips symbols and extra bits. Output that cannot be walked, or that does not fit,
 * becomes stored blocks, which end byte-aligned and are marked final only when `letztes` is set.
 */
#include "zip/komponente/schreiben/deflatestuecke.h"

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

static_assert(std::endian::native == std::endian::little, "the bit reader loads little-endian");

// Reads a deflate stream bit by bit, least significant bit first. Past the
// end it reads zeros; the walk checks its position against the end.
class BitLeser {
public:
    BitLeser(const unsigned char* p, std::size_t n) : p_(p), n_(n) {}
    std::uint32_t Sehen(unsigned k) const {
        const std::size_t b = std::size_t(pos_ >> 3);
        std::uint64_t v = 0;
        // Eight bytes are loaded where all of them exist, else byte by byte with zeros past `n_`.
        // Shifting by at most 7 still leaves 57 bits, enough for the 16 at most asked here.
        if (b + 8 <= n_)
            std::memcpy(&v, p_ + b, 8);
        else
            for (std::size_t i = 0; b + i < n_ && i < 8; ++i)
                v |= std::uint64_t(p_[b + i]) << (8 * i);
        return std::uint32_t(v >> (pos_ & 7)) & ((1u << k) - 1);
    }
    std::uint32_t Nehmen(unsigned k) {
        const std::uint32_t v = Sehen(k);
        pos_ += k;
        return v;
    }
    void Weiter(std::uint64_t k) { pos_ += k; }
    void Ausrichten() { pos_ = (pos_ + 7) & ~std::uint64_t(7); }
    std::uint64_t pos() const { return pos_; }
    bool drueber() const { return pos_ > std::uint64_t(n_) * 8; }

private:
    const unsigned char* p_;
    std::size_t n_;
    std::uint64_t pos_ = 0;
};

// A canonical Huffman code as a table indexed by the next `bits` bits of
// the stream: symbol << 4 | code length, 0 where no code starts.
struct Code {
    std::vector<std::uint16_t> tabelle;
    unsigned bits = 1;

    bool Bauen(const std::uint8_t* laengen, unsigned anzahl) {
        unsigned zahl[16] = {};
        unsigned laengste = 0;
        for (unsigned i = 0; i < anzahl; ++i) {
            ++zahl[laengen[i]];
            laengste = std::max<unsigned>(laengste, laengen[i]);
        }
        zahl[0] = 0;
        int frei = 1;
        for (unsigned l = 1; l < 16; ++l) {
            // Each length doubles the code space left by the one before. Using more codes than are
            // free makes the lengths impossible. An incomplete code passes, and its unused table
            // entries stay 0.
            frei = frei * 2 - int(zahl[l]);
            if (frei < 0)
                return false; // more codes than the lengths allow
        }
        unsigned naechster[16] = {};
        unsigned code = 0;
        // The first code of each length, as deflate defines it. Example: lengths 2, 1, 3, 3 for
        // symbols 0 to 3 give symbol 1 the code 0, symbol 0 the code 10, and symbols 2 and 3 the
        // codes 110 and 111.
        for (unsigned l = 1; l < 16; ++l) {
            code = (code + zahl[l - 1]) << 1;
            naechster[l] = code;
        }
        bits = std::max(1u, laengste);
        tabelle.assign(std::size_t(1) << bits, 0);
        for (unsigned s = 0; s < anzahl; ++s) {
            const unsigned l = laengen[s];
            if (!l)
                continue;
            const unsigned c = naechster[l]++;
            // Deflate sends codes from their top bit, but the reader takes the lowest bit first,
            // so the code is reversed. Every index whose low `l` bits match then gets the entry.
            // In the example above, symbol 1 fills 0, 2, 4 and 6, and symbol 0 (reversed 01) fills
            // 1 and 5.
            unsigned umgekehrt = 0;
            for (unsigned i = 0; i < l; ++i)
                umgekehrt |= ((c >> i) & 1u) << (l - 1 - i);
            for (std::size_t j = umgekehrt; j < tabelle.size(); j += std::size_t(1) << l)
                tabelle[j] = std::uint16_t((s << 4) | l);
        }
        return true;
    }
    // The next symbol, or -1 where no code starts.
    int Lesen(BitLeser& b) const {
        const std::uint16_t e = tabelle[b.Sehen(bits)];
        if (!(e & 15))
            return -1;
        b.Weiter(e & 15);
        return e >> 4;
    }
};

constexpr std::uint8_t LaengenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint8_t Reihenfolge[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// Skips the symbols of one Huffman block up to its end code.
bool SymboleUeberspringen(BitLeser& b, const Code& lit, const Code& abstand) {
    for (;;) {
        if (b.drueber())
            return false;
        const int s = lit.Lesen(b);
        if (s < 0)
            return false;
        if (s < 256)
            continue;
        if (s == 256)
            return true;
        // Symbols 286 and 287 exist in the fixed code but never stand for a length.
        if (s > 285)
            return false;
        b.Weiter(LaengenExtra[s - 257]);
        const int d = abstand.Lesen(b);
        if (d < 0 || d > 29)
            return false;
        // Distance codes 0 to 3 take no extra bits and the others take d / 2 - 1, so code 4 takes
        // 1 and code 29 takes 13.
        b.Weiter(d < 4 ? 0 : unsigned(d) / 2 - 1);
    }
}

bool FesteCodes(Code& lit, Code& abstand) {
    std::uint8_t l[288];
    std::fill(l, l + 144, 8);
    std::fill(l + 144, l + 256, 9);
    std::fill(l + 256, l + 280, 7);
    std::fill(l + 280, l + 288, 8);
    std::uint8_t d[32];
    std::fill(d, d + 32, 5);
    return lit.Bauen(l, 288) && abstand.Bauen(d, 32);
}

bool DynamischeCodes(BitLeser& b, Code& lit, Code& abstand) {
    // At most 288 literal/length lengths and 32 distance lengths, 320 in all, which is the size of
    // `laengen`.
    const unsigned hlit = b.Nehmen(5) + 257, hdist = b.Nehmen(5) + 1, hclen = b.Nehmen(4) + 4;
    std::uint8_t cl[19] = {};
    for (unsigned i = 0; i < hclen; ++i)
        cl[Reihenfolge[i]] = std::uint8_t(b.Nehmen(3));
    Code laengenCode;
    if (!laengenCode.Bauen(cl, 19))
        return false;
    std::uint8_t laengen[320] = {};
    unsigned i = 0;
    while (i < hlit + hdist) {
        if (b.drueber())
            return false;
        const int s = laengenCode.Lesen(b);
        if (s < 0)
            return false;
        // Symbols below 16 are lengths themselves. 16 repeats the previous length 3 to 6 times, 17
        // gives 3 to 10 zeros, and 18 gives 11 to 138 zeros.
        if (s < 16) {
            laengen[i++] = std::uint8_t(s);
            continue;
        }
        unsigned wdh = 0;
        std::uint8_t wert = 0;
        if (s == 16) {
            if (i == 0)
                return false;
            wert = laengen[i - 1];
            wdh = 3 + b.Nehmen(2);
        } else if (s == 17) {
            wdh = 3 + b.Nehmen(3);
        } else {
            wdh = 11 + b.Nehmen(7);
        }
        // A run may cross from literal to distance lengths but not past their end, which also
        // keeps it inside `laengen`.
        if (i + wdh > hlit + hdist)
            return false;
        std::fill(laengen + i, laengen + i + wdh, wert);
        i += wdh;
    }
    return laengen[256] != 0 && lit.Bauen(laengen, hlit) && abstand.Bauen(laengen + hlit, hdist);
}

// The piece as stored blocks of at most 65,535 bytes each.
std::size_t Gespeichert(const unsigned char* ein, std::size_t n, bool letztes, unsigned char* aus,
                        std::size_t raum) {
    std::size_t pos = 0;
    // A piece of 0 bytes still gets one empty block. Example: 70,000 bytes give blocks of 65,535
    // and 4,465 bytes, 70,010 bytes in all.
    do {
        const std::size_t k = std::min<std::size_t>(n, 65535);
        if (pos + 5 + k > raum)
            return 0;
        const bool ende = letztes && k == n;
        aus[pos++] = ende ? 1 : 0; // BFINAL, BTYPE 00, the rest of the byte unused
        aus[pos++] = std::uint8_t(k & 0xFF);
        aus[pos++] = std::uint8_t(k >> 8);
        aus[pos++] = std::uint8_t(~k & 0xFF);
        aus[pos++] = std::uint8_t((~k >> 8) & 0xFF);
        std::memcpy(aus + pos, ein, k);
        pos += k;
        ein += k;
        n -= k;
    } while (n > 0);
    return pos;
}

} // namespace

bool LetzterBlock(const unsigned char* daten, std::size_t n, std::uint64_t& kopf,
                  std::uint64_t& ende) {
    BitLeser b(daten, n);
    Code lit, abstand;
    for (;;) {
        const std::uint64_t hier = b.pos();
        if (hier + 3 > std::uint64_t(n) * 8)
            return false;
        const bool letzter = b.Nehmen(1) != 0;
        switch (b.Nehmen(2)) {
        case 0: {
            b.Ausrichten();
            const std::uint32_t laenge = b.Nehmen(16), gegen = b.Nehmen(16);
            if ((laenge ^ 0xFFFF) != gegen)
                return false;
            b.Weiter(std::uint64_t(laenge) * 8);
            break;
        }
        case 1:
            if (!FesteCodes(lit, abstand) || !SymboleUeberspringen(b, lit, abstand))
                return false;
            break;
        case 2:
            if (!DynamischeCodes(b, lit, abstand) || !SymboleUeberspringen(b, lit, abstand))
                return false;
            break;
        default:
            return false;
        }
        // A skip that ran into the zeros past the data would otherwise pass for a complete block.
        if (b.drueber())
            return false;
        if (letzter) {
            kopf = hier;
            ende = b.pos();
            // Only the last byte may hold padding; any byte after the end code makes the walk
            // fail.
            return (ende + 7) / 8 == n;
        }
    }
}

std::size_t StueckRaum(libdeflate_compressor* c, std::size_t n) {
    // The larger of libdeflate's bound and the stored fallback with its 5-byte block headers, plus
    // 8 bytes for the empty stored block appended later.
    return std::max(libdeflate_deflate_compress_bound(c, n), n + 5 * (n / 65535 + 1)) + 8;
}

std::size_t StueckDeflaten(libdeflate_compressor* c, const unsigned char* ein, std::size_t n,
                           bool letztes, unsigned char* aus, std::size_t raum) {
    if (raum < StueckRaum(c, n))
        return 0;
    // Compressing into 8 bytes less keeps that room free. A result of 0 means the output did not
    // fit.
    const std::size_t laenge = libdeflate_deflate_compress(c, ein, n, aus, raum - 8);
    if (laenge == 0)
        return Gespeichert(ein, n, letztes, aus, raum);
    if (letztes)
        return laenge;
    std::uint64_t kopf = 0, ende = 0;
    if (!LetzterBlock(aus, laenge, kopf, ende))
        return Gespeichert(ein, n, letztes, aus, raum);
    // Not the last block of the stream any more.
    aus[kopf >> 3] &= std::uint8_t(~(1u << (kopf & 7)));
    // An empty stored block after the end code: three zero bits (not last,
    // stored), zeros to the byte boundary, then length 0 and its complement.
    const unsigned rest = unsigned(ende & 7);
    std::size_t pos = laenge;
    // `rest` is the number of bits in use in the last byte. Clearing the bits above them makes the
    // new block's header bits zero where they share that byte.
    if (rest != 0)
        aus[laenge - 1] &= std::uint8_t((1u << rest) - 1);
    // The three bits fit only while rest is 1 to 5. With rest 6, for example, only two bits are
    // free. With rest 0 the stream ended on a boundary, so the header needs a byte of its own.
    if (rest == 0 || rest > 5)
        aus[pos++] = 0; // the three bits do not fit in the last byte
    // LEN 0 and its complement follow, so 4 or 5 bytes are added in all, within the 8 kept free.
    aus[pos++] = 0;
    aus[pos++] = 0;
    aus[pos++] = 0xFF;
    aus[pos++] = 0xFF;
    return pos;
}
