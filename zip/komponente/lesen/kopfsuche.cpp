#include "zip/komponente/lesen/kopfsuche.h"

#include "zip/komponente/format/codeseitenwahl.h"
#include "zip/komponente/format/extrafelder.h"
#include "zip/komponente/format/kleinendian.h"
#include "zip/komponente/format/namenskodierung.h"
#include "zip/komponente/format/zipformat.h"
#include "zip/komponente/komponentenrahmen.h"
#include "zip/komponente/lesen/lokalerkopf.h"
#include "zip/komponente/methoden/fabrik.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace {

// Pieces in which the file is searched and entries are decoded.
constexpr std::size_t Stueck = std::size_t(64) << 10;
// The bound on the work: bytes searched or decoded, at most this many
// times the file's size plus this many bytes.
constexpr std::uint64_t ArbeitJeByte = 4;
constexpr std::uint64_t ArbeitSockel = std::uint64_t(64) << 20;
// Decoded bytes count as work at what they cost, in 64ths of a unit per
// byte: the LZ methods write a byte for a fraction of the cost of reading
// one (1/16); BZip2 and PPMd work hard for each (PPMd runs its model per
// byte, BZip2 sorts back blocks of 900 kB that a few bytes can fill): half
// a unit. Real text (1:5 at most for them) stays within the bound on the
// work; a small file that unpacks without end stops after about 128 MiB of
// their output, or 1 GiB of the others', where it used to decode tens of GiB.
constexpr std::uint64_t AusgabeTeile = 64;
std::uint64_t AusgabeKosten(std::uint16_t methode) {
    return methode == Methode::Bzip2 || methode == Methode::Ppmd ? 32 : 4;
}
// Names that need a code page are gathered up to this many bytes to choose
// it, as the directory reader does.
constexpr std::size_t CodeseitenProbeHoechstens = std::size_t(1) << 20;

// The compression methods of the format's registry: a header found by
// searching with another method is taken for bytes that only look like one.
bool BekannteMethode(std::uint16_t m) {
    return m <= 20 || (m >= 93 && m <= 99);
}

// An entry found, its name still as stored (decoded at the end, when the
// code page of all names can be chosen).
struct Fund {
    ZentralEintrag e;
    qsizetype name = 0;
    qsizetype unicode = -1; // the Unicode path field's text in the block, -1 without
    std::uint16_t unicodeLaenge = 0;
};

// A found entry as the scan keeps it until the end: only the fields a
// local header and its extra fields can set, about 90 bytes, kept in a
// deque that grows without copying, so a file of millions of tiny headers
// costs little more than the headers themselves.
struct Knapp {
    explicit Knapp(const Fund& f)
        : lokalerKopf(f.e.lokalerKopf), komprimiert(f.e.komprimiert),
          unkomprimiert(f.e.unkomprimiert), name(f.name), unicode(f.unicode), utc(f.e.utc),
          crc(f.e.crc), versionBenoetigt(f.e.versionBenoetigt), flags(f.e.flags),
          methode(f.e.methode), dosZeit(f.e.dosZeit), dosDatum(f.e.dosDatum),
          namensLaenge(f.e.lokalerNamensLaenge), unicodeLaenge(f.unicodeLaenge),
          aesVersion(f.e.aesVersion), aesMethode(f.e.aesMethode), aesStaerke(f.e.aesStaerke),
          zeitUtc(f.e.zeitUtc), beschaedigt(f.e.beschaedigt) {}

    // The record as the directory reader delivers it, still without its name.
    ZentralEintrag Eintrag() const {
        ZentralEintrag e;
        e.lokalerKopf = lokalerKopf;
        e.komprimiert = komprimiert;
        e.unkomprimiert = unkomprimiert;
        e.utc = utc;
        e.crc = crc;
        e.versionBenoetigt = versionBenoetigt;
        e.flags = flags;
        e.methode = methode;
        e.dosZeit = dosZeit;
        e.dosDatum = dosDatum;
        e.lokalerNamensLaenge = namensLaenge;
        e.aesVersion = aesVersion;
        e.aesMethode = aesMethode;
        e.aesStaerke = aesStaerke;
        e.zeitUtc = zeitUtc;
        e.beschaedigt = beschaedigt;
        return e;
    }

