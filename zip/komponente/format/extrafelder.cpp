#include "zip/komponente/format/extrafelder.h"

#include "zip/komponente/format/eintragszeit.h"
#include "zip/komponente/format/kleinendian.h"
#include "zip/komponente/format/namenskodierung.h"
#include "zip/komponente/format/zipformat.h"

namespace {

// Parses one zip64 extra field into the saturated fields of `e`.
bool Zip64Lesen(const unsigned char* p, std::size_t n, ZentralEintrag& e, Gesaettigt g) {
    std::size_t pos = 0;
    auto nimm = [&](std::uint64_t& feld) {
        if (n - pos < 8)
            return false;
        feld = L64(p + pos);
        pos += 8;
        return true;
    };
    if (g.unkomprimiert && !nimm(e.unkomprimiert))
        return false;
    if (g.komprimiert && !nimm(e.komprimiert))
        return false;
    if (g.offset && !nimm(e.lokalerKopf))
        return false;
    return true;
}

// Calls `feld(id, daten, laenge)` for each field of an extra block in turn
// until it returns false; a malformed tail is ignored, as libzip does.
template <class F> bool ExtraFelder(const unsigned char* p, std::size_t n, F feld) {
    for (std::size_t x = 0; n - x >= 4;) {
        const std::uint16_t id = L16(p + x), laenge = L16(p + x + 2);
        if (n - x - 4 < laenge)
            break;
        if (!feld(id, p + x + 4, std::size_t(laenge)))
            return false;
        x += 4 + std::size_t(laenge);
    }
    return true;
}

// Info-ZIP's Unicode path field counts only while it belongs to the name
// stored beside it (its CRC is that name's).
bool UnicodePfadGilt(const unsigned char* daten, std::size_t laenge, const unsigned char* name,
                     std::size_t nameLaenge) {
    return laenge >= 5 && daten[0] == 1 && L32(daten + 1) == Crc32(name, nameLaenge);
}

// The modification time of an NTFS field: attribute 1 holds the times of
// change, access and creation as 100 ns ticks since 1601-01-01 UTC. A zero
// time means the writer had none.
bool NtfsZeitLesen(const unsigned char* p, std::size_t n, std::int64_t& sekunden,
                   std::uint32_t& nanosekunden) {
    constexpr std::uint64_t TicksJeSekunde = 10000000;
    constexpr std::int64_t Von1601Bis1970 = 11644473600;
    for (std::size_t x = 4; n >= x + 4;) {
        const std::uint16_t art = L16(p + x), laenge = L16(p + x + 2);
        if (n - x - 4 < laenge)
            return false;
        if (art == 1 && laenge >= 24) {
            const std::uint64_t ticks = L64(p + x + 4);
            if (ticks == 0)
                return false;
            sekunden = std::int64_t(ticks / TicksJeSekunde) - Von1601Bis1970;
            nanosekunden = std::uint32_t(ticks % TicksJeSekunde) * 100;
            return true;
        }
        x += 4 + std::size_t(laenge);
    }
    return false;
}

// The modification time of an extended timestamp field: a flags byte whose
// bit 0 says that the time of change follows as 32-bit seconds since 1970
// UTC (the first of the times that follow, in a local header too). The
// field was meant signed, reaching back to 1901; Info-ZIP and bsdtar store
// times after 19 January 2038 in the same 32 bits, which read signed fall
// before 1970. The entry's DOS date tells the two apart: for a time before
// 1980 the writers store the DOS date's first moment, 1980-01-01 00:00:00;
// any later valid DOS date says that the time lies after 1970, and the
// field is read unsigned (as unzip and 7-Zip do).
bool ZeitstempelLesen(const unsigned char* p, std::size_t n, const ZentralEintrag& e,
                      std::int64_t& sekunden) {
    if (n < 5 || !(p[0] & 1))
        return false;
    const std::uint32_t wert = L32(p + 1);
    constexpr std::uint16_t DosErsterTag = (1 << 5) | 1; // 1980-01-01
    const bool dosNach1980 =
        DosZeitGueltig(e.dosDatum, e.dosZeit) && (e.dosDatum != DosErsterTag || e.dosZeit != 0);
    sekunden = dosNach1980 ? std::int64_t(wert) : std::int64_t(std::int32_t(wert));
    return true;
}

bool UnicodeNameGilt(const ExtraAngaben& a) {
    return a.unicodeName && IstUtf8Struktur(a.unicodeName, a.unicodeLaenge);
}

} // namespace

