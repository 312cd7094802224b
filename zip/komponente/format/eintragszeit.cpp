/*
 * Converts between civil dates and day counts since 1970 with integer arithmetic alone, checks DOS
 * date and time fields, and turns a UTC instant into local calendar time. Ortszeit::Von asks
 * Versatz for the local offset, which keeps one offset per day and asks the C library per instant
 * on a day whose offset changes; the local seconds are then split into a day number and a time of
 * day, and DatumAusTagen gives the date.
 */
#include "zip/komponente/format/eintragszeit.h"

#include <ctime>

namespace {

constexpr std::int64_t SekundenJeTag = 86400;

std::int64_t AbgerundetGeteilt(std::int64_t a, std::int64_t b) {
    // Rounds toward minus infinity, unlike C++ division: −1 / 86400 gives −1, not 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The offset of local time from UTC at `sekunden`, from the C library.
bool VersatzBei(std::int64_t sekunden, std::int64_t& versatz) {
    const std::time_t t = std::time_t(sekunden);
    std::tm tm{};
    if (!::localtime_r(&t, &tm))
        return false;
    // Rebuilds the local broken-down time as seconds since 1970 as if it were UTC; the difference
    // is the offset, e.g. 3600 for a zone one hour ahead.
    const std::int64_t lokal =
        TageSeit1970(std::int64_t(tm.tm_year) + 1900, tm.tm_mon + 1, tm.tm_mday) * SekundenJeTag +
        tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    versatz = lokal - sekunden;
    return true;
}

} // namespace

// Counted in eras of 400 years (146,097 days), which repeat the calendar
// exactly; within an era, years start on March 1 so that the leap day is
// the last day of its year.
std::int64_t TageSeit1970(std::int64_t jahr, int monat, int tag) {
    const std::int64_t j = monat <= 2 ? jahr - 1 : jahr;
    const std::int64_t aera = AbgerundetGeteilt(j, 400);
    const std::int64_t jahrInAera = j - aera * 400;
    const std::int64_t m = monat > 2 ? monat - 3 : monat + 9;
    const std::int64_t tagImJahr = (153 * m + 2) / 5 + tag - 1;
    const std::int64_t tagInAera = jahrInAera * 365 + jahrInAera / 4 - jahrInAera / 100 + tagImJahr;
    // For 1970-01-01: j = 1969, era 4, year 369 of it, m = 10, tagImJahr = 306, tagInAera =
    // 134,685 + 92 − 3 + 306 = 135,080, and 584,388 + 135,080 − 719,468 = 0.
    return aera * 146097 + tagInAera - 719468; // 719468: 0000-03-01 to 1970-01-01
}

void DatumAusTagen(std::int64_t tage, std::int64_t& jahr, int& monat, int& tag) {
    const std::int64_t z = tage + 719468;
    const std::int64_t aera = AbgerundetGeteilt(z, 146097);
    const std::int64_t tagInAera = z - aera * 146097;
    // Takes out the leap days before dividing by 365: one per four years (1460 days), one back per
    // century, and the era's last day.
    const std::int64_t jahrInAera =
        (tagInAera - tagInAera / 1460 + tagInAera / 36524 - tagInAera / 146096) / 365;
    const std::int64_t tagImJahr =
        tagInAera - (365 * jahrInAera + jahrInAera / 4 - jahrInAera / 100);
    const std::int64_t m = (5 * tagImJahr + 2) / 153;
    tag = int(tagImJahr - (153 * m + 2) / 5 + 1);
    monat = int(m < 10 ? m + 3 : m - 9);
    jahr = jahrInAera + aera * 400 + (monat <= 2 ? 1 : 0);
}

bool DosZeitGueltig(std::uint16_t datum, std::uint16_t zeit) {
    static constexpr int TageImMonat[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int tag = datum & 0x1F, monat = (datum >> 5) & 0x0F, jahr = 1980 + (datum >> 9);
    if (monat < 1 || monat > 12 || tag < 1 || tag > TageImMonat[monat - 1])
        return false;
    const bool schaltjahr = jahr % 4 == 0 && (jahr % 100 != 0 || jahr % 400 == 0);
    if (monat == 2 && tag == 29 && !schaltjahr)
        return false;
    // Seconds are stored in two-second units up to 29, so 58 is the last valid second.
    return (zeit >> 11) <= 23 && ((zeit >> 5) & 0x3F) <= 59 && (zeit & 0x1F) <= 29;
}

bool Ortszeit::Versatz(std::int64_t sekunden, std::int64_t& versatz) {
    const std::int64_t nummer = AbgerundetGeteilt(sekunden, SekundenJeTag);
    // A negative day number wraps in the size_t cast but still gives a valid slot; another day
    // found in the slot is simply replaced.
    Tag& v = gesehen_[std::size_t(nummer) % gesehen_.size()];
    if (v.nummer == nummer) {
        versatz = v.versatz;
        return true;
    }
    std::int64_t anfang = 0, ende = 0;
    if (!VersatzBei(nummer * SekundenJeTag, anfang) ||
        !VersatzBei(nummer * SekundenJeTag + SekundenJeTag - 1, ende))
        return false;
    if (anfang == ende) {
        v = {nummer, anfang};
        versatz = anfang;
        return true;
    }
    // Not cached, so each instant on such a day goes to the C library.
    return VersatzBei(sekunden, versatz); // a change inside: this instant alone
}

Kalenderzeit Ortszeit::Von(Zeitpunkt utc, const ZentralEintrag& e) {
    std::int64_t versatz = 0;
    if (!Versatz(utc.sekunden, versatz))
        return AusDos(e);
    const std::int64_t lokal = utc.sekunden + versatz;
    // Floor division keeps the time of day in 0..86399: lokal −1 gives day −1 (1969-12-31) and
    // 86,399 s, 23:59:59.
    const std::int64_t tage = AbgerundetGeteilt(lokal, SekundenJeTag);
    const std::int64_t imTag = lokal - tage * SekundenJeTag;
    std::int64_t jahr = 0;
    Kalenderzeit k;
    DatumAusTagen(tage, jahr, k.monat, k.tag);
    k.jahr = int(jahr);
    k.stunde = int(imTag / 3600);
    k.minute = int(imTag / 60 % 60);
    k.sekunde = int(imTag % 60);
    return k;
}