    std::uint64_t lokalerKopf, komprimiert, unkomprimiert;
    qsizetype name, unicode; // in the block of names; unicode -1 without
    Zeitpunkt utc;
    std::uint32_t crc;
    std::uint16_t versionBenoetigt, flags, methode, dosZeit, dosDatum, namensLaenge, unicodeLaenge,
        aesVersion, aesMethode;
    std::uint8_t aesStaerke;
    bool zeitUtc, beschaedigt;
};
static_assert(sizeof(Knapp) <= 96, "a found entry is kept in about 90 bytes");

// What became of one header.
enum class Ausgang {
    Ungueltig,    // no entry: the bytes only look like a header
    Gut,          // an entry, whole as far as its header and descriptor tell
    Beschaedigt,  // an entry whose data does not end as it should
    Abgeschnitten // an entry whose data the file's end cuts off
};

class Suche {
public:
    Suche(const ArchivQuelle& q, std::uint64_t hoechstens, const Rahmen* rahmen)
        : q_(q), rahmen_(rahmen), budget_(q.groesse * ArbeitJeByte + ArbeitSockel),
          hoechstens_(hoechstens), stueck_(Stueck), ein_(Stueck), aus_(std::size_t(256) << 10) {}

    SuchErgebnis Laufen(const std::function<void(const ZentralEintrag&)>& proEintrag);

private:
    bool Lesen(std::uint64_t pos, std::size_t n, unsigned char* ziel) {
        if (pos > q_.groesse || q_.groesse - pos < n)
            return false;
        // Headers and descriptors mostly lie in the piece the search holds.
        if (pos >= stueckVon_ && pos - stueckVon_ + n <= stueckN_) {
            std::memcpy(ziel, stueck_.data() + (pos - stueckVon_), n);
            return true;
        }
        if (!q_.lesen(pos, n, ziel)) {
            unlesbar_ = true;
            return false;
        }
        return true;
    }
    // Counts `n` units of work; false once the walk is to end, by its bound
    // or the caller's stop request.
    bool Arbeiten(std::uint64_t n) {
        arbeit_ += n;
        if (arbeit_ > budget_)
            erschoepft_ = true;
        return !erschoepft_ && Weiter();
    }
    // The file has been read up to `stelle`: what the caller is told.
    void Bis(std::uint64_t stelle) { stelle_ = std::max(stelle_, stelle); }
    // Tells the caller how far the file has been read and takes its stop
    // request; false once it asked to stop. Called between bounded steps,
    // so a stop is taken within one piece of searching or decoding.
    bool Weiter() {
        if (!rahmen_ || abgebrochen_)
            return !abgebrochen_;
        if (rahmen_->fortschritt)
            rahmen_->fortschritt(qint64(stelle_), qint64(q_.groesse), QString());
        abgebrochen_ = rahmen_->abgebrochen();
        return !abgebrochen_;
    }
    std::uint32_t Wort(std::uint64_t pos) {
        unsigned char b[4];
        return Lesen(pos, 4, b) ? L32(b) : 0;
    }
    std::optional<std::uint64_t> Suchen(std::uint64_t von,
                                        std::span<const std::uint32_t> signaturen);
    Ausgang Kopf(std::uint64_t k, bool erwartet, Fund& fund, std::uint64_t& weiter);
    Ausgang EndeDurchDekodieren(std::uint64_t d, bool zip64, ZentralEintrag& e,
                                std::uint64_t& weiter);
    Ausgang EndeDurchSignatur(std::uint64_t d, bool zip64, bool erwartet, ZentralEintrag& e,
                              std::uint64_t& weiter);
    std::optional<std::uint64_t> NaechsterXzStrom(std::uint64_t pos);
    std::size_t Beschreibung(std::uint64_t x, std::uint64_t komp, bool zip64,
                             std::optional<std::uint32_t> crc, std::optional<std::uint64_t> unkomp,
                             ZentralEintrag& e);

    const ArchivQuelle& q_;
    const Rahmen* rahmen_;     // progress and stop request, or none
    std::uint64_t stelle_ = 0; // how far the file has been read
    std::uint64_t arbeit_ = 0;
    std::uint64_t ausgabeTeile_ = 0; // decoded bytes' cost not yet a whole unit
    std::uint64_t ausgabe_ = 0;      // bytes decoded in all
    std::uint64_t budget_;
    std::uint64_t hoechstens_; // entries kept at most
    bool erschoepft_ = false;
    bool abgebrochen_ = false;
    bool unlesbar_ = false;
    std::vector<unsigned char> stueck_; // the piece the search looks at
    std::uint64_t stueckVon_ = 0;
    std::size_t stueckN_ = 0;
    std::vector<unsigned char> ein_; // input of a decoder, or bytes for a CRC
    std::vector<unsigned char> aus_;
    std::deque<Knapp> funde_;
    QByteArray namen_; // stored names and Unicode path texts, one after the other
};

