#pragma once

#include "zip/komponente/lesen/verzeichnislesen.h"

#include <QString>
#include <cstdint>
#include <functional>

struct Rahmen;

// The second reader of an archive, for one whose directory is lost or
// damaged (a cut download, a copy cut short): it walks the local headers
// from the start of the file and delivers the same records as the
// directory reader, so that listing and extraction take them alike.
//
// Each header is read as the directory reader reads a record (name, times,
// extra fields). An entry with a data descriptor (bit 3) has no sizes in
// its header: its end is found by decoding its data with the decoder of its
// method and checking the descriptor behind it; stored, encrypted and
// other entries by the first descriptor signature whose sizes (and, where
// the plain bytes are the stored ones, CRC) fit. A stretch that is no entry
// is skipped by searching for the next local header signature.
//
// An entry whose data is cut off by the file's end, or does not end as its
// header and descriptor say, is delivered with `beschaedigt` set.
//
// The work is bounded by a small multiple of the file's size, whatever the
// file holds (false signatures inside stored data, sizes beyond the end);
// the records are kept in memory as the directory reader's caller keeps
// them, at most `hoechstens` of them.
//
// With a `rahmen`, the scan reports how far it has read the file (bytes of
// the file, of its size) and takes the stop request, before each header and
// after each bounded step of searching and decoding. Stopped, it delivers
// the entries found whole up to there; the one it was working on is left out.

struct SuchErgebnis {
    // Gelesen when local headers were walked; KeinZip when the file holds
    // none; Unlesbar when it could not be read.
    VerzeichnisStatus status = VerzeichnisStatus::KeinZip;
    std::uint64_t anzahl = 0;
    std::uint64_t beschaedigt = 0; // of them, delivered with `beschaedigt`
    // False when the bound on the work ended the walk before the file's end.
    bool vollstaendig = true;
    // True when the walk stopped at the bound on the number of entries: the
    // file holds more headers than `anzahl`.
    bool zuViele = false;
    // The work done, in units of bytes searched or read (decoded bytes
    // counted at their cost), and the bytes decoded to find entries' ends.
    std::uint64_t arbeit = 0;
    std::uint64_t ausgabe = 0;
    // True when the caller's stop request ended the walk before the file's end.
    bool abgebrochen = false;
};

// The most entries one scan keeps: each costs some hundred bytes with its
// name, here and in the caller's list, so a file of millions of tiny
// headers cannot fill the memory.
inline constexpr std::uint64_t GefundeneHoechstens = 1000000;

SuchErgebnis LokaleKoepfeLesen(const ArchivQuelle& quelle,
                               const std::function<void(const ZentralEintrag&)>& proEintrag,
                               std::uint64_t hoechstens = GefundeneHoechstens,
                               const Rahmen* rahmen = nullptr);

// The same over a file on disk.
SuchErgebnis LokaleKoepfeLesen(const QString& pfad,
                               const std::function<void(const ZentralEintrag&)>& proEintrag,
                               const Rahmen* rahmen = nullptr);
