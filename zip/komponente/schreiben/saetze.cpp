#include "zip/komponente/schreiben/saetze.h"

#include "zip/komponente/format/kleinendian.h"
#include "zip/komponente/format/zipformat.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

// Made on Unix (3) by a writer of version 6.3.
constexpr std::uint16_t VersionErstellt = (3 << 8) | 63;
// The version a reader needs for zip64 fields and records.
constexpr std::uint16_t VersionZip64 = 45;
constexpr std::uint32_t Voll32 = 0xFFFFFFFF;
constexpr std::uint16_t Voll16 = 0xFFFF;

void Setze16(std::string& b, std::uint16_t v) {
    b.push_back(char(v & 0xFF));
    b.push_back(char(v >> 8));
}
void Setze32(std::string& b, std::uint32_t v) {
    Setze16(b, std::uint16_t(v & 0xFFFF));
    Setze16(b, std::uint16_t(v >> 16));
}
void Setze64(std::string& b, std::uint64_t v) {
    Setze32(b, std::uint32_t(v & Voll32));
    Setze32(b, std::uint32_t(v >> 32));
}
std::uint32_t Gekappt(std::uint64_t v) {
    return v >= Voll32 ? Voll32 : std::uint32_t(v);
}

bool Ascii(const QByteArray& name) {
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The extended timestamp field's data (0x5455): the time of last change
// alone, in UTC seconds. Readers take it over the DOS date and time, which
// have two-second steps and no time zone. The same in the local header and
// in the directory. Its 32 bits hold 1901 to 2106: signed before 1970
// (the DOS date then says 1980-01-01 00:00, which tells readers to take the
// field as signed), unsigned after 2038 (a DOS date after 1980). Empty for
// a time beyond both.
std::string ZeitstempelDaten(std::time_t zeit) {
    if (zeit < INT32_MIN || zeit > std::time_t(UINT32_MAX))
        return {};
    const auto t = std::uint32_t(std::int64_t(zeit) & 0xFFFFFFFF);
    return {char(1), char(t & 0xFF), char((t >> 8) & 0xFF), char((t >> 16) & 0xFF), char(t >> 24)};
}

// The NTFS times field's data (0x000a) for a time the extended timestamp
// cannot hold: the time of last change as the last change, the last access
// and the creation, in 100 ns ticks since 1601. Empty where no field is
// needed or the time lies before 1601.
std::string NtfsDaten(std::time_t zeit) {
    constexpr std::int64_t Bis1970 = 11644473600; // seconds from 1601 to 1970
    if (!ZeitstempelDaten(zeit).empty() || std::int64_t(zeit) < -Bis1970 ||
        std::int64_t(zeit) > (INT64_MAX / 10000000) - Bis1970)
        return {};
    const auto ticks = std::uint64_t((std::int64_t(zeit) + Bis1970) * 10000000);
    std::string b(4, '\0'); // reserved
    Setze16(b, 1);          // tag 1: the three times
    Setze16(b, 24);
    for (int i = 0; i < 3; ++i)
        Setze64(b, ticks);
    return b;
}

// The DOS date and time of a modification time, in local time. A time
// before 1980 is given as the first moment of 1980 (as zip and bsdtar write
// it), one after 2107 as the last moment the fields hold.
void DosZeit(std::time_t t, std::uint16_t& zeit, std::uint16_t& datum) {
    struct tm tm {};
    if (!::localtime_r(&t, &tm) || tm.tm_year < 80) {
        zeit = 0;
        datum = (1 << 5) | 1;
        return;
    }
    if (tm.tm_year > 207) {
        zeit = (23 << 11) | (59 << 5) | 29;
        datum = (127 << 9) | (12 << 5) | 31;
        return;
    }
    datum = std::uint16_t(((tm.tm_year + 1900 - 1980) << 9) + ((tm.tm_mon + 1) << 5) + tm.tm_mday);
    zeit = std::uint16_t((tm.tm_hour << 11) + (tm.tm_min << 5) + (tm.tm_sec >> 1));
}

// The version needed to extract: 2.0 for deflate and folders, and for an
// empty file, whose version libzip settles before it knows that the file
// is stored; 4.5 with 64-bit sizes.
std::uint16_t VersionBenoetigt(const NeuerSatz& n) {
    if (n.aes)
        return 51; // AES encryption
    if (n.zip64Lokal || n.groesse >= Voll32 || n.komprimiert >= Voll32)
        return VersionZip64;
    if (n.methode == Methode::Deflate || n.name.endsWith('/') ||
        (S_ISREG(n.modus) && n.groesse == 0))
        return 20;
    return 10;
}

std::string Satz(const NeuerSatz& n, bool zentral) {
    // The zip64 field: in the local header both sizes when it has one, in
    // the directory each value that needs 64 bits.
    std::string zip64;
    if (!zentral && n.zip64Lokal) {
        Setze64(zip64, n.groesse);
        Setze64(zip64, n.komprimiert);
    } else if (zentral) {
        for (std::uint64_t wert : {n.groesse, n.komprimiert, n.kopf})
            if (wert >= Voll32)
                Setze64(zip64, wert);
    }
    const bool voll = !zentral && n.zip64Lokal;
    const std::string zeitstempel = n.ohneExtra ? std::string() : ZeitstempelDaten(n.zeit);
    const std::string ntfs = n.ohneExtra ? std::string() : NtfsDaten(n.zeit);
    std::uint16_t extraLaenge = 0;
    if (!zip64.empty())
        extraLaenge += std::uint16_t(4 + zip64.size());
    if (!zeitstempel.empty())
        extraLaenge += std::uint16_t(4 + zeitstempel.size());
    if (!ntfs.empty())
        extraLaenge += std::uint16_t(4 + ntfs.size());
    // The AES field: AE-2, vendor "AE", key strength 3 (256 bits), the
    // method of the data.
    std::string aes;
    if (n.aes) {
        Setze16(aes, 2);
        aes += "AE";
        aes += char(3);
        Setze16(aes, n.methode);
        extraLaenge += std::uint16_t(4 + aes.size());
    }

    std::string b;
    b.reserve(Satzlaenge::Zentral + std::size_t(n.name.size()) + extraLaenge);
    std::uint16_t zeit, datum;
    DosZeit(n.zeit, zeit, datum);
    Setze32(b, zentral ? Signatur::Zentral : Signatur::Lokal);
    if (zentral)
        Setze16(b, VersionErstellt);
    Setze16(b, VersionBenoetigt(n));
    Setze16(b,
            std::uint16_t((Ascii(n.name) ? 0 : Flag::Utf8) | (n.aes ? Flag::Verschluesselt : 0)));
    Setze16(b, n.aes ? std::uint16_t(99) : n.methode);
    Setze16(b, zeit);
    Setze16(b, datum);
    Setze32(b, n.aes ? 0 : n.crc);
    Setze32(b, voll ? Voll32 : Gekappt(n.komprimiert));
    Setze32(b, voll ? Voll32 : Gekappt(n.groesse));
    Setze16(b, std::uint16_t(n.name.size()));
    Setze16(b, extraLaenge);
    if (zentral) {
        Setze16(b, 0); // comment
        Setze16(b, 0); // disk
        Setze16(b, 0); // internal attributes
        Setze32(b, std::uint32_t(n.modus & 0xFFFF) << 16);
        Setze32(b, Gekappt(n.kopf));
    }
    b.append(n.name.constData(), std::size_t(n.name.size()));
    if (!zip64.empty()) {
        Setze16(b, Extra::Zip64);
        Setze16(b, std::uint16_t(zip64.size()));
        b += zip64;
    }
    if (!zeitstempel.empty()) {
        Setze16(b, Extra::Zeitstempel);
        Setze16(b, std::uint16_t(zeitstempel.size()));
        b += zeitstempel;
    }
    if (!ntfs.empty()) {
        Setze16(b, Extra::Ntfs);
        Setze16(b, std::uint16_t(ntfs.size()));
        b += ntfs;
    }
    if (!aes.empty()) {
        Setze16(b, Extra::Aes);
        Setze16(b, std::uint16_t(aes.size()));
        b += aes;
    }
    return b;
}

// The extra fields [extra, extra + n) without those whose id `weg` names.
template <typename Weg> std::string Ohne(const unsigned char* extra, std::size_t n, Weg weg) {
    std::string b;
    std::size_t i = 0;
    while (i + 4 <= n) {
        const std::size_t laenge = std::min<std::size_t>(L16(extra + i + 2), n - i - 4);
        if (!weg(L16(extra + i)))
            b.append(reinterpret_cast<const char*>(extra + i), 4 + laenge);
        i += 4 + laenge;
    }
    return b;
}

// A record (local header or directory record, `fest` bytes before its name)
// under a new name, or under its own (name and flags as they were) when
// `name` is empty.
std::string Umbenannt(const unsigned char* satz, std::size_t laenge, std::size_t fest,
                      const QByteArray& name) {
    const bool zentral = fest == Satzlaenge::Zentral;
    const std::size_t altName =
        std::min<std::size_t>(L16(satz + fest - (zentral ? 18 : 4)), laenge - fest);
    const std::size_t extraLaenge = L16(satz + fest - (zentral ? 16 : 2));
    const std::size_t extraAb = fest + altName;
    const QByteArray neuerName =
        name.isEmpty() ? QByteArray(reinterpret_cast<const char*>(satz + fest), qsizetype(altName))
                       : name;
    // A Unicode name field names the old name; padding suits only the place
    // where the local header lay.
    const std::string extra =
        Ohne(satz + extraAb, std::min(extraLaenge, laenge - extraAb), [&](std::uint16_t id) {
            return (id == Extra::UnicodePfad && !name.isEmpty()) ||
                   (id == Extra::Polster && !zentral);
        });
    std::string b(reinterpret_cast<const char*>(satz), fest);
    const std::size_t flags = zentral ? 8 : 6;
    std::uint16_t f = L16(satz + flags);
    if (!Ascii(name))
        f |= Flag::Utf8;
    b[flags] = char(f & 0xFF);
    b[flags + 1] = char(f >> 8);
    const std::size_t namensFeld = fest - (zentral ? 18 : 4);
    b[namensFeld] = char(neuerName.size() & 0xFF);
    b[namensFeld + 1] = char(neuerName.size() >> 8);
    b[namensFeld + 2] = char(extra.size() & 0xFF);
    b[namensFeld + 3] = char(extra.size() >> 8);
    b.append(neuerName.constData(), std::size_t(neuerName.size()));
    b += extra;
    // The directory record's comment follows its extra field.
    const std::size_t rest = extraAb + extraLaenge;
    if (zentral && rest < laenge)
        b.append(reinterpret_cast<const char*>(satz + rest), laenge - rest);
    return b;
}

} // namespace