// What the searches look for.
constexpr std::uint32_t NurEnde[] = {Signatur::Ende};
constexpr std::uint32_t NurLokal[] = {Signatur::Lokal};
constexpr std::uint32_t NurBeschreibung[] = {Signatur::Beschreibung};
constexpr std::uint32_t BeschreibungOderLokal[] = {Signatur::Beschreibung, Signatur::Lokal};
// Behind stored plain data: a descriptor, or a record that one without its
// signature may stand in front of.
constexpr std::uint32_t NachGespeicherten[] = {Signatur::Beschreibung, Signatur::Lokal,
                                               Signatur::Zentral, Signatur::Ende,
                                               Signatur::Zip64Ende};

// The first position from `von` on where one of `signaturen` begins. The
// piece read last is kept: searches that go on from a false find inside it
// (one after the other, forward) read and count each byte once.
std::optional<std::uint64_t> Suche::Suchen(std::uint64_t von,
                                           std::span<const std::uint32_t> signaturen) {
    while (von < q_.groesse && q_.groesse - von >= 4) {
        if (von < stueckVon_ || von + 4 > stueckVon_ + stueckN_) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(Stueck, q_.groesse - von));
            stueckN_ = 0;
            Bis(von);
            if (!Arbeiten(n) || !Lesen(von, n, stueck_.data()))
                return std::nullopt;
            stueckVon_ = von;
            stueckN_ = n;
        }
        for (std::size_t i = std::size_t(von - stueckVon_); i + 4 <= stueckN_; ++i)
            if (stueck_[i] == 'P' && stueck_[i + 1] == 'K') {
                const std::uint32_t w = L32(stueck_.data() + i);
                for (std::uint32_t sig : signaturen)
                    if (w == sig)
                        return stueckVon_ + i;
            }
        // A signature across the seam is found in the next piece.
        von = stueckVon_ + stueckN_ - 3;
        if (stueckVon_ + stueckN_ >= q_.groesse)
            break;
    }
    return std::nullopt;
}

// Checks a data descriptor at `x` for data of `komp` stored bytes, with
// its signature or without, its sizes in 8 bytes (zip64) or 4 (the other
// width is tried too, as writers differ). `crc` and `unkomp`, where known,
// must match as well. On a match, its values go into `e` and its length
// is returned; 0 otherwise.
std::size_t Suche::Beschreibung(std::uint64_t x, std::uint64_t komp, bool zip64,
                                std::optional<std::uint32_t> crc,
                                std::optional<std::uint64_t> unkomp, ZentralEintrag& e) {
    unsigned char b[24] = {};
    const std::size_t n = std::size_t(std::min<std::uint64_t>(sizeof b, q_.groesse - x));
    if (n < 12 || !Lesen(x, n, b))
        return 0;
    for (int mitSignatur = 1; mitSignatur >= 0; --mitSignatur) {
        if (mitSignatur && L32(b) != Signatur::Beschreibung)
            continue;
        const std::size_t a = mitSignatur ? 4 : 0;
        for (bool breit : {zip64, !zip64}) {
            const std::size_t laenge = a + 4 + (breit ? 16 : 8);
            if (laenge > n)
                continue;
            const std::uint32_t c = L32(b + a);
            const std::uint64_t k = breit ? L64(b + a + 4) : L32(b + a + 4);
            const std::uint64_t u = breit ? L64(b + a + 12) : L32(b + a + 8);
            const std::uint64_t maske = breit ? ~std::uint64_t(0) : 0xFFFFFFFFu;
            if (k != (komp & maske) || (crc && c != *crc) || (unkomp && u != (*unkomp & maske)))
                continue;
            // Without its signature a descriptor is taken only where the
            // CRC confirms it.
            if (!mitSignatur && !crc)
                continue;
            e.crc = c;
            e.komprimiert = komp;
            e.unkomprimiert = unkomp ? *unkomp : u;
            return laenge;
        }
    }
    return 0;
}

