/*
 * Turns the stored bytes of entry names into text. Three checks sort the bytes: printable ASCII,
 * UTF-8 by structure alone, or strictly valid UTF-8. NamensDekodierer runs these checks in that
 * order. On the first name beyond ASCII it asks its chooser, once, for the archive's code page. It
 * then reads names through a 256-entry table for the single-byte pages or through a
 * CodeseitenWandler for the double-byte ones. When a double-byte page refuses a name, the name is
 * read piece by piece. The single-byte tables are built once, on first use, and shared by all
 * decoders.
 */
#include "zip/komponente/format/namenskodierung.h"

#include "zip/komponente/format/codeseiten.h"

#include <libdeflate.h>

#include <array>

namespace {

// Code page 437, the character set of names that old DOS and Windows tools
// wrote without the UTF-8 flag. Low bytes as the glyphs DOS showed, except
// tab, line feed, carriage return and DEL, exactly as libzip maps them, so
// the listing and the extraction agree on every name.
const char16_t Cp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x0009, 0x000A, 0x2642,
    0x2640, 0x000D, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x007F, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

} // namespace

// A loose check: it looks only at the shape of each sequence, so overlong forms, surrogates and
// leads 0xF5 to 0xF7 pass. Bytes below 32 fail because no lead pattern matches them. Example: C3
// A9 gives folge 1, and its one continuation byte checks out.
bool IstUtf8Struktur(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        std::size_t folge;
        if (c > 31 && c < 128) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0)
            folge = 1;
        else if ((c & 0xF0) == 0xE0)
            folge = 2;
        else if ((c & 0xF8) == 0xF0)
            folge = 3;
        else
            return false;
        // i < n holds here, so n - i - 1 cannot wrap. Example: n = 2, i = 1, lead E2 needs 2 more
        // bytes, 0 < 2, so false.
        if (n - i - 1 < folge)
            return false;
        for (std::size_t k = 1; k <= folge; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += folge + 1;
    }
    return true;
}

// Unlike IstUtf8Struktur, control bytes pass, and each sequence is decoded so its value can be
// checked.
bool IstGueltigesUtf8(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t folge;
        char32_t wert, kleinster;
        // C0 and C1 are left out because they can only start an overlong two-byte form.
        if (c >= 0xC2 && c <= 0xDF) {
            folge = 1;
            wert = c & 0x1F;
            kleinster = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            folge = 2;
            wert = c & 0x0F;
            kleinster = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            folge = 3;
            wert = c & 0x07;
            kleinster = 0x10000;
        } else {
            return false;
        }
        if (n - i - 1 < folge)
            return false;
        for (std::size_t k = 1; k <= folge; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            wert = (wert << 6) | (p[i + k] & 0x3F);
        }
        // Examples: E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0 80 gives 0xD800,
        // a surrogate; F4 90 80 80 gives 0x110000, above the limit. All three fail.
        if (wert < kleinster || wert > 0x10FFFF || (wert >= 0xD800 && wert <= 0xDFFF))
            return false;
        i += folge + 1;
    }
    return true;
}

// Each byte becomes exactly one UTF-16 unit, since every table value lies in the BMP. That is why
// the string can be sized to n and filled without initialisation.
QString AusCp437(const unsigned char* p, std::size_t n) {
    QString s(qsizetype(n), Qt::Uninitialized);
    char16_t* z = reinterpret_cast<char16_t*>(s.data());
    for (std::size_t i = 0; i < n; ++i)
        z[i] = Cp437[p[i]];
    return s;
}

int CodeseitenNummer(Codeseite seite) {
    switch (seite) {
    case Codeseite::Cp437:
        return 437;
    case Codeseite::Cp850:
        return 850;
    case Codeseite::Cp852:
        return 852;
    case Codeseite::Cp866:
        return 866;
    case Codeseite::ShiftJis:
        return 932;
    case Codeseite::Gbk:
        return 936;
    case Codeseite::Big5:
        return 950;
    case Codeseite::Cp949:
        return 949;
    }
    // Reached only for a value outside the enumerators; it falls back to 437.
    return 437;
}

bool Doppelbyte(Codeseite seite) {
    // Relies on the enum's order: ShiftJis and every page after it are double-byte.
    return seite >= Codeseite::ShiftJis;
}

namespace {

// Bytes below 32 count as not ASCII, so a name with a control byte goes on to the UTF-8 and code
// page checks.
bool NurAscii(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] < 32 || p[i] > 127)
            return false;
    return true;
}

// The single-byte pages as tables, made once from the platform's converter.
// Bytes below 0x80 read as in code page 437 (the DOS glyphs of the control
// bytes included), so that every single-byte page agrees on them.
using Tabelle = std::array<char16_t, 256>;
// Indexed by the enum value, so only the first four pages, the single-byte ones, may be asked for.
// Entry 0 is code page 437 itself. For the other pages, each high byte that does not convert to
// exactly one UTF-16 unit becomes U+FFFD. A local static is initialised once, even with threads.
const Tabelle& EinzelbyteTabelle(Codeseite seite) {
    static const std::array<Tabelle, 4> tabellen = [] {
        std::array<Tabelle, 4> t;
        for (int k = 0; k < 4; ++k) {
            std::copy(std::begin(Cp437), std::end(Cp437), t[k].begin());
            if (k == 0)
                continue;
            CodeseitenWandler wandler(CodeseitenNummer(Codeseite(k)));
            QString zeichen;
            for (int b = 0x80; b < 0x100; ++b) {
                const unsigned char byte = static_cast<unsigned char>(b);
                t[k][b] = wandler.Wandeln(&byte, 1, zeichen) && zeichen.size() == 1
                              ? char16_t(zeichen[0].unicode())
                              : u'\uFFFD';
            }
        }
        return t;
    }();
    return tabellen[std::size_t(seite)];
}

} // namespace

