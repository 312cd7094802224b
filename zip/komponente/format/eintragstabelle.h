#pragma once

#include "zip/komponente/format/zentraleintrag.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// The entries of one archive held at once, as extraction and testing keep
// them for the whole run. A ZentralEintrag costs over a hundred bytes and a
// string of its own; a million entries held that way take hundreds of MB.
// Here each entry is one record of 48 bytes, its name UTF-8 in one block
// shared by all: sizes and the header offset take 32 bits, and the few
// entries whose values do not fit (Zip64 sizes and offsets, WinZip AES
// fields, times finer than 100 ns, names longer than the record can say)
// keep them in a side list. UTC times go into a column of their own, made
// only once an entry has one.
//
// Entries are numbered from 0 in the order they were added; reading is
// safe from any number of threads once the adding is done.
class EintragsTabelle {
public:
    // Room for `anzahl` entries whose directory takes `verzeichnisGroesse`
    // bytes: one allocation for the records, one for the names.
    void Vormerken(std::uint64_t anzahl, std::uint64_t verzeichnisGroesse);
    void Hinzu(const ZentralEintrag& e);

    std::size_t size() const { return saetze_.size(); }
    bool empty() const { return saetze_.empty(); }

    // The whole entry, its name decoded from the block.
    ZentralEintrag Eintrag(std::size_t i) const;
    QString Name(std::size_t i) const { return QString::fromUtf8(NameUtf8(i)); }
    QByteArrayView NameUtf8(std::size_t i) const;

    // Single fields without decoding the name, for sorting and counting.
    std::uint64_t Komprimiert(std::size_t i) const;
    std::uint64_t Unkomprimiert(std::size_t i) const;
    std::uint64_t LokalerKopf(std::size_t i) const;
    std::uint32_t UnixModus(std::size_t i) const;
    bool Verschluesselt(std::size_t i) const { return saetze_[i].flags & 1; }
    bool Beschaedigt(std::size_t i) const { return saetze_[i].merkmale & Merkmal::Beschaedigt; }

    // The bytes taken, for measuring.
    std::size_t Belegt() const;

private:
    struct Merkmal {
        static constexpr std::uint8_t Sonder = 1;      // values in `sonder_`
        static constexpr std::uint8_t Beschaedigt = 2; // see ZentralEintrag::beschaedigt
    };
    // The name's place in the block: its start in the upper bits, its
    // length in the lower ones.
    static constexpr unsigned LaengenBits = 18;
    static constexpr std::uint32_t Voll = 0xFFFFFFFF; // the value is in `sonder_`

    struct Satz {
        std::uint64_t name;
        std::uint32_t komprimiert;
        std::uint32_t unkomprimiert;
        std::uint32_t lokalerKopf;
        std::uint32_t crc;
        std::uint32_t externeAttribute;
        std::uint32_t satzLaenge;
        std::uint16_t versionErstellt;
        std::uint16_t versionBenoetigt;
        std::uint16_t flags;
        std::uint16_t methode;
        std::uint16_t dosZeit;
        std::uint16_t dosDatum;
        std::uint16_t lokalerNamensLaenge;
        std::uint8_t merkmale;
    };
    static_assert(sizeof(Satz) == 48);

    // What does not fit an entry's record, for the few that need it; kept
    // in the order of the entries.
    struct Sonder {
        std::size_t index;
        std::uint64_t komprimiert;
        std::uint64_t unkomprimiert;
        std::uint64_t lokalerKopf;
        std::size_t nameLaenge;
        Zeitpunkt utc;
        std::uint16_t aesVersion;
        std::uint8_t aesStaerke;
        std::uint16_t aesMethode;
    };
    const Sonder* SonderVon(std::size_t i) const;

    // UTC times in 100 ns steps since 1970; `KeineZeit` for an entry
    // without one, `SonderZeit` for one kept in `sonder_`.
    static constexpr std::int64_t KeineZeit = INT64_MIN;
    static constexpr std::int64_t SonderZeit = INT64_MIN + 1;

    std::vector<Satz> saetze_;
    std::vector<char> namen_;
    std::vector<Sonder> sonder_;
    std::vector<std::int64_t> utc_; // empty while no entry has a UTC time
};