bool ExtraLesen(const unsigned char* extra, std::size_t n, const unsigned char* name,
                std::size_t nameLaenge, Gesaettigt gesaettigt, ZentralEintrag& e,
                ExtraAngaben& angaben) {
    angaben = {};
    e.aesVersion = 0;
    e.aesStaerke = 0;
    e.aesMethode = 0;
    bool ntfs = false, zeitstempel = false;
    std::int64_t ntfsSekunden = 0, zeitstempelSekunden = 0;
    std::uint32_t ntfsNanosekunden = 0;
    const bool zip64Gut = ExtraFelder(
        extra, n, [&](std::uint16_t id, const unsigned char* daten, std::size_t laenge) {
            if (id == Extra::Zip64 && !angaben.zip64) {
                angaben.zip64 = true;
                return Zip64Lesen(daten, laenge, e, gesaettigt);
            }
            if (id == Extra::UnicodePfad && UnicodePfadGilt(daten, laenge, name, nameLaenge)) {
                angaben.unicodeName = daten + 5;
                angaben.unicodeLaenge = laenge - 5;
            } else if (id == Extra::Ntfs && !ntfs) {
                ntfs = NtfsZeitLesen(daten, laenge, ntfsSekunden, ntfsNanosekunden);
            } else if (id == Extra::Zeitstempel && !zeitstempel) {
                zeitstempel = ZeitstempelLesen(daten, laenge, e, zeitstempelSekunden);
            } else if (id == Extra::Aes && laenge >= 7 && daten[2] == 'A' && daten[3] == 'E') {
                // WinZip AES: vendor version (AE-1, AE-2), key strength,
                // the compression method the data really has.
                e.aesVersion = L16(daten);
                e.aesStaerke = daten[4];
                e.aesMethode = L16(daten + 5);
            }
            return true;
        });
    // The NTFS field is the finer of the two; writers that store both give
    // the same second in each.
    e.zeitUtc = ntfs || zeitstempel;
    e.utc = ntfs ? Zeitpunkt(ntfsSekunden, ntfsNanosekunden) : Zeitpunkt(zeitstempelSekunden);
    return zip64Gut && (!gesaettigt.irgendeins() || angaben.zip64);
}

ExtraAngaben UnicodeNameSuchen(const unsigned char* extra, std::size_t n, const unsigned char* name,
                               std::size_t nameLaenge) {
    // As the reading proper: the last Unicode path field that belongs to
    // the name decides.
    ExtraAngaben angaben;
    ExtraFelder(extra, n, [&](std::uint16_t id, const unsigned char* daten, std::size_t laenge) {
        if (id == Extra::UnicodePfad && UnicodePfadGilt(daten, laenge, name, nameLaenge)) {
            angaben.unicodeName = daten + 5;
            angaben.unicodeLaenge = laenge - 5;
        }
        return true;
    });
    return angaben;
}

bool NameBrauchtCodeseite(const unsigned char* name, std::size_t nameLaenge, std::uint16_t flags,
                          const ExtraAngaben& angaben) {
    return !UnicodeNameGilt(angaben) && BrauchtCodeseite(name, nameLaenge, flags & (1u << 11));
}

QString NameLesen(NamensDekodierer& dekodierer, const unsigned char* name, std::size_t nameLaenge,
                  std::uint16_t flags, const ExtraAngaben& angaben, NamensWeg* weg) {
    if (UnicodeNameGilt(angaben)) {
        if (weg)
            *weg = NamensWeg::Unicodefeld;
        return QString::fromUtf8(reinterpret_cast<const char*>(angaben.unicodeName),
                                 qsizetype(angaben.unicodeLaenge));
    }
    QString text = dekodierer.Dekodieren(name, nameLaenge, flags & (1u << 11));
    if (weg)
        *weg = dekodierer.weg();
    return text;
}
