#pragma once

#include "zip/komponente/zeitpunkt.h"

#include <QString>
#include <cstdint>
#include <functional>

// Reads the central directory of a ZIP archive directly: the end record
// (with the zip64 locator and end record), then the whole directory in one
// read, parsed record by record with every length checked against the
// buffer. libzip's zip_open builds per-entry structures and is far too slow
// for listing archives with hundreds of thousands of entries. Extraction
// works from exactly the entries and offsets read here.

struct ZentralEintrag {
    QString name; // decoded by NamensDekodierer in the archive's code page
    std::uint16_t versionErstellt = 0;
    std::uint16_t versionBenoetigt = 0;
    std::uint16_t flags = 0;
    std::uint16_t methode = 0;
    std::uint16_t dosZeit = 0;
    std::uint16_t dosDatum = 0;
    std::uint32_t crc = 0;
    std::uint32_t externeAttribute = 0;
    // The length of the directory record, name, extra field and comment
    // included; the records follow each other without gaps.
    std::uint32_t satzLaenge = 0;
    std::uint64_t komprimiert = 0;
    std::uint64_t unkomprimiert = 0;
    std::uint64_t lokalerKopf = 0;         // offset of the local header in the file
    std::uint16_t lokalerNamensLaenge = 0; // length of the stored name bytes
    // From the WinZip AES extra field (method 99): 1 or 2 for AE-1 or AE-2,
    // 0 without the field; the key strength (1, 2, 3: 128, 192, 256 bits);
    // the compression method of the data under the encryption.
    std::uint16_t aesVersion = 0;
    std::uint8_t aesStaerke = 0;
    std::uint16_t aesMethode = 0;
    // The time of the last change in UTC, from the record's NTFS field
    // (0x000a, 100 ns ticks) or its extended timestamp field (0x5455,
    // seconds), when it has one; without, only the DOS date and time above
    // tell it, in local time. Listing and extraction both read it here.
    bool zeitUtc = false;
    Zeitpunkt utc;
    // Only from the scan of local headers (kopfsuche.h): the entry was
    // found, but its data is cut off or does not end as its header says.
    bool beschaedigt = false;

    bool verschluesselt() const { return flags & 1; }
    // The compression method of the stored data: under WinZip AES
    // encryption the one named in its extra field.
    std::uint16_t datenMethode() const {
        return methode == 99 && aesVersion ? aesMethode : methode;
    }
    // Unix mode from the external attributes when made on Unix, else 0.
    std::uint32_t unixModus() const {
        return (versionErstellt >> 8) == 3 ? (externeAttribute >> 16) : 0;
    }
};

// Random access to the archive's bytes: fills `ziel` with `n` bytes from
// `position`; false when that cannot be done in full.
struct ArchivQuelle {
    std::uint64_t groesse = 0;
    std::function<bool(std::uint64_t position, std::size_t n, unsigned char* ziel)> lesen;
};

class QFile;
// The bytes of an open file.
ArchivQuelle DateiQuelle(QFile& datei);

// KeinZip: no end record (not an archive, or one cut off before its end);
// Mehrteilig: the end record belongs to an archive split over several files.
enum class VerzeichnisStatus { Gelesen, KeinZip, Beschaedigt, Unlesbar, Mehrteilig };

struct VerzeichnisErgebnis {
    VerzeichnisStatus status = VerzeichnisStatus::KeinZip;
    std::uint64_t anzahl = 0;
    // Where the directory lies once read: its start (after any shift for
    // bytes in front), its length, the position of the (zip64) end record,
    // and how far the recorded offsets were shifted.
    std::uint64_t verzeichnisAnfang = 0;
    std::uint64_t verzeichnisGroesse = 0;
    std::uint64_t endePosition = 0;
    std::uint64_t verschiebung = 0;
    // Where the end record itself lies (behind the zip64 records, when
    // there are any).
    std::uint64_t endeSatz = 0;
    bool zip64 = false;
    // Another end record in the file's tail describes a complete directory
    // of its own: readers that take the first end record see other entries
    // than this reading gives.
    bool zweiVerzeichnisse = false;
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
