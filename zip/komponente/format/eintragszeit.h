#pragma once

#include "zip/komponente/format/zentraleintrag.h"

#include <array>
#include <cstdint>

// The time of an entry's last change as a calendar shows it in local time;
// all zero when the entry tells none (a DOS date that cannot exist).
struct Kalenderzeit {
    int tag = 0, monat = 0, jahr = 0, stunde = 0, minute = 0, sekunde = 0;
};

// Whether DOS date and time name a moment that exists: month 1 to 12, a day
// the month has, hour up to 23, minute up to 59, seconds up to 58. Writers
// that had no time store zeros, which is no date either.
bool DosZeitGueltig(std::uint16_t datum, std::uint16_t zeit);

// Local calendar times of entries for the listing: the UTC time of the
// record's NTFS or extended timestamp field turned into the local time
// zone, else the DOS date and time, which are local time already.
//
// One call of localtime_r per entry would look up the zone's rules every
// time; the offset from UTC is kept instead for each day (UTC) met whose
// first and last second have the same offset: the zones change their
// offsets at most once a day. A day with a change is looked up entry by
// entry.
class Ortszeit {
public:
    Kalenderzeit Von(const ZentralEintrag& e) { return e.zeitUtc ? Von(e.utc, e) : AusDos(e); }

private:
    static Kalenderzeit AusDos(const ZentralEintrag& e) {
        Kalenderzeit k;
        if (!DosZeitGueltig(e.dosDatum, e.dosZeit))
            return k;
        k.tag = e.dosDatum & 0x1F;
        k.monat = (e.dosDatum >> 5) & 0x0F;
        k.jahr = 1980 + (e.dosDatum >> 9);
        k.stunde = e.dosZeit >> 11;
        k.minute = (e.dosZeit >> 5) & 0x3F;
        k.sekunde = (e.dosZeit & 0x1F) * 2;
        return k;
    }
    Kalenderzeit Von(Zeitpunkt utc, const ZentralEintrag& e);
    bool Versatz(std::int64_t sekunden, std::int64_t& versatz);
    struct Tag {
        std::int64_t nummer = INT64_MIN;
        std::int64_t versatz = 0;
    };
    std::array<Tag, 1024> gesehen_{};
};

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and
// back.
std::int64_t TageSeit1970(std::int64_t jahr, int monat, int tag);
void DatumAusTagen(std::int64_t tage, std::int64_t& jahr, int& monat, int& tag);