// The end of an entry with a data descriptor, found by decoding its data
// from `d` on: the decoder tells where the stream ends, the descriptor
// behind it must give the same sizes and CRC.
Ausgang Suche::EndeDurchDekodieren(std::uint64_t d, bool zip64, ZentralEintrag& e,
                                   std::uint64_t& weiter) {
    std::unique_ptr<Dekodierer> dekodierer = DekodiererFuer({e.methode, e.flags, 0, false});
    std::uint64_t pos = d, erzeugtGesamt = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
        while (true) {
            const std::uint64_t rest = q_.groesse - pos;
            const std::size_t n = std::size_t(std::min<std::uint64_t>(Stueck, rest));
            const bool letzte = n == rest;
            Bis(pos);
            if (!Arbeiten(n + 1) || (n > 0 && !Lesen(pos, n, ein_.data())))
                return Ausgang::Ungueltig;
            std::size_t genommen = 0;
            Dekodierer::Stand stand = Dekodierer::Stand::Weiter;
            // The piece is fed until it is taken (with the last piece: until
            // the stream ends or breaks); the output is only counted.
            do {
                std::size_t verbraucht = 0, erzeugt = 0;
                stand = dekodierer->Dekodieren(ein_.data() + genommen, n - genommen, verbraucht,
                                               aus_.data(), aus_.size(), erzeugt, letzte);
                genommen += verbraucht;
                erzeugtGesamt += erzeugt;
                crc = crc32_z(crc, aus_.data(), erzeugt);
                ausgabe_ += erzeugt;
                ausgabeTeile_ += erzeugt * AusgabeKosten(e.methode);
                const std::uint64_t einheiten = ausgabeTeile_ / AusgabeTeile;
                ausgabeTeile_ %= AusgabeTeile;
                Bis(pos + genommen);
                if (!Arbeiten(einheiten))
                    return Ausgang::Ungueltig;
            } while (stand == Dekodierer::Stand::Weiter && (genommen < n || letzte));
            pos += genommen;
            if (stand == Dekodierer::Stand::Ende)
                break;
            if (stand == Dekodierer::Stand::Fehler) {
                e.komprimiert = q_.groesse - d;
                e.unkomprimiert = erzeugtGesamt;
                e.crc = 0;
                weiter = d;
                // A stream that runs into the file's end is cut off; one that
                // breaks off before it is damaged.
                return letzte && genommen == n ? Ausgang::Abgeschnitten : Ausgang::Beschaedigt;
            }
        }
        pos -= std::min(dekodierer->ZuvielGenommen(), pos - d);
        const std::uint64_t komp = pos - d;
        const std::size_t laenge =
            Beschreibung(pos, komp, zip64, std::uint32_t(crc), erzeugtGesamt, e);
        if (laenge != 0) {
            weiter = pos + laenge;
            return Ausgang::Gut;
        }
        // XZ data may be several streams one after the other (as xz writes
        // files joined with cat), with stream padding between them: the next
        // one is decoded on, its output counted with the first one's.
        if (e.methode == Methode::Xz) {
            if (const auto naechster = NaechsterXzStrom(pos)) {
                pos = *naechster;
                dekodierer = DekodiererFuer({e.methode, e.flags, 0, false});
                continue;
            }
        }
        // The stream ended, but not as the descriptor says: damaged bytes
        // may have been read as a stream that ends somewhere. The next
        // header is searched from the data's start.
        e.komprimiert = komp;
        e.unkomprimiert = erzeugtGesamt;
        e.crc = std::uint32_t(crc);
        weiter = d;
        return Ausgang::Beschaedigt;
    }
}

// Where another XZ stream begins behind one that ended at `pos`: after
// stream padding (null bytes, a multiple of four) that fits in one piece,
// its magic bytes. None when anything else follows.
std::optional<std::uint64_t> Suche::NaechsterXzStrom(std::uint64_t pos) {
    static constexpr unsigned char Kennung[6] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
    const std::size_t n = std::size_t(std::min<std::uint64_t>(Stueck, q_.groesse - pos));
    if (n < sizeof Kennung || !Arbeiten(n) || !Lesen(pos, n, ein_.data()))
        return std::nullopt;
    std::size_t nullen = 0;
    while (nullen < n && ein_[nullen] == 0)
        ++nullen;
    nullen -= nullen % 4;
    if (n - nullen < sizeof Kennung ||
        std::memcmp(ein_.data() + nullen, Kennung, sizeof Kennung) != 0)
        return std::nullopt;
    return pos + nullen;
}

