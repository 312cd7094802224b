#include "verzeichnislesen.h"

#include "kleinendian.h"

#include "codeseitenwahl.h"
#include "namenskodierung.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t SigZentral = 0x02014b50;
constexpr std::uint32_t SigEnde = 0x06054b50;
constexpr std::uint32_t SigZip64Ende = 0x06064b50;
constexpr std::uint32_t SigZip64Zeiger = 0x07064b50;
constexpr std::size_t EndeLaenge = 22;
constexpr std::size_t ZeigerLaenge = 20;
constexpr std::size_t Zip64EndeLaenge = 56;
constexpr std::size_t ZentralLaenge = 46;
constexpr std::uint16_t ExtraZip64 = 0x0001;
constexpr std::uint16_t ExtraUnicodePfad = 0x7075;
constexpr std::uint16_t ExtraAes = 0x9901;
constexpr std::uint16_t ExtraZeitstempel = 0x5455;
constexpr std::uint16_t ExtraNtfs = 0x000a;
// Names that need a code page are gathered up to this many bytes to choose
// it: far more than the detector needs to decide, and a bound on what a
// huge directory of such names holds in memory.
constexpr std::size_t CodeseitenProbeHoechstens = std::size_t(1) << 20;

struct Ende {
    std::uint64_t anzahl = 0;
    std::uint64_t groesse = 0;
    std::uint64_t offset = 0;
    std::uint64_t position = 0; // where the directory must end: the (zip64) end record
    bool zip64 = false;
};

// Decodes the end record at `puffer[i]` (and the zip64 records it points
// to); `basis` is the file position of `puffer[0]`.
VerzeichnisStatus EndeDeuten(const ArchivQuelle& q, const std::vector<unsigned char>& puffer,
                             std::uint64_t basis, std::size_t i, Ende& ende) {
    const unsigned char* e = puffer.data() + i;
    const std::uint64_t endePosition = basis + std::uint64_t(i);
    const std::uint16_t disk = L16(e + 4), cdDisk = L16(e + 6);
    const std::uint16_t anzahlHier = L16(e + 8), anzahl = L16(e + 10);
    ende.anzahl = anzahl;
    ende.groesse = L32(e + 12);
    ende.offset = L32(e + 16);
    ende.position = endePosition;
    ende.zip64 = false;

    bool zip64Zeiger = false;
    if (i >= ZeigerLaenge && L32(puffer.data() + i - ZeigerLaenge) == SigZip64Zeiger) {
        zip64Zeiger = true;
    } else if (i < ZeigerLaenge && endePosition >= ZeigerLaenge) {
        unsigned char z[4];
        if (q.lesen(endePosition - ZeigerLaenge, 4, z) && L32(z) == SigZip64Zeiger)
            zip64Zeiger = true;
    }
    const bool gesaettigt = anzahl == 0xFFFF || anzahlHier == 0xFFFF ||
                            ende.groesse == 0xFFFFFFFF || ende.offset == 0xFFFFFFFF;
    if (zip64Zeiger) {
        unsigned char z[ZeigerLaenge];
        if (!q.lesen(endePosition - ZeigerLaenge, ZeigerLaenge, z))
            return VerzeichnisStatus::Unlesbar;
        const std::uint64_t z64 = L64(z + 8);
        unsigned char r[Zip64EndeLaenge];
        if (z64 > endePosition - ZeigerLaenge ||
            endePosition - ZeigerLaenge - z64 < Zip64EndeLaenge ||
            !q.lesen(z64, Zip64EndeLaenge, r) || L32(r) != SigZip64Ende) {
            if (gesaettigt)
                return VerzeichnisStatus::Beschaedigt;
        } else {
            if (L32(r + 16) != 0 || L32(r + 20) != 0)
                return VerzeichnisStatus::Mehrteilig;
            if (L64(r + 24) != L64(r + 32))
                return VerzeichnisStatus::Beschaedigt;
            ende.anzahl = L64(r + 32);
            ende.groesse = L64(r + 40);
            ende.offset = L64(r + 48);
            ende.position = z64;
            ende.zip64 = true;
            return VerzeichnisStatus::Gelesen;
        }
    } else if (disk != 0 || cdDisk != 0) {
        return VerzeichnisStatus::Mehrteilig;
    } else if (anzahlHier != anzahl) {
        return VerzeichnisStatus::Beschaedigt;
    }
    return VerzeichnisStatus::Gelesen;
}

