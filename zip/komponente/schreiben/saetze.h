#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// The records the writer makes for a new entry, and the end records. A new
// entry's records are those libzip writes for the same file: made on Unix
// by a writer of version 6.3, the UTF-8 flag for names beyond ASCII, the
// Unix mode in the external attributes, the DOS date and time in local time
// and the extended timestamp field (UTC seconds) as the only extra field
// besides the zip64 field where sizes or the offset need 64 bits; for a
// time the extended timestamp cannot hold (before 1901, after 2106) the
// NTFS times field in its place.

// What the records of a new entry say.
struct NeuerSatz {
    QByteArray name;         // as stored: UTF-8, "/" between parts
    std::time_t zeit = 0;    // of the last change
    std::uint32_t modus = 0; // st_mode
    std::uint16_t methode = 0;
    std::uint32_t crc = 0;
    std::uint64_t komprimiert = 0;
    std::uint64_t groesse = 0;
    std::uint64_t kopf = 0; // where its local header lies
    // The local header carries 64-bit sizes: the data may reach 4 GiB, and
    // the header is written before its size is known.
    bool zip64Lokal = false;
    // Encrypted with AES-256 (AE-2): method 99 with the AES extra field
    // naming `methode`, the encryption flag, and no CRC (the
    // authentication code behind the data protects it instead);
    // `komprimiert` counts salt, verifier and code.
    bool aes = false;
    // No extra field at all (no time field): for a "mimetype" in front.
    bool ohneExtra = false;
};

// Whether a file of `groesse` bytes needs the 64-bit sizes in its local
// header: its deflate data could reach 4 GiB.
bool Zip64Lokal(std::uint64_t groesse);

// The local header; written again with the same length once the CRC and
// the sizes are known.
std::string LokalerKopf(const NeuerSatz& n);
// The directory record.
std::string ZentralSatz(const NeuerSatz& n);

// The end of the archive behind a directory of `anzahl` records, `groesse`
// bytes from `anfang`: the zip64 end record and its locator where a count,
// size or offset needs them, then the end record with `kommentar`.
std::string Schluss(std::uint64_t anzahl, std::uint64_t anfang, std::uint64_t groesse,
                    const QByteArray& kommentar);

// Moves the directory record `satz` (`laenge` bytes, already checked by the
// directory reader) to a local header at `kopf`, no further than where it
// was: in the offset field, or in its zip64 field when the offset is kept
// there. False when the record holds no place for it.
bool SatzVerlegen(unsigned char* satz, std::size_t laenge, std::uint64_t kopf);

// The directory record `satz` under the name `name`: the UTF-8 flag as the
// name needs it, a Unicode name field dropped (it would name the old one).
std::string SatzUmbenannt(const unsigned char* satz, std::size_t laenge, const QByteArray& name);
// The local header `kopf` (the fixed part, its name and extra field) under
// the name `name`, likewise; empty `name`: under its own. Padding fields are
// dropped, as they padded for the place where the header was.
std::string KopfUmbenannt(const unsigned char* kopf, std::size_t laenge, const QByteArray& name);
// Adds a padding field of `n` bytes in all (4 or more: its id, its length
// and n - 4 zero bytes) to the local header `kopf`. False, and `kopf` as it
// was, when its extra field cannot grow by so much.
bool KopfPolstern(std::string& kopf, std::size_t n);
