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

// Whether a name's bytes need the archive's code page: not printable ASCII,
// not marked as UTF-8 (bit 11), and no UTF-8 by their structure either.
bool BrauchtCodeseite(const unsigned char* p, std::size_t n, bool utf8Markiert);

// Entry names as stored bytes → text. With the UTF-8 flag the bytes are
// UTF-8. Without it, printable ASCII stays as it is and bytes that form
// UTF-8 sequences are read as UTF-8 (tools such as Info-ZIP on Linux store
// UTF-8 without the flag), as libzip's guess reads them too. Everything else
// is read in the archive's code page, one for all its names (chosen by
// CodeseiteWaehlen); a name that is no valid text in it is read as code
// page 437, which takes every byte ("Ä" is byte 0x8E there).
class NamensDekodierer {
public:
    explicit NamensDekodierer(Codeseite seite = Codeseite::Cp437);
    // The code page is chosen by `waehlen` when the first name needs one;
    // archives without such names never choose.
    explicit NamensDekodierer(std::function<Codeseite()> waehlen);
    ~NamensDekodierer();
    NamensDekodierer(const NamensDekodierer&) = delete;
    NamensDekodierer& operator=(const NamensDekodierer&) = delete;

    Codeseite seite() const { return seite_; }
    QString Dekodieren(const unsigned char* p, std::size_t n, bool utf8Markiert);
    // The bytes as text of this code page alone; false when they are none
    // (only a double-byte code page refuses bytes).
    bool InCodeseite(const unsigned char* p, std::size_t n, QString& aus);

private:
    void Umstellen(Codeseite seite);
    Codeseite seite_ = Codeseite::Cp437;
    std::function<Codeseite()> waehlen_;         // until the code page is chosen
    std::unique_ptr<CodeseitenWandler> wandler_; // for the double-byte pages
};

// Whether the bytes are structurally UTF-8 (lead and continuation bytes);
// control characters count as not UTF-8, as in libzip's guess.
bool IstUtf8Struktur(const unsigned char* p, std::size_t n);
QString AusCp437(const unsigned char* p, std::size_t n);

std::uint32_t Crc32(const unsigned char* p, std::size_t n);