// The end of an entry with a data descriptor whose stream cannot tell its
// own end (stored, encrypted, or a method without one here): the first
// descriptor signature behind `d` whose compressed size is its distance
// from `d`; for stored plain data its CRC and plain size must fit too. The
// CRC is carried along as the search goes, so the work stays linear. For a
// header found by searching (not `erwartet`) the search ends at the next
// local header: the false headers of a damaged stretch each look only as
// far as the next one, never all of them to the file's end.
//
// A descriptor may also be written without its signature. For stored plain
// data it is then looked for right in front of the record that follows it
// (the next local header, the directory or its end), in both widths, and
// taken where its CRC and sizes agree with the data before it; the other
// methods here give no CRC to confirm it.
Ausgang Suche::EndeDurchSignatur(std::uint64_t d, bool zip64, bool erwartet, ZentralEintrag& e,
                                 std::uint64_t& weiter) {
    const bool klar = e.methode == Methode::Store && !(e.flags & Flag::Verschluesselt);
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t crcBis = d; // the CRC covers [d, crcBis)
    // Brings the CRC up to `bis` in pieces.
    const auto crcBisZu = [&](std::uint64_t bis) {
        while (crcBis < bis) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(Stueck, bis - crcBis));
            Bis(crcBis);
            if (!Arbeiten(n) || !Lesen(crcBis, n, ein_.data()))
                return false;
            crc = crc32_z(crc, ein_.data(), n);
            crcBis += n;
        }
        return true;
    };
    std::uint64_t von = d;
    std::span<const std::uint32_t> signaturen = BeschreibungOderLokal;
    if (klar)
        signaturen = NachGespeicherten;
    else if (erwartet)
        signaturen = NurBeschreibung;
    while (const auto x = Suchen(von, signaturen)) {
        const std::uint32_t sig = Wort(*x);
        if (sig != Signatur::Beschreibung) {
            // A record follows: is there a descriptor without signature
            // right in front of it? 20 bytes with 8-byte sizes, 12 without.
            for (const std::uint64_t laenge : {20u, 12u}) {
                if (*x - d < laenge || *x - laenge < crcBis)
                    continue;
                const std::uint64_t p = *x - laenge;
                if (!crcBisZu(p))
                    return Ausgang::Ungueltig;
                const std::uint64_t komp = p - d;
                if (Beschreibung(p, komp, zip64, std::uint32_t(crc), komp, e) == laenge) {
                    weiter = *x;
                    return Ausgang::Gut;
                }
            }
            if (!erwartet && sig == Signatur::Lokal)
                return Ausgang::Ungueltig;
            von = *x + 1;
            continue;
        }
        const std::uint64_t komp = *x - d;
        if (klar && !crcBisZu(*x))
            return Ausgang::Ungueltig;
        // Only plain stored data give a CRC and a size to check against.
        const std::size_t laenge =
            klar ? Beschreibung(*x, komp, zip64, std::uint32_t(crc), komp, e)
                 : Beschreibung(*x, komp, zip64, std::nullopt, std::nullopt, e);
        if (laenge) {
            weiter = *x + laenge;
            return Ausgang::Gut;
        }
        von = *x + 1;
    }
    if (erschoepft_ || abgebrochen_ || unlesbar_)
        return Ausgang::Ungueltig;
    e.komprimiert = q_.groesse - d;
    e.unkomprimiert = klar ? e.komprimiert : 0;
    e.crc = 0;
    weiter = d;
    return Ausgang::Abgeschnitten;
}

