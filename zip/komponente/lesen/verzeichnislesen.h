#pragma once

#include "zip/komponente/format/zentraleintrag.h"
#include "zip/komponente/lesen/archivquelle.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// Reads the central directory of a ZIP archive directly: the end record
// (with the zip64 locator and end record), then the whole directory in one
// read, parsed record by record with every length checked against the
// buffer. libzip's zip_open builds per-entry structures and is far too slow
// for listing archives with hundreds of thousands of entries. Extraction
// works from exactly the entries and offsets read here.

// KeinZip: no end record (not an archive, or one cut off before its end);
// Mehrteilig: the end record belongs to an archive split over several files.
enum class VerzeichnisStatus { Gelesen, KeinZip, Beschaedigt, Unlesbar, Mehrteilig };

// Two entries whose names, stored differently, read as the same text (a
// name under the UTF-8 flag beside the same name in the archive's code
// page, say); numbers count from 1 in directory order.
struct GleicherName {
    std::uint64_t erster = 0;
    std::uint64_t zweiter = 0;
    QString name;
};

struct VerzeichnisErgebnis {
    VerzeichnisStatus status = VerzeichnisStatus::KeinZip;
    std::uint64_t anzahl = 0;
    // Where the directory lies once read: its start (after any shift for
    // bytes in front), its length, the position of the (zip64) end record,
    // and how far the directory's recorded offset was shifted (the local
    // headers' offsets are shifted alike, unless the first entry's header
    // stands where its record says).
    std::uint64_t verzeichnisAnfang = 0;
    std::uint64_t verzeichnisGroesse = 0;
    std::uint64_t endePosition = 0;
    std::uint64_t verschiebung = 0;
    // Where the end record itself lies (behind the zip64 records, when
    // there are any).
    std::uint64_t endeSatz = 0;
    bool zip64 = false;
    // Another end record in the file's tail describes a complete directory
    // of its own, or the directory read has an end record of its own right
    // behind it while the one taken stands further on: readers that take
    // another end record, or the directory right in front of the last one,
    // see other entries than this reading gives.
    bool zweiVerzeichnisse = false;
    // The first few pairs of entries whose names read alike (GleicherName).
    std::vector<GleicherName> gleicheNamen{};
    bool ok() const { return status == VerzeichnisStatus::Gelesen; }
};

// What the end record announces before the first record: the number of
// entries and the directory's size in bytes (both already checked against
// each other and against the file's size).
using VerzeichnisVorab = std::function<void(std::uint64_t anzahl, std::uint64_t groesse)>;

// Walks the directory of `quelle`, calling `proEintrag` for each record in
// directory order. Nothing is reported for an archive whose directory turns
// out corrupt after some records: those records were already given, the
// result says Beschaedigt.
VerzeichnisErgebnis
ZentralverzeichnisLesen(const ArchivQuelle& quelle,
                        const std::function<void(const ZentralEintrag&)>& proEintrag,
                        const VerzeichnisVorab& vorab = {});

// The same over a file on disk.
VerzeichnisErgebnis
ZentralverzeichnisLesen(const QString& pfad,
                        const std::function<void(const ZentralEintrag&)>& proEintrag,
                        const VerzeichnisVorab& vorab = {});