// Examples: a flagged name holding the lone byte 0x84 is not valid UTF-8, so it needs the page. An
// unflagged C3 A4 has UTF-8 structure, so it does not.
bool BrauchtCodeseite(const unsigned char* p, std::size_t n, bool utf8Markiert) {
    if (NurAscii(p, n))
        return false;
    return utf8Markiert ? !IstGueltigesUtf8(p, n) : !IstUtf8Struktur(p, n);
}

NamensDekodierer::NamensDekodierer(Codeseite seite) {
    Umstellen(seite);
}

NamensDekodierer::NamensDekodierer(std::function<NamensWahl()> waehlen)
    : waehlen_(std::move(waehlen)) {}

// The converter is dropped on each switch, so a single-byte page leaves wandler_ empty.
// InCodeseite then takes the table path.
void NamensDekodierer::Umstellen(Codeseite seite) {
    seite_ = seite;
    wandler_.reset();
    if (Doppelbyte(seite))
        wandler_ = std::make_unique<CodeseitenWandler>(CodeseitenNummer(seite));
}

NamensDekodierer::~NamensDekodierer() = default;

bool NamensDekodierer::InCodeseite(const unsigned char* p, std::size_t n, QString& aus) {
    if (wandler_)
        return wandler_->Wandeln(p, n, aus);
    const Tabelle& tabelle = EinzelbyteTabelle(seite_);
    aus.resize(qsizetype(n));
    char16_t* z = reinterpret_cast<char16_t*>(aus.data());
    for (std::size_t i = 0; i < n; ++i)
        z[i] = tabelle[p[i]];
    return true;
}

QString NamensDekodierer::Dekodieren(const unsigned char* p, std::size_t n, bool utf8Markiert) {
    // Set before each return path, so weg() always describes this call.
    weg_ = NamensWeg::Ascii;
    if (NurAscii(p, n))
        return QString::fromLatin1(reinterpret_cast<const char*>(p), qsizetype(n));
    weg_ = NamensWeg::Utf8;
    if (utf8Markiert) {
        // Qt turns whatever is no valid UTF-8 into U+FFFD: without one in
        // the text the bytes were valid; with one, they are checked (the
        // name may hold U+FFFD itself).
        QString text = QString::fromUtf8(reinterpret_cast<const char*>(p), qsizetype(n));
        if (!text.contains(QChar::ReplacementCharacter) || IstGueltigesUtf8(p, n))
            return text;
    }
    // The chooser is moved out and cleared before it is called, so it runs at most once per
    // decoder. Pure-ASCII and valid flagged names return earlier and never trigger it.
    if (waehlen_) {
        const auto waehlen = std::move(waehlen_);
        waehlen_ = nullptr;
        const NamensWahl wahl = waehlen();
        // A decoder built with a fixed page keeps the member's default of true. It reads unflagged
        // UTF-8-shaped names in that page.
        utf8FoermigeInCodeseite_ = wahl.utf8FoermigeInCodeseite;
        Umstellen(wahl.seite);
    }
    // Here weg_ is still Utf8, which is right for this return.
    if (!utf8FoermigeInCodeseite_ && !utf8Markiert && IstUtf8Struktur(p, n))
        return QString::fromUtf8(reinterpret_cast<const char*>(p), qsizetype(n));
    weg_ = NamensWeg::Codeseite;
    // Same result as the 437 table, without the lookup.
    if (seite_ == Codeseite::Cp437)
        return AusCp437(p, n);
    QString s;
    if (InCodeseite(p, n, s))
        return s;
    weg_ = NamensWeg::Stueckweise;
    // Piece-by-piece reading needs the double-byte converter.
    return wandler_ ? Stueckweise(p, n) : AusCp437(p, n);
}

// At each position it tries, in turn, a two-byte character, a one-byte character of the page, and
// finally the byte as code page 437. Bytes below 0x80 always take the 437 path, so a 0x5C that is
// not in a trail byte's place stays a folder split.
QString NamensDekodierer::Stueckweise(const unsigned char* p, std::size_t n) {
    QString aus;
    aus.reserve(qsizetype(n));
    QString zeichen;
    for (std::size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            aus += QChar(Cp437[p[i]]);
            ++i;
        } else if (i + 1 < n && wandler_->Wandeln(p + i, 2, zeichen)) {
            aus += zeichen; // a whole double-byte character
            i += 2;
        } else if (wandler_->Wandeln(p + i, 1, zeichen)) {
            aus += zeichen; // a character of one byte (Shift-JIS's half-width katakana)
            ++i;
        } else {
            // A lead byte without a fitting trail byte, shown as in code
            // page 437. A 0x5C after it stood where a trail byte stands:
            // it is shown as the full-width backslash, not taken for a
            // folder split that the name never had.
            aus += QChar(Cp437[p[i]]);
            ++i;
            // Example: a lead byte that cannot pair with the next 0x5C. The lead becomes its 437
            // glyph and the 0x5C becomes U+FF3C. Both bytes are consumed, so the 0x5C never splits
            // the path.
            if (i < n && p[i] == 0x5C) {
                aus += QChar(u'\uFF3C');
                ++i;
            }
        }
    }
    return aus;
}

std::uint32_t Crc32(const unsigned char* p, std::size_t n) {
    // The CRC-32 that ZIP records use, computed from seed 0 over the whole buffer. ExtraLesen uses
    // it to match a Unicode path field to its stored name.
    return std::uint32_t(libdeflate_crc32(0, p, n));
}