// Whether another end record in the searched tail, not the one taken,
// describes a complete directory of its own elsewhere: that directory lies
// exactly where its record says, right in front of it, and starts with a
// directory record. Such an archive shows one set of entries to readers
// that take the last end record (as this one does, and unzip) and another
// to readers that take the first. An archive stored as the last entry of
// another has its end record in the tail too, but its directory lies at
// offsets relative to its own start, not where its record says.
bool AndereVollstaendigeEnden(const ArchivQuelle& q, const std::vector<unsigned char>& puffer,
                              std::uint64_t basis, std::size_t genommen,
                              std::uint64_t verzeichnisAnfang, std::uint64_t verzeichnisGroesse) {
    const std::size_t hinten = puffer.size();
    for (std::size_t i = 0; i + EndeLaenge <= hinten; ++i) {
        const unsigned char* p = puffer.data() + i;
        if (i == genommen || p[0] != 'P' || p[1] != 'K' || L32(p) != SigEnde)
            continue;
        if (i + EndeLaenge + L16(p + 20) > hinten)
            continue; // its comment would reach past the end of the file
        Ende anderes;
        if (EndeDeuten(q, puffer, basis, i, anderes) != VerzeichnisStatus::Gelesen)
            continue;
        if (anderes.offset > anderes.position ||
            anderes.position - anderes.offset != anderes.groesse)
            continue;
        if (anderes.offset == verzeichnisAnfang && anderes.groesse == verzeichnisGroesse)
            continue; // the same directory, named twice
        if (anderes.anzahl == 0 && anderes.groesse == 0)
            return true;
        unsigned char s[4];
        if (anderes.anzahl > 0 && anderes.groesse >= ZentralLaenge &&
            q.lesen(anderes.offset, 4, s) && L32(s) == SigZentral)
            return true;
    }
    return false;
}

// Finds and decodes the end record (and the zip64 records it points to).
// `puffer` and `basis` keep the file's tail and its position for a look at
// the other end records in it.
VerzeichnisStatus EndeFinden(const ArchivQuelle& q, Ende& ende, std::vector<unsigned char>& puffer,
                             std::uint64_t& basis, std::size_t& index) {
    if (q.groesse < EndeLaenge)
        return VerzeichnisStatus::KeinZip;
    const std::size_t hinten =
        std::size_t(std::min<std::uint64_t>(q.groesse, EndeLaenge + 0xFFFF + ZeigerLaenge));
    puffer.resize(hinten);
    basis = q.groesse - hinten;
    if (!q.lesen(basis, hinten, puffer.data()))
        return VerzeichnisStatus::Unlesbar;

    // The last end record whose comment reaches exactly to the end of the
    // file; failing that, the last one whose comment fits (trailing bytes
    // after an archive are tolerated, as Info-ZIP does).
    std::int64_t gefunden = -1;
    for (int durchgang = 0; durchgang < 2 && gefunden < 0; ++durchgang) {
        for (std::int64_t i = std::int64_t(hinten - EndeLaenge); i >= 0; --i) {
            const unsigned char* p = puffer.data() + i;
            if (p[0] != 'P' || p[1] != 'K' || L32(p) != SigEnde)
                continue;
            const std::uint64_t kommentarEnde = std::uint64_t(i) + EndeLaenge + L16(p + 20);
            if (durchgang == 0 ? kommentarEnde == hinten : kommentarEnde <= hinten) {
                gefunden = i;
                break;
            }
        }
    }
    if (gefunden < 0)
        return VerzeichnisStatus::KeinZip;
    index = std::size_t(gefunden);
    return EndeDeuten(q, puffer, basis, index, ende);
}

