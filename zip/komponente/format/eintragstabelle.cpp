/*
 * Packs archive entries into fixed 48-byte records whose names sit as UTF-8 in one shared byte
 * block. Hinzu appends an entry; any size, offset, name length, time or AES field that the record
 * cannot hold goes into a side list of Sonder values, and the record is marked so readers know to
 * look there. The readers (NameUtf8, Komprimiert and the like, Eintrag) take the record first and
 * go to the side list through SonderVon only when the mark or a saturated field says so. Calling
 * Vormerken before the adding lets most names be encoded straight into room already reserved.
 */
#include "zip/komponente/format/eintragstabelle.h"

#include "zip/komponente/format/zipformat.h"

#include <QStringEncoder>

#include <algorithm>
#include <new>

namespace {

// The most records and name bytes made room for in advance: the end record
// is checked against the file, but a file can be large.
constexpr std::uint64_t VormerkenHoechstens = std::uint64_t(1) << 24;
// 2^24 is 16,777,216 records and 2^30 is one GiB of names; an end record that claims more reserves
// no more than that, and the vectors grow as entries actually arrive.
constexpr std::uint64_t NamenVormerkenHoechstens = std::uint64_t(1) << 30;

constexpr std::int64_t Schritte = 10000000; // 100 ns steps per second

} // namespace

void EintragsTabelle::Vormerken(std::uint64_t anzahl, std::uint64_t verzeichnisGroesse) {
    anzahl = std::min(anzahl, VormerkenHoechstens);
    saetze_.reserve(saetze_.size() + std::size_t(anzahl));
    // Each record holds its name and at least the fixed part; names in a
    // code page may take more bytes as UTF-8, then the block grows.
    const std::uint64_t fest = anzahl * Satzlaenge::Zentral;
    // All the directory holds beyond the fixed parts is taken as name bytes; a directory smaller
    // than those reserves nothing for names instead of underflowing.
    const std::uint64_t namen = verzeichnisGroesse > fest
                                    ? std::min(verzeichnisGroesse - fest, NamenVormerkenHoechstens)
                                    : 0;
    namen_.reserve(namen_.size() + std::size_t(namen));
}

void EintragsTabelle::Hinzu(const ZentralEintrag& e) {
    // The name goes into the block as UTF-8 directly while the room made
    // in advance holds its longest form; past that, the block grows by
    // what the name takes, not by its longest form.
    const std::size_t anfang = namen_.size();
    // A UTF-16 unit takes at most three UTF-8 bytes (a surrogate pair, two units, takes four), so
    // a 10-unit name needs 30 free bytes to be encoded in place; the resize after encoding drops
    // what it did not use.
    const std::size_t hoechstens = std::size_t(e.name.size()) * 3;
    if (namen_.capacity() - anfang >= hoechstens) {
        namen_.resize(anfang + hoechstens);
        QStringEncoder utf8(QStringEncoder::Utf8);
        char* ende = utf8.appendToBuffer(namen_.data() + anfang, e.name);
        namen_.resize(std::size_t(ende - namen_.data()));
    } else {
        const QByteArray utf8 = e.name.toUtf8();
        namen_.insert(namen_.end(), utf8.cbegin(), utf8.cend());
    }
    const std::size_t laenge = namen_.size() - anfang;
    // The start must fit the 46 bits above the length field.
    if (anfang > (std::uint64_t(1) << (64 - LaengenBits)) - 1)
        throw std::bad_alloc();

    Satz s{};
    const std::size_t laengenGrenze = (std::size_t(1) << LaengenBits) - 1;
    // E.g. start 1,000 and length 12 pack as 1,000 << 18 | 12; a length of 262,143 or more is cut
    // to that here and marks the entry Sonder, so NameUtf8 reads the true length from the side
    // list.
    s.name = (std::uint64_t(anfang) << LaengenBits) | std::min(laenge, laengenGrenze);
    s.crc = e.crc;
    s.externeAttribute = e.externeAttribute;
    s.satzLaenge = e.satzLaenge;
    s.versionErstellt = e.versionErstellt;
    s.versionBenoetigt = e.versionBenoetigt;
    s.flags = e.flags;
    s.methode = e.methode;
    s.dosZeit = e.dosZeit;
    s.dosDatum = e.dosDatum;
    s.lokalerNamensLaenge = e.lokalerNamensLaenge;
    s.merkmale = e.beschaedigt ? Merkmal::Beschaedigt : 0;
    // A value of 0xFFFFFFFF or more becomes Voll, so a real 0xFFFFFFFF also goes to the side list
    // and Voll always means the value is there.
    const auto knapp = [](std::uint64_t wert) { return wert < Voll ? std::uint32_t(wert) : Voll; };
    s.komprimiert = knapp(e.komprimiert);
    s.unkomprimiert = knapp(e.unkomprimiert);
    s.lokalerKopf = knapp(e.lokalerKopf);

    // The UTC time as 100 ns steps when it is a whole number of them and
    // the steps fit; otherwise as it is, beside the record.
    std::int64_t zeit = KeineZeit;
    if (e.zeitUtc) {
        // These bounds keep sekunden × 10^7 plus the steps within int64_t; a time with, say, 150
        // ns is not a whole step and is kept as it is, as SonderZeit.
        constexpr std::int64_t grenze = INT64_MAX / Schritte - 1;
        const bool passt = e.utc.nanosekunden % 100 == 0 && e.utc.nanosekunden < 1000000000 &&
                           e.utc.sekunden > -grenze && e.utc.sekunden < grenze;
        zeit = passt ? e.utc.sekunden * Schritte + e.utc.nanosekunden / 100 : SonderZeit;
        // On the first timed entry the column is made and every earlier entry filled with
        // KeineZeit; from then on each Hinzu adds one value, so utc_ is either empty or as long as
        // saetze_, which Eintrag relies on.
        if (utc_.empty())
            utc_.reserve(saetze_.capacity());
        utc_.resize(saetze_.size(), KeineZeit);
        utc_.push_back(zeit);
    } else if (!utc_.empty()) {
        utc_.push_back(KeineZeit);
    }

    const bool sonder = s.komprimiert == Voll || s.unkomprimiert == Voll || s.lokalerKopf == Voll ||
                        laenge >= laengenGrenze || zeit == SonderZeit || e.aesVersion != 0 ||
                        e.aesStaerke != 0 || e.aesMethode != 0;
    if (sonder) {
        s.merkmale |= Merkmal::Sonder;
        // saetze_.size() before the push is this entry's number, so sonder_ stays sorted by index
        // for the binary search in SonderVon.
        sonder_.push_back({saetze_.size(), e.komprimiert, e.unkomprimiert, e.lokalerKopf, laenge,
                           zeit == SonderZeit ? e.utc : Zeitpunkt(), e.aesVersion, e.aesStaerke,
                           e.aesMethode});
    }
    saetze_.push_back(s);
}

