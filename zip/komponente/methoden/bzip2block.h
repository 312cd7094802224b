#pragma once

// One BZip2 block at a time: the block read from its bits (code tables,
// Huffman symbols, move-to-front, runs) into the vector of the inverse
// Burrows-Wheeler transform, then walked out with the run-length coding of
// the first stage undone, straight into the caller's room. The memory is
// fixed by the stream's block size: 4 bytes per byte of the largest block.

#include "zip/komponente/gruende.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The MSB-first CRC-32 of BZip2 (polynomial 0x04C11DB7) over `n` bytes,
// continued from `crc` (start with 0xFFFFFFFF, invert at the end).
std::uint32_t Bzip2Crc(std::uint32_t crc, const unsigned char* daten, std::size_t n);

class Bzip2Block {
public:
    Bzip2Block();
    ~Bzip2Block();
    Bzip2Block(const Bzip2Block&) = delete;
    Bzip2Block& operator=(const Bzip2Block&) = delete;

    // The bytes the decoder needs for blocks of `stufe` (1..9) hundred
    // thousand bytes.
    static std::size_t Speicher(int stufe);
    // The most bytes of the stream a block of this size can take, with
    // room to spare; a block that does not end within them is damaged.
    static std::size_t Grenze(int stufe);
    // Takes the memory for blocks of `stufe`; false if there is none.
    bool Einrichten(int stufe);

    enum class Ergebnis {
        Block,     // a block was read; Ausgeben gives its bytes
        Ende,      // the stream's end mark; Pruefsumme() is the stream's check value
        MehrDaten, // the bits end before the block does
        Fehler,    // damaged: fehler()
    };
    // Reads the block or end mark that starts at bit `bit` (counted from the
    // top bit of daten[0]) of [daten, daten + laenge). After Block or Ende,
    // `bit` is just behind it. Only a fault found within the given bits is a
    // Fehler; one that may come from reading past them is MehrDaten.
    Ergebnis Lesen(const unsigned char* daten, std::size_t laenge, std::uint64_t& bit);
    Bzip2Fehler fehler() const { return fehler_; }
    // The check value stored in the block's header, or at the stream's end.
    std::uint32_t Pruefsumme() const { return gespeichert_; }

    // Writes the next bytes of the block read last to [aus, aus + platz),
    // as many as fit; returns how many.
    std::size_t Ausgeben(unsigned char* aus, std::size_t platz);
    // All bytes of the block are out.
    bool Fertig() const { return rest_ == 0 && ausstehend_ == 0; }
    // After Fertig: the block ends inside a run (four equal bytes without
    // their count), which no encoder writes.
    bool OffenerLauf() const { return gleich_ == 4; }
    // After Fertig: the check value of the bytes given out.
    std::uint32_t Errechnet() const { return ~crc_; }

    struct Tabelle;

private:
    Ergebnis Fehlschlag(Bzip2Fehler f, std::uint64_t gelesen, std::uint64_t verfuegbar);

    std::unique_ptr<std::uint32_t[]> tt_;
    std::unique_ptr<Tabelle[]> tabellen_;
    std::unique_ptr<std::uint16_t[]> selektoren_;
    std::uint32_t hoechstens_ = 0; // the block size in bytes
    int stufe_ = 0;
    Bzip2Fehler fehler_ = Bzip2Fehler::Kopf;
    std::uint32_t gespeichert_ = 0;

    // The walk out of the block.
    std::uint32_t position_ = 0;   // where the walk stands in tt_
    std::uint32_t rest_ = 0;       // bytes of the vector still to walk
    std::uint32_t ausstehend_ = 0; // copies of laufByte_ still to write
    std::uint32_t vorher_ = 256;   // the byte before, 256 after a run's count
    std::uint32_t gleich_ = 0;     // how many equal bytes end the output (up to 4)
    unsigned char laufByte_ = 0;
    std::uint32_t crc_ = 0xFFFFFFFFu;
};