// Parses one zip64 extra field into the saturated fields of `e`.
bool Zip64Lesen(const unsigned char* p, std::size_t n, ZentralEintrag& e, bool unkGesaettigt,
                bool kompGesaettigt, bool offsetGesaettigt) {
    std::size_t pos = 0;
    auto nimm = [&](std::uint64_t& feld) {
        if (n - pos < 8)
            return false;
        feld = L64(p + pos);
        pos += 8;
        return true;
    };
    if (unkGesaettigt && !nimm(e.unkomprimiert))
        return false;
    if (kompGesaettigt && !nimm(e.komprimiert))
        return false;
    if (offsetGesaettigt && !nimm(e.lokalerKopf))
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
// bit 0 says that the time of change follows as signed 32-bit seconds since
// 1970 UTC (in the directory it is the only time that follows).
bool ZeitstempelLesen(const unsigned char* p, std::size_t n, std::int64_t& sekunden) {
    if (n < 5 || !(p[0] & 1))
        return false;
    sekunden = std::int32_t(L32(p + 1));
    return true;
}

// A window of about a megabyte over the directory, so that listing a huge
// archive does not hold a copy of its whole directory.
class Fenster {
public:
    Fenster(const ArchivQuelle& q, std::uint64_t anfang, std::size_t n)
        : q_(q), anfang_(anfang), n_(n) {}

    // The record at `pos` (all of it in memory) and its length; nullptr
    // with `fehler` when it is damaged or cannot be read.
    const unsigned char* Satz(std::size_t pos, std::size_t& satz, VerzeichnisStatus& fehler) {
        if (n_ - pos < ZentralLaenge) {
            fehler = VerzeichnisStatus::Beschaedigt;
            return nullptr;
        }
        if (!Sichern(pos, ZentralLaenge)) {
            fehler = VerzeichnisStatus::Unlesbar;
            return nullptr;
        }
        const unsigned char* kopf = puffer_.data() + (pos - von_);
        if (L32(kopf) != SigZentral) {
            fehler = VerzeichnisStatus::Beschaedigt;
            return nullptr;
        }
        satz = ZentralLaenge + std::size_t(L16(kopf + 28)) + L16(kopf + 30) + L16(kopf + 32);
        if (n_ - pos < satz) {
            fehler = VerzeichnisStatus::Beschaedigt;
            return nullptr;
        }
        if (!Sichern(pos, satz)) {
            fehler = VerzeichnisStatus::Unlesbar;
            return nullptr;
        }
        return puffer_.data() + (pos - von_);
    }

private:
    // Makes [von, von + laenge) of the directory available; false when the
    // file cannot give it.
    bool Sichern(std::size_t von, std::size_t laenge) {
        if (von >= von_ && von + laenge <= von_ + puffer_.size())
            return true;
        constexpr std::size_t Groesse = std::size_t(1) << 20;
        const std::size_t menge = std::min(n_ - von, std::max(laenge, Groesse));
        try {
            puffer_.resize(menge);
        } catch (const std::bad_alloc&) {
            return false;
        }
        von_ = von;
        return q_.lesen(anfang_ + von, menge, puffer_.data());
    }

    const ArchivQuelle& q_;
    std::uint64_t anfang_;
    std::size_t n_;
    std::vector<unsigned char> puffer_;
    std::size_t von_ = 0; // position of puffer_[0] in the directory
};

// The names from record `ab` on that need the archive's code page, as
// stored; a damaged record ends the gathering (the reading proper reports
// it).
QList<QByteArray> NamenOhneKodierung(const ArchivQuelle& q, std::uint64_t anfang, std::size_t n,
                                     std::size_t ab) {
    QList<QByteArray> namen;
    Fenster fenster(q, anfang, n);
    std::size_t menge = 0;
    for (std::size_t pos = ab; pos < n && menge < CodeseitenProbeHoechstens;) {
        std::size_t satz = 0;
        VerzeichnisStatus fehler = VerzeichnisStatus::Beschaedigt;
        const unsigned char* r = fenster.Satz(pos, satz, fehler);
        if (!r)
            break;
        const std::size_t nameLaenge = L16(r + 28);
        const unsigned char* name = r + ZentralLaenge;
        // As the reading proper: the last Unicode path field that belongs
        // to the name decides.
        const unsigned char* unicode = nullptr;
        std::size_t unicodeLaenge = 0;
        ExtraFelder(name + nameLaenge, L16(r + 30),
                    [&](std::uint16_t id, const unsigned char* daten, std::size_t laenge) {
                        if (id == ExtraUnicodePfad &&
                            UnicodePfadGilt(daten, laenge, name, nameLaenge)) {
                            unicode = daten + 5;
                            unicodeLaenge = laenge - 5;
                        }
                        return true;
                    });
        if (!(unicode && IstUtf8Struktur(unicode, unicodeLaenge)) &&
            BrauchtCodeseite(name, nameLaenge, L16(r + 8) & (1u << 11))) {
            namen.append(QByteArray(reinterpret_cast<const char*>(name), qsizetype(nameLaenge)));
            menge += nameLaenge;
        }
        pos += satz;
    }
    return namen;
}

} // namespace

