#pragma once

#include <array>
#include <cstdint>

struct ZentralEintrag;

// The time of an entry's last change as a calendar shows it in local time.
struct Kalenderzeit {
    int tag = 0, monat = 0, jahr = 0, stunde = 0, minute = 0, sekunde = 0;
};

// Local calendar times of entries for the listing: the UTC time of the
// record's NTFS or extended timestamp field turned into the local time
// zone, else the DOS date and time, which are local time already.
//
// One call of localtime_r per entry would look up the zone's rules every
// time; the offset from UTC is kept instead for each quarter hour met (the
// zones change their offsets only on whole quarter hours), checked at both
// ends of it.
class Ortszeit {
public:
    Kalenderzeit Von(const ZentralEintrag& e);

private:
    bool Versatz(std::int64_t sekunden, std::int64_t& versatz);
    struct Viertelstunde {
        std::int64_t nummer = INT64_MIN;
        std::int64_t versatz = 0;
    };
    std::array<Viertelstunde, 64> gesehen_{};
};

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and
// back.
std::int64_t TageSeit1970(std::int64_t jahr, int monat, int tag);
void DatumAusTagen(std::int64_t tage, std::int64_t& jahr, int& monat, int& tag);