const EintragsTabelle::Sonder* EintragsTabelle::SonderVon(std::size_t i) const {
    if (!(saetze_[i].merkmale & Merkmal::Sonder))
        return nullptr;
    const auto it = std::lower_bound(sonder_.begin(), sonder_.end(), i,
                                     [](const Sonder& s, std::size_t k) { return s.index < k; });
    return &*it;
}

QByteArrayView EintragsTabelle::NameUtf8(std::size_t i) const {
    const std::uint64_t name = saetze_[i].name;
    const std::size_t anfang = std::size_t(name >> LaengenBits);
    const Sonder* s = SonderVon(i);
    const std::size_t laenge =
        s ? s->nameLaenge : std::size_t(name & ((std::uint64_t(1) << LaengenBits) - 1));
    return QByteArrayView(namen_.data() + anfang, qsizetype(laenge));
}

std::uint64_t EintragsTabelle::Komprimiert(std::size_t i) const {
    const std::uint32_t wert = saetze_[i].komprimiert;
    return wert == Voll ? SonderVon(i)->komprimiert : wert;
}

std::uint64_t EintragsTabelle::Unkomprimiert(std::size_t i) const {
    const std::uint32_t wert = saetze_[i].unkomprimiert;
    return wert == Voll ? SonderVon(i)->unkomprimiert : wert;
}

std::uint64_t EintragsTabelle::LokalerKopf(std::size_t i) const {
    const std::uint32_t wert = saetze_[i].lokalerKopf;
    return wert == Voll ? SonderVon(i)->lokalerKopf : wert;
}

std::uint32_t EintragsTabelle::UnixModus(std::size_t i) const {
    const Satz& s = saetze_[i];
    // The high byte of the version made by is the host system, 3 being Unix, whose file mode sits
    // in the upper 16 bits of the external attributes; other hosts give 0.
    return (s.versionErstellt >> 8) == 3 ? (s.externeAttribute >> 16) : 0;
}

ZentralEintrag EintragsTabelle::Eintrag(std::size_t i) const {
    const Satz& s = saetze_[i];
    ZentralEintrag e;
    e.name = Name(i);
    e.versionErstellt = s.versionErstellt;
    e.versionBenoetigt = s.versionBenoetigt;
    e.flags = s.flags;
    e.methode = s.methode;
    e.dosZeit = s.dosZeit;
    e.dosDatum = s.dosDatum;
    e.crc = s.crc;
    e.externeAttribute = s.externeAttribute;
    e.satzLaenge = s.satzLaenge;
    e.komprimiert = s.komprimiert;
    e.unkomprimiert = s.unkomprimiert;
    e.lokalerKopf = s.lokalerKopf;
    e.lokalerNamensLaenge = s.lokalerNamensLaenge;
    e.beschaedigt = s.merkmale & Merkmal::Beschaedigt;
    const std::int64_t zeit = utc_.empty() ? KeineZeit : utc_[i];
    if (zeit != KeineZeit && zeit != SonderZeit) {
        // Floor division: the steps before 1970 are negative.
        std::int64_t sekunden = zeit / Schritte, rest = zeit % Schritte;
        if (rest < 0) {
            rest += Schritte;
            --sekunden;
        }
        e.zeitUtc = true;
        e.utc = Zeitpunkt(sekunden, std::uint32_t(rest) * 100);
    }
    if (const Sonder* sonder = SonderVon(i)) {
        e.komprimiert = sonder->komprimiert;
        e.unkomprimiert = sonder->unkomprimiert;
        e.lokalerKopf = sonder->lokalerKopf;
        e.aesVersion = sonder->aesVersion;
        e.aesStaerke = sonder->aesStaerke;
        e.aesMethode = sonder->aesMethode;
        if (zeit == SonderZeit) {
            e.zeitUtc = true;
            e.utc = sonder->utc;
        }
    }
    return e;
}

std::size_t EintragsTabelle::Belegt() const {
    // Capacities rather than sizes, so room reserved but not yet used counts as taken.
    return saetze_.capacity() * sizeof(Satz) + namen_.capacity() +
           sonder_.capacity() * sizeof(Sonder) + utc_.capacity() * sizeof(std::int64_t);
}