bool Zip64Lokal(std::uint64_t groesse) {
    // Deflate grows data that does not compress by a few bytes per block;
    // an eighth and a MiB leave room to spare.
    return groesse + groesse / 8 + (std::uint64_t(1) << 20) >= Voll32;
}

std::string LokalerKopf(const NeuerSatz& n) {
    return Satz(n, false);
}

std::string ZentralSatz(const NeuerSatz& n) {
    return Satz(n, true);
}

std::string Schluss(std::uint64_t anzahl, std::uint64_t anfang, std::uint64_t groesse,
                    const QByteArray& kommentar) {
    std::string b;
    if (anzahl >= Voll16 || anfang >= Voll32 || groesse >= Voll32) {
        const std::uint64_t ort = anfang + groesse;
        Setze32(b, Signatur::Zip64Ende);
        Setze64(b, Satzlaenge::Zip64Ende - 12); // the record's length after this field
        Setze16(b, VersionZip64);
        Setze16(b, VersionZip64);
        Setze32(b, 0); // this disk
        Setze32(b, 0); // the directory's disk
        Setze64(b, anzahl);
        Setze64(b, anzahl);
        Setze64(b, groesse);
        Setze64(b, anfang);
        Setze32(b, Signatur::Zip64Zeiger);
        Setze32(b, 0); // the disk of the zip64 end record
        Setze64(b, ort);
        Setze32(b, 1); // disks in all
    }
    const std::uint16_t zahl = anzahl >= Voll16 ? Voll16 : std::uint16_t(anzahl);
    Setze32(b, Signatur::Ende);
    Setze16(b, 0);
    Setze16(b, 0);
    Setze16(b, zahl);
    Setze16(b, zahl);
    Setze32(b, Gekappt(groesse));
    Setze32(b, Gekappt(anfang));
    Setze16(b, std::uint16_t(kommentar.size()));
    b.append(kommentar.constData(), std::size_t(kommentar.size()));
    return b;
}

