#pragma once

#include "zip/komponente/format/zeitpunkt.h"

#include <QString>
#include <cstdint>

// One entry as the archive's directory describes it (or, for an archive
// without a readable directory, as the scan of local headers finds it):
// what listing, extraction and writing work from.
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
