#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class CodeseitenWandler;

// The code pages DOS and Windows archivers wrote entry names in when they
// set no UTF-8 flag: the DOS pages of the United States, Western Europe,
// Central Europe and Cyrillic, and the Windows pages of Japanese (Shift-JIS),
// Simplified Chinese (GBK), Traditional Chinese (Big5) and Korean.
enum class Codeseite : std::uint8_t { Cp437, Cp850, Cp852, Cp866, ShiftJis, Gbk, Big5, Cp949 };

// The code page's number as Windows counts them (437 … 932, 936, 950, 949).
int CodeseitenNummer(Codeseite seite);
bool Doppelbyte(Codeseite seite);

// Whether a name's bytes need the archive's code page: not printable ASCII
// and no UTF-8 by their structure, or marked as UTF-8 (bit 11) but no valid
// UTF-8 (writers that set the mark over names in their own code page).
bool BrauchtCodeseite(const unsigned char* p, std::size_t n, bool utf8Markiert);

// The way a name went from its bytes to text: as ASCII, as UTF-8, in the
// archive's code page, piece by piece (not valid in its double-byte page),
// or from Info-ZIP's Unicode path field. Each way alone never reads two
// different stored names alike; two ways can.
enum class NamensWeg : std::uint8_t { Ascii, Utf8, Codeseite, Stueckweise, Unicodefeld };

// Entry names as stored bytes → text. Printable ASCII stays as it is; with
// the UTF-8 flag, valid UTF-8 is read as UTF-8. Every other name is read in
// the archive's code page, one for all its names (chosen by
// CodeseiteWaehlen), names under the flag that are no valid UTF-8 too (as
// 7-Zip reads them). Names without the flag whose bytes form UTF-8 are read
// in that code page too when it was found to read the archive's names well
// (图片 in GBK, яма in code page 866 are such bytes); only where no name
// needs a code page, or none reads them well and 437 stays for want of one,
// they are read as UTF-8 (tools such as Info-ZIP on Linux store UTF-8
// without the flag, and libzip's guess reads them so too). A name that is
// no valid text in a double-byte code page is read piece by piece: its
// whole characters in the page, the bytes that fit none as code page 437,
// which takes every byte ("Ä" is byte 0x8E there), and never a 0x5C in a
// trail byte's place as a folder split.
//
// What the archive's names decide: its code page, and whether names that
// form UTF-8 are read in it.
struct NamensWahl {
    Codeseite seite = Codeseite::Cp437;
    bool utf8FoermigeInCodeseite = false;
};

class NamensDekodierer {
public:
    explicit NamensDekodierer(Codeseite seite = Codeseite::Cp437);
    // The code page is chosen by `waehlen` when the first name beyond
    // ASCII is met; archives without such names never choose.
    explicit NamensDekodierer(std::function<NamensWahl()> waehlen);
    ~NamensDekodierer();
    NamensDekodierer(const NamensDekodierer&) = delete;
    NamensDekodierer& operator=(const NamensDekodierer&) = delete;

    Codeseite seite() const { return seite_; }
    QString Dekodieren(const unsigned char* p, std::size_t n, bool utf8Markiert);
    // The way the last name given to Dekodieren went.
    NamensWeg weg() const { return weg_; }
    // The bytes as text of this code page alone; false when they are none
    // (only a double-byte code page refuses bytes).
    bool InCodeseite(const unsigned char* p, std::size_t n, QString& aus);

private:
    void Umstellen(Codeseite seite);
    QString Stueckweise(const unsigned char* p, std::size_t n);
    Codeseite seite_ = Codeseite::Cp437;
    bool utf8FoermigeInCodeseite_ = true;
    NamensWeg weg_ = NamensWeg::Ascii;
    std::function<NamensWahl()> waehlen_;        // until the code page is chosen
    std::unique_ptr<CodeseitenWandler> wandler_; // for the double-byte pages
};

// Whether the bytes are structurally UTF-8 (lead and continuation bytes);
// control characters count as not UTF-8, as in libzip's guess.
bool IstUtf8Struktur(const unsigned char* p, std::size_t n);
// Whether the bytes are valid UTF-8: no stray or missing continuation byte,
// no overlong form, no surrogate, nothing beyond U+10FFFF. Control
// characters are valid.
bool IstGueltigesUtf8(const unsigned char* p, std::size_t n);
QString AusCp437(const unsigned char* p, std::size_t n);

std::uint32_t Crc32(const unsigned char* p, std::size_t n);