// Reads the local header at `k`. `erwartet`: it stands where the entry
// before it ended (or at the start), not found by searching; a header
// found by searching must look like one in every field, and one whose data
// cannot be followed is taken for bytes that only look like a header.
Ausgang Suche::Kopf(std::uint64_t k, bool erwartet, Fund& fund, std::uint64_t& weiter) {
    unsigned char f[LokalerKopfLaenge];
    if (!Lesen(k, LokalerKopfLaenge, f))
        return Ausgang::Ungueltig;
    const std::size_t nameLaenge = L16(f + 26), extraLaenge = L16(f + 28);
    ZentralEintrag& e = fund.e;
    e = ZentralEintrag();
    e.versionBenoetigt = L16(f + 4);
    e.flags = L16(f + 6);
    e.methode = L16(f + 8);
    e.dosZeit = L16(f + 10);
    e.dosDatum = L16(f + 12);
    e.crc = L32(f + 14);
    e.komprimiert = L32(f + 18);
    e.unkomprimiert = L32(f + 22);
    e.lokalerKopf = k;
    e.lokalerNamensLaenge = std::uint16_t(nameLaenge);
    if (nameLaenge == 0 || !BekannteMethode(e.methode) || (e.versionBenoetigt & 0xFF) > 99)
        return Ausgang::Ungueltig;

    std::vector<unsigned char> kopf(nameLaenge + extraLaenge);
    const std::uint64_t d = k + LokalerKopfLaenge + nameLaenge + extraLaenge;
    const bool ganz = d <= q_.groesse;
    const std::size_t lesbar = ganz ? kopf.size() : nameLaenge;
    if (!Lesen(k + LokalerKopfLaenge, lesbar, kopf.data()))
        return Ausgang::Ungueltig;
    const unsigned char* name = kopf.data();
    if (!erwartet && std::any_of(name, name + nameLaenge, [](unsigned char c) { return c < 0x20; }))
        return Ausgang::Ungueltig;

    // The name goes into the block as stored, with the Unicode path text.
    const auto merken = [&](const ExtraAngaben& angaben) {
        fund.name = namen_.size();
        namen_.append(reinterpret_cast<const char*>(name), qsizetype(nameLaenge));
        fund.unicode = -1;
        if (angaben.unicodeName) {
            fund.unicode = namen_.size();
            fund.unicodeLaenge = std::uint16_t(angaben.unicodeLaenge);
            namen_.append(reinterpret_cast<const char*>(angaben.unicodeName),
                          qsizetype(angaben.unicodeLaenge));
        }
    };
    if (!ganz) {
        // The header itself is cut off after its name.
        merken({});
        e.komprimiert = e.unkomprimiert = 0;
        weiter = q_.groesse;
        return Ausgang::Abgeschnitten;
    }
    const Gesaettigt gesaettigt{e.unkomprimiert == 0xFFFFFFFF, e.komprimiert == 0xFFFFFFFF, false};
    ExtraAngaben angaben;
    if (!ExtraLesen(name + nameLaenge, extraLaenge, name, nameLaenge, gesaettigt, e, angaben))
        return Ausgang::Ungueltig;
    merken(angaben);

    Ausgang ausgang = Ausgang::Gut;
    if (!(e.flags & Flag::Beschreibung)) {
        if (e.komprimiert > q_.groesse - d) {
            weiter = d;
            ausgang = Ausgang::Abgeschnitten;
        } else {
            weiter = d + e.komprimiert;
        }
    } else {
        const bool dekodierbar = !(e.flags & Flag::Verschluesselt) && e.methode != Methode::Store &&
                                 e.methode != Methode::Zstandard &&
                                 DekodiererFuer({e.methode, e.flags, 0, false}) != nullptr;
        ausgang = dekodierbar ? EndeDurchDekodieren(d, angaben.zip64, e, weiter)
                              : EndeDurchSignatur(d, angaben.zip64, erwartet, e, weiter);
    }
    if (ausgang != Ausgang::Gut && !erwartet)
        return Ausgang::Ungueltig;
    return ausgang;
}

