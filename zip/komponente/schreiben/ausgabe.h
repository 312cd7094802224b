#pragma once

#include "zip/komponente/komponentenrahmen.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The block of file systems that share blocks between files (XFS, btrfs):
// they clone what copy_file_range is asked to copy only where its offsets
// in both files are whole multiples of it, and copy elsewhere.
inline constexpr std::uint64_t KlonBlock = 4096;

// Sequential writing of a new archive through a large buffer, with bytes of
// another file copied in by the kernel (copy_file_range) where the file
// system can. The first error is kept in `fehler`.
class Ausgabe {
public:
    explicit Ausgabe(int fd) : fd_(fd) { puffer_.reserve(Groesse); }
    int fehler = 0;
    std::uint64_t position = 0;

    bool Schreiben(const void* daten, std::size_t n);
    // Writes out what the buffer holds.
    bool Leeren();
    // Copies [von, von + n) of `quelle` behind what is written; a stop
    // request ends it with ECANCELED.
    bool Kopieren(int quelle, std::uint64_t von, std::uint64_t n, const Rahmen& rahmen);
    // Puts `n` bytes at `stelle`, in what is already written.
    bool Nachtragen(std::uint64_t stelle, const void* daten, std::size_t n);

private:
    static constexpr std::size_t Groesse = std::size_t(1) << 20;
    // Writes at the file's position, or at `stelle` when one is given.
    bool Roh(const unsigned char* p, std::size_t n, std::int64_t stelle = -1);

    int fd_;
    std::vector<unsigned char> puffer_;
};