bool SatzVerlegen(unsigned char* satz, std::size_t laenge, std::uint64_t kopf) {
    auto schreiben = [](unsigned char* p, std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            p[i] = static_cast<unsigned char>(v >> (8 * i));
    };
    if (L32(satz + 42) != Voll32) {
        if (kopf >= Voll32)
            return false;
        schreiben(satz + 42, kopf, 4);
        return true;
    }
    const std::size_t ab = Satzlaenge::Zentral + L16(satz + 28);
    const std::size_t bis = std::min(laenge, ab + L16(satz + 30));
    for (std::size_t i = ab; i + 4 <= bis;) {
        const std::size_t feld = L16(satz + i + 2);
        if (L16(satz + i) == Extra::Zip64) {
            std::size_t stelle = 0;
            if (L32(satz + 24) == Voll32)
                stelle += 8;
            if (L32(satz + 20) == Voll32)
                stelle += 8;
            if (stelle + 8 > feld || i + 4 + stelle + 8 > bis)
                return false;
            schreiben(satz + i + 4 + stelle, kopf, 8);
            return true;
        }
        i += 4 + feld;
    }
    return false;
}

std::string SatzUmbenannt(const unsigned char* satz, std::size_t laenge, const QByteArray& name) {
    return Umbenannt(satz, laenge, Satzlaenge::Zentral, name);
}

std::string KopfUmbenannt(const unsigned char* kopf, std::size_t laenge, const QByteArray& name) {
    return Umbenannt(kopf, laenge, Satzlaenge::Lokal, name);
}

bool KopfPolstern(std::string& kopf, std::size_t n) {
    const std::size_t extra = L16(reinterpret_cast<const unsigned char*>(kopf.data()) + 28);
    if (n < 4 || extra + n > Voll16)
        return false;
    const std::size_t neu = extra + n;
    kopf[28] = char(neu & 0xFF);
    kopf[29] = char(neu >> 8);
    Setze16(kopf, Extra::Polster);
    Setze16(kopf, std::uint16_t(n - 4));
    kopf.append(n - 4, '\0');
    return true;
}