VerzeichnisErgebnis
ZentralverzeichnisLesen(const ArchivQuelle& q,
                        const std::function<void(const ZentralEintrag&)>& proEintrag,
                        const VerzeichnisVorab& vorab) {
    VerzeichnisErgebnis ergebnis;
    Ende ende;
    std::vector<unsigned char> schluss;
    std::uint64_t schlussBasis = 0;
    std::size_t endeIndex = 0;
    ergebnis.status = EndeFinden(q, ende, schluss, schlussBasis, endeIndex);
    if (!ergebnis.ok())
        return ergebnis;

    // The directory must lie before the end record. Archives with bytes put
    // in front (self-extracting ones) keep offsets relative to the original
    // start: shift everything by the difference, as unzip does.
    std::uint64_t verschiebung = 0;
    if (ende.groesse > ende.position)
        return {VerzeichnisStatus::Beschaedigt, 0};
    if (ende.offset > ende.position - ende.groesse) {
        return {VerzeichnisStatus::Beschaedigt, 0};
    } else if (ende.offset + ende.groesse < ende.position && !ende.zip64) {
        verschiebung = ende.position - ende.groesse - ende.offset;
        // Only when the directory does not start where declared.
        unsigned char s[4];
        if (ende.groesse >= 4 && q.lesen(ende.offset, 4, s) && L32(s) == SigZentral)
            verschiebung = 0;
    }
    if (ende.anzahl > ende.groesse / ZentralLaenge)
        return {VerzeichnisStatus::Beschaedigt, 0};
    if (ende.groesse > std::uint64_t(SIZE_MAX / 2))
        return {VerzeichnisStatus::Beschaedigt, 0};
    if (vorab)
        vorab(ende.anzahl, ende.groesse);

    const std::size_t n = std::size_t(ende.groesse);
    const std::uint64_t cdAnfang = ende.offset + verschiebung;
    Fenster fenster(q, cdAnfang, n);
    // The code page of names without a mark of their encoding is chosen
    // from all of them when the first one is met, from there to the end.
    std::size_t pos = 0;
    NamensDekodierer dekodierer(
        [&] { return CodeseiteWaehlen(NamenOhneKodierung(q, cdAnfang, n, pos)); });

    ZentralEintrag e;
    std::uint64_t anzahl = 0;
    while (pos < n) {
        std::size_t satz = 0;
        VerzeichnisStatus fehler = VerzeichnisStatus::Beschaedigt;
        const unsigned char* r = fenster.Satz(pos, satz, fehler);
        if (!r)
            return {fehler, anzahl};
        const std::size_t nameLaenge = L16(r + 28), extraLaenge = L16(r + 30);
        e.versionErstellt = L16(r + 4);
        e.versionBenoetigt = L16(r + 6);
        e.flags = L16(r + 8);
        e.methode = L16(r + 10);
        e.dosZeit = L16(r + 12);
        e.dosDatum = L16(r + 14);
        e.crc = L32(r + 16);
        const std::uint32_t komp = L32(r + 20), unkomp = L32(r + 24);
        const std::uint32_t offset = L32(r + 42);
        e.komprimiert = komp;
        e.unkomprimiert = unkomp;
        e.lokalerKopf = offset;
        e.externeAttribute = L32(r + 38);
        e.lokalerNamensLaenge = std::uint16_t(nameLaenge);
        const unsigned char* name = r + ZentralLaenge;
        const unsigned char* extra = name + nameLaenge;

        const bool unkG = unkomp == 0xFFFFFFFF, kompG = komp == 0xFFFFFFFF,
                   offG = offset == 0xFFFFFFFF;
        bool zip64Gesehen = false;
        e.aesVersion = 0;
        e.aesStaerke = 0;
        e.aesMethode = 0;
        const unsigned char* unicodeName = nullptr;
        std::size_t unicodeLaenge = 0;
        bool ntfs = false, zeitstempel = false;
        std::int64_t ntfsSekunden = 0, zeitstempelSekunden = 0;
        std::uint32_t ntfsNanosekunden = 0;
        const bool zip64Gut = ExtraFelder(
            extra, extraLaenge,
            [&](std::uint16_t id, const unsigned char* daten, std::size_t laenge) {
                if (id == ExtraZip64 && !zip64Gesehen) {
                    zip64Gesehen = true;
                    return Zip64Lesen(daten, laenge, e, unkG, kompG, offG);
                }
                if (id == ExtraUnicodePfad && UnicodePfadGilt(daten, laenge, name, nameLaenge)) {
                    unicodeName = daten + 5;
                    unicodeLaenge = laenge - 5;
                } else if (id == ExtraNtfs && !ntfs) {
                    ntfs = NtfsZeitLesen(daten, laenge, ntfsSekunden, ntfsNanosekunden);
                } else if (id == ExtraZeitstempel && !zeitstempel) {
                    zeitstempel = ZeitstempelLesen(daten, laenge, zeitstempelSekunden);
                } else if (id == ExtraAes && laenge >= 7 && daten[2] == 'A' && daten[3] == 'E') {
                    // WinZip AES: vendor version (AE-1, AE-2), key strength,
                    // the compression method the data really has.
                    e.aesVersion = L16(daten);
                    e.aesStaerke = daten[4];
                    e.aesMethode = L16(daten + 5);
                }
                return true;
            });
        if (!zip64Gut || ((unkG || kompG || offG) && !zip64Gesehen))
            return {VerzeichnisStatus::Beschaedigt, anzahl};
        e.lokalerKopf += verschiebung;
        // The NTFS field is the finer of the two; writers that store both
        // give the same second in each.
        e.zeitUtc = ntfs || zeitstempel;
        e.utc = ntfs ? Zeitpunkt(ntfsSekunden, ntfsNanosekunden) : Zeitpunkt(zeitstempelSekunden);

        if (unicodeName && IstUtf8Struktur(unicodeName, unicodeLaenge)) {
            e.name = QString::fromUtf8(reinterpret_cast<const char*>(unicodeName),
                                       qsizetype(unicodeLaenge));
        } else {
            e.name = dekodierer.Dekodieren(name, nameLaenge, e.flags & (1u << 11));
        }
        proEintrag(e);
        ++anzahl;
        pos += satz;
    }
    // Some writers store the count modulo 65536 without zip64 records.
    if (anzahl != ende.anzahl && (ende.zip64 || (anzahl & 0xFFFF) != ende.anzahl))
        return {VerzeichnisStatus::Beschaedigt, anzahl};
    VerzeichnisErgebnis gelesen{VerzeichnisStatus::Gelesen, anzahl};
    gelesen.verzeichnisAnfang = cdAnfang;
    gelesen.verzeichnisGroesse = ende.groesse;
    gelesen.endePosition = ende.position;
    gelesen.verschiebung = verschiebung;
    gelesen.zip64 = ende.zip64;
    gelesen.zweiVerzeichnisse =
        AndereVollstaendigeEnden(q, schluss, schlussBasis, endeIndex, cdAnfang, ende.groesse);
    return gelesen;
}

VerzeichnisErgebnis
ZentralverzeichnisLesen(const QString& pfad,
                        const std::function<void(const ZentralEintrag&)>& proEintrag,
                        const VerzeichnisVorab& vorab) {
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        return {VerzeichnisStatus::Unlesbar, 0};
    ArchivQuelle q;
    q.groesse = std::uint64_t(datei.size());
    q.lesen = [&datei](std::uint64_t position, std::size_t n, unsigned char* ziel) {
        if (!datei.seek(qint64(position)))
            return false;
        std::size_t gelesen = 0;
        while (gelesen < n) {
            const qint64 k =
                datei.read(reinterpret_cast<char*>(ziel) + gelesen, qint64(n - gelesen));
            if (k <= 0)
                return false;
            gelesen += std::size_t(k);
        }
        return true;
    };
    return ZentralverzeichnisLesen(q, proEintrag, vorab);
}