SuchErgebnis Suche::Laufen(const std::function<void(const ZentralEintrag&)>& proEintrag) {
    SuchErgebnis ergebnis;
    std::uint64_t pos = 0;
    bool erwartet = true; // `pos` is where the next header should stand
    while (pos < q_.groesse && !erschoepft_ && !unlesbar_) {
        Bis(pos);
        if (!Weiter())
            break;
        std::uint64_t k = pos;
        const std::uint32_t sig = Wort(pos);
        if (erwartet && (sig == Signatur::Zentral || sig == Signatur::Ende ||
                         sig == Signatur::Zip64Ende || sig == Signatur::Zip64Zeiger)) {
            // The directory (or what is left of it) follows the entries. Up
            // to its end record it is passed over: another archive may have
            // been put right behind it, whose entries start there.
            const auto ende = Suchen(pos, NurEnde);
            unsigned char satz[Satzlaenge::Ende];
            if (!ende || !Lesen(*ende, Satzlaenge::Ende, satz))
                break;
            pos = *ende + Satzlaenge::Ende + L16(satz + 20);
            continue;
        }
        if (!erwartet || sig != Signatur::Lokal) {
            const auto gefunden = Suchen(pos, NurLokal);
            if (!gefunden)
                break;
            k = *gefunden;
            erwartet = k == 0;
        }
        Fund fund;
        std::uint64_t weiter = k + 1;
        const qsizetype namenVorher = namen_.size();
        const Ausgang ausgang = Kopf(k, erwartet, fund, weiter);
        if (ausgang == Ausgang::Ungueltig) {
            namen_.truncate(namenVorher);
            pos = k + 1;
            erwartet = false;
            continue;
        }
        if (funde_.size() >= hoechstens_) {
            // One entry more than may be kept: the walk ends here.
            namen_.truncate(namenVorher);
            ergebnis.zuViele = true;
            break;
        }
        fund.e.beschaedigt = ausgang != Ausgang::Gut;
        // A damaged entry before this one claims at most the bytes up to
        // this header: entries never overlap.
        if (!funde_.empty() && funde_.back().beschaedigt) {
            Knapp& vorher = funde_.back();
            const std::uint64_t raum = k - vorher.lokalerKopf - LokalerKopfLaenge;
            vorher.komprimiert = std::min(vorher.komprimiert, raum);
        }
        funde_.emplace_back(fund);
        if (ausgang == Ausgang::Abgeschnitten)
            break; // nothing of the file follows its data
        // After a damaged entry the next header is searched from its data on.
        erwartet = ausgang == Ausgang::Gut;
        pos = std::max(weiter, k + 1);
    }
    if (unlesbar_)
        ergebnis.status = VerzeichnisStatus::Unlesbar;
    else if (!funde_.empty())
        ergebnis.status = VerzeichnisStatus::Gelesen;
    ergebnis.vollstaendig = !erschoepft_;
    ergebnis.abgebrochen = abgebrochen_;
    ergebnis.arbeit = arbeit_;
    ergebnis.ausgabe = ausgabe_;

    // The code page of the names without a mark of their encoding is
    // chosen from all of them together, as the directory reader does.
    const auto angaben = [this](const Knapp& f) {
        ExtraAngaben a;
        if (f.unicode >= 0) {
            a.unicodeName = reinterpret_cast<const unsigned char*>(namen_.constData()) + f.unicode;
            a.unicodeLaenge = f.unicodeLaenge;
        }
        return a;
    };
    const auto name = [this](const Knapp& f) {
        return reinterpret_cast<const unsigned char*>(namen_.constData()) + f.name;
    };
    NamensDekodierer dekodierer([&] {
        QList<QByteArray> proben;
        std::size_t menge = 0;
        for (const Knapp& f : funde_) {
            if (menge >= CodeseitenProbeHoechstens)
                break;
            if (NameBrauchtCodeseite(name(f), f.namensLaenge, f.flags, angaben(f))) {
                proben.append(QByteArray(reinterpret_cast<const char*>(name(f)), f.namensLaenge));
                menge += f.namensLaenge;
            }
        }
        NamensWahl wahl;
        wahl.seite = CodeseiteWaehlen(proben, &wahl.utf8FoermigeInCodeseite);
        return wahl;
    });
    for (const Knapp& f : funde_) {
        ZentralEintrag e = f.Eintrag();
        e.name = NameLesen(dekodierer, name(f), f.namensLaenge, f.flags, angaben(f));
        ++ergebnis.anzahl;
        if (e.beschaedigt)
            ++ergebnis.beschaedigt;
        proEintrag(e);
    }
    return ergebnis;
}

} // namespace

SuchErgebnis LokaleKoepfeLesen(const ArchivQuelle& quelle,
                               const std::function<void(const ZentralEintrag&)>& proEintrag,
                               std::uint64_t hoechstens, const Rahmen* rahmen) {
    Suche suche(quelle, hoechstens, rahmen);
    return suche.Laufen(proEintrag);
}

SuchErgebnis LokaleKoepfeLesen(const QString& pfad,
                               const std::function<void(const ZentralEintrag&)>& proEintrag,
                               const Rahmen* rahmen) {
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        return {VerzeichnisStatus::Unlesbar, 0, 0, true, false, 0, 0};
    return LokaleKoepfeLesen(DateiQuelle(datei), proEintrag, GefundeneHoechstens, rahmen);
}
