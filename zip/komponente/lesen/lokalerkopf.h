#pragma once

#include "zip/komponente/format/zentraleintrag.h"
#include "zip/komponente/format/zipformat.h"

#include <QString>
#include <cstddef>
#include <cstdint>

// Where an entry's stored bytes lie in the archive file. The directory
// gives the offset of the entry's local header; the data follows that
// header, whose name and extra field may be longer or shorter than the
// directory's, so their lengths are read from the header itself.

constexpr std::uint64_t LokalerKopfLaenge = Satzlaenge::Lokal;

struct DatenLage {
    std::uint64_t anfang = 0; // the first stored byte (of an encrypted entry: its header)
    std::uint64_t laenge = 0; // the stored size, as the directory gives it
};

// Reads exactly `n` bytes at `position`; false on a short read or an error.
bool GanzLesen(int fd, std::uint64_t position, std::size_t n, unsigned char* ziel);

// Takes the local header of `e` from `kopf`, `n` bytes read at its offset
// (at least LokalerKopfLaenge), and checks its signature, that all of the
// stored data lies inside a file of `dateigroesse` bytes, and that it ends
// by `grenze`, where the next entry's local header (or the directory)
// begins: a local extra field that pushes the data into another entry's
// bytes fails. False with a German reason in `grund`.
bool DatenLageDeuten(const unsigned char* kopf, std::size_t n, const ZentralEintrag& e,
                     std::uint64_t dateigroesse, std::uint64_t grenze, DatenLage& lage,
                     QString* grund);

// The same, reading the header from `fd` first.
bool DatenLageLesen(int fd, std::uint64_t dateigroesse, std::uint64_t grenze,
                    const ZentralEintrag& e, DatenLage& lage, QString* grund);
