#include "zip/komponente/lesen/verzeichnislesen.h"

#include "zip/komponente/format/kleinendian.h"

#include "zip/komponente/format/codeseitenwahl.h"
#include "zip/komponente/format/extrafelder.h"
#include "zip/komponente/format/namenskodierung.h"
#include "zip/komponente/format/zipformat.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Names that need a code page are gathered up to this many bytes to choose
// it: far more than the detector needs to decide, and a bound on what a
// huge directory of such names holds in memory.
constexpr std::size_t CodeseitenProbeHoechstens = std::size_t(1) << 20;

// Pairs of entries whose names read alike that a reading reports at most.
constexpr std::size_t GleicheNamenHoechstens = 20;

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
    if (i >= Satzlaenge::Zip64Zeiger &&
        L32(puffer.data() + i - Satzlaenge::Zip64Zeiger) == Signatur::Zip64Zeiger) {
        zip64Zeiger = true;
    } else if (i < Satzlaenge::Zip64Zeiger && endePosition >= Satzlaenge::Zip64Zeiger) {
        unsigned char z[4];
        if (q.lesen(endePosition - Satzlaenge::Zip64Zeiger, 4, z) &&
            L32(z) == Signatur::Zip64Zeiger)
            zip64Zeiger = true;
    }
    const bool gesaettigt = anzahl == 0xFFFF || anzahlHier == 0xFFFF ||
                            ende.groesse == 0xFFFFFFFF || ende.offset == 0xFFFFFFFF;
    if (zip64Zeiger) {
        const std::uint64_t zeigerPosition = endePosition - Satzlaenge::Zip64Zeiger;
        unsigned char z[Satzlaenge::Zip64Zeiger];
        if (!q.lesen(zeigerPosition, Satzlaenge::Zip64Zeiger, z))
            return VerzeichnisStatus::Unlesbar;
        std::uint64_t z64 = L64(z + 8);
        unsigned char r[Satzlaenge::Zip64Ende];
        const auto liegtDa = [&](std::uint64_t pos) {
            return pos <= zeigerPosition && zeigerPosition - pos >= Satzlaenge::Zip64Ende &&
                   q.lesen(pos, Satzlaenge::Zip64Ende, r) && L32(r) == Signatur::Zip64Ende;
        };
        // Bytes put in front of the archive (a self-extracting stub) move
        // the zip64 end record away from where the locator says, as they
        // move the directory. The record lies right in front of the
        // locator: where its own length says it ends there, it is taken,
        // and the difference shifts the directory too (see below).
        if (!liegtDa(z64)) {
            for (std::uint64_t abstand = Satzlaenge::Zip64Ende;
                 abstand <= std::min<std::uint64_t>(zeigerPosition, 0xFFFF); ++abstand) {
                const std::uint64_t pos = zeigerPosition - abstand;
                if (pos < basis)
                    break;
                const unsigned char* p = puffer.data() + (pos - basis);
                if (L32(p) == Signatur::Zip64Ende && L64(p + 4) + 12 == abstand && liegtDa(pos)) {
                    z64 = pos;
                    break;
                }
            }
        }
        if (!liegtDa(z64)) {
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
    for (std::size_t i = 0; i + Satzlaenge::Ende <= hinten; ++i) {
        const unsigned char* p = puffer.data() + i;
        if (i == genommen || p[0] != 'P' || p[1] != 'K' || L32(p) != Signatur::Ende)
            continue;
        if (i + Satzlaenge::Ende + L16(p + 20) > hinten)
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
        if (anderes.anzahl > 0 && anderes.groesse >= Satzlaenge::Zentral &&
            q.lesen(anderes.offset, 4, s) && L32(s) == Signatur::Zentral)
            return true;
    }
    return false;
}

// For a directory read at its recorded offset that ends before the end
// record: whether an end record (or a zip64 end record) stands right
// behind it. Then the directory has an end record of its own, and the one
// taken belongs to an archive put behind it whose offset points at the
// first one's directory: readers that take the directory right in front of
// the last end record show the second archive. A single archive, also one
// whose offset is recorded too small, never looks like this.
bool EigenesEnde(const ArchivQuelle& q, const Ende& ende) {
    unsigned char s[4];
    const std::uint64_t dahinter = ende.offset + ende.groesse;
    return q.groesse - dahinter >= 4 && q.lesen(dahinter, 4, s) &&
           (L32(s) == Signatur::Ende || L32(s) == Signatur::Zip64Ende);
}

// Finds and decodes the end record (and the zip64 records it points to).
// `puffer` and `basis` keep the file's tail and its position for a look at
// the other end records in it.
VerzeichnisStatus EndeFinden(const ArchivQuelle& q, Ende& ende, std::vector<unsigned char>& puffer,
                             std::uint64_t& basis, std::size_t& index) {
    if (q.groesse < Satzlaenge::Ende)
        return VerzeichnisStatus::KeinZip;
    const std::size_t hinten = std::size_t(
        std::min<std::uint64_t>(q.groesse, Satzlaenge::Ende + 0xFFFF + Satzlaenge::Zip64Zeiger));
    puffer.resize(hinten);
    basis = q.groesse - hinten;
    if (!q.lesen(basis, hinten, puffer.data()))
        return VerzeichnisStatus::Unlesbar;

    // The last end record whose comment reaches exactly to the end of the
    // file; failing that, the last one whose comment fits (trailing bytes
    // after an archive are tolerated, as Info-ZIP does).
    std::int64_t gefunden = -1;
    for (int durchgang = 0; durchgang < 2 && gefunden < 0; ++durchgang) {
        for (std::int64_t i = std::int64_t(hinten - Satzlaenge::Ende); i >= 0; --i) {
            const unsigned char* p = puffer.data() + i;
            if (p[0] != 'P' || p[1] != 'K' || L32(p) != Signatur::Ende)
                continue;
            const std::uint64_t kommentarEnde = std::uint64_t(i) + Satzlaenge::Ende + L16(p + 20);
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

// A window of about a megabyte over the directory, so that listing a huge
// archive does not hold a copy of its whole directory.
class Fenster {
public:
    Fenster(const ArchivQuelle& q, std::uint64_t anfang, std::size_t n)
        : q_(q), anfang_(anfang), n_(n) {}

    // The record at `pos` (all of it in memory) and its length; nullptr
    // with `fehler` when it is damaged or cannot be read.
    const unsigned char* Satz(std::size_t pos, std::size_t& satz, VerzeichnisStatus& fehler) {
        if (n_ - pos < Satzlaenge::Zentral) {
            fehler = VerzeichnisStatus::Beschaedigt;
            return nullptr;
        }
        if (!Sichern(pos, Satzlaenge::Zentral)) {
            fehler = VerzeichnisStatus::Unlesbar;
            return nullptr;
        }
        const unsigned char* kopf = puffer_.data() + (pos - von_);
        if (L32(kopf) != Signatur::Zentral) {
            fehler = VerzeichnisStatus::Beschaedigt;
            return nullptr;
        }
        satz = Satzlaenge::Zentral + std::size_t(L16(kopf + 28)) + L16(kopf + 30) + L16(kopf + 32);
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

bool NichtAscii(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x80; });
}

// Calls `jeName(name, laenge, flags, angaben)` for the stored name of each
// record from position `von` up to `bis` in the directory, with its Unicode
// path field, until it returns false; a damaged record ends the walk (the
// reading proper reports it).
template <class F>
void NamenDurchgehen(const ArchivQuelle& q, std::uint64_t anfang, std::size_t n, std::size_t von,
                     std::size_t bis, F jeName) {
    Fenster fenster(q, anfang, n);
    for (std::size_t pos = von; pos < bis;) {
        std::size_t satz = 0;
        VerzeichnisStatus fehler = VerzeichnisStatus::Beschaedigt;
        const unsigned char* r = fenster.Satz(pos, satz, fehler);
        if (!r)
            return;
        const std::size_t laenge = L16(r + 28);
        const unsigned char* name = r + Satzlaenge::Zentral;
        if (!jeName(name, laenge, L16(r + 8),
                    UnicodeNameSuchen(name + laenge, L16(r + 30), name, laenge)))
            return;
        pos += satz;
    }
}

// The names from record `ab` on that need the archive's code page, as
// stored.
QList<QByteArray> NamenOhneKodierung(const ArchivQuelle& q, std::uint64_t anfang, std::size_t n,
                                     std::size_t ab) {
    QList<QByteArray> namen;
    std::size_t menge = 0;
    NamenDurchgehen(q, anfang, n, ab, n,
                    [&](const unsigned char* name, std::size_t laenge, std::uint16_t flags,
                        const ExtraAngaben& angaben) {
                        if (NameBrauchtCodeseite(name, laenge, flags, angaben)) {
                            namen.append(
                                QByteArray(reinterpret_cast<const char*>(name), qsizetype(laenge)));
                            menge += laenge;
                        }
                        return menge < CodeseitenProbeHoechstens;
                    });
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
    // A directory read where its offset says although it ends before the
    // end record: is it another archive's?
    bool andererVerdacht = false;
    if (ende.groesse > ende.position)
        return {VerzeichnisStatus::Beschaedigt, 0};
    if (ende.offset > ende.position - ende.groesse) {
        return {VerzeichnisStatus::Beschaedigt, 0};
    } else if (ende.offset + ende.groesse < ende.position) {
        verschiebung = ende.position - ende.groesse - ende.offset;
        // Only when the directory does not start where declared.
        unsigned char s[4];
        if (ende.groesse >= 4 && q.lesen(ende.offset, 4, s) && L32(s) == Signatur::Zentral) {
            verschiebung = 0;
            andererVerdacht = true;
        }
    }
    if (ende.anzahl > ende.groesse / Satzlaenge::Zentral)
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
    NamensDekodierer dekodierer([&] {
        NamensWahl wahl;
        wahl.seite = CodeseiteWaehlen(NamenOhneKodierung(q, cdAnfang, n, pos),
                                      &wahl.utf8FoermigeInCodeseite);
        return wahl;
    });

    ZentralEintrag e;
    std::uint64_t anzahl = 0;
    std::uint64_t kopfVerschiebung = verschiebung;
    // Differently stored names can only read alike when they went
    // different ways to text (NamensWeg), and only names beyond ASCII (an
    // ASCII name reads as stored). While every such name goes the way of
    // the first, nothing is kept. Once another way shows, or a name read
    // piece by piece, the names before are read again, and from there on
    // each is kept by a hash of its text with its number and the CRC of its
    // stored bytes. Equal stored names are the same name twice, not a
    // reading's doing.
    std::optional<NamensWeg> ersterWeg;
    bool vergleichen = false;
    QHash<std::size_t, std::pair<std::uint64_t, std::uint32_t>> gesehen;
    std::vector<GleicherName> gleicheNamen;
    const auto merken = [&](const QString& text, const unsigned char* bytes, std::size_t laenge,
                            std::uint64_t nummer) {
        const std::uint32_t crc = Crc32(bytes, laenge);
        const std::size_t schluessel = qHash(text);
        const auto it = gesehen.constFind(schluessel);
        if (it == gesehen.cend())
            gesehen.insert(schluessel, {nummer, crc});
        else if (it->second != crc && gleicheNamen.size() < GleicheNamenHoechstens)
            gleicheNamen.push_back({it->first, nummer, text});
    };
    const auto nachholen = [&](std::size_t bis) {
        std::uint64_t nummer = 0;
        NamenDurchgehen(q, cdAnfang, n, 0, bis,
                        [&](const unsigned char* name, std::size_t laenge, std::uint16_t flags,
                            const ExtraAngaben& angaben) {
                            const QString text =
                                NameLesen(dekodierer, name, laenge, flags, angaben);
                            ++nummer;
                            if (NichtAscii(text))
                                merken(text, name, laenge, nummer);
                            return true;
                        });
    };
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
        e.satzLaenge = std::uint32_t(satz);
        const unsigned char* name = r + Satzlaenge::Zentral;
        const unsigned char* extra = name + nameLaenge;

        const Gesaettigt gesaettigt{unkomp == 0xFFFFFFFF, komp == 0xFFFFFFFF, offset == 0xFFFFFFFF};
        ExtraAngaben angaben;
        if (!ExtraLesen(extra, extraLaenge, name, nameLaenge, gesaettigt, e, angaben))
            return {VerzeichnisStatus::Beschaedigt, anzahl};
        // Bytes in front move the local headers as they move the
        // directory; a directory offset that is merely recorded too small
        // leaves them where they are. The first entry tells which: its
        // header is looked for at the shifted place, and when none is there
        // but one stands where the record says, the recorded offsets hold
        // (unzip goes the same way). The shifted place comes first because
        // behind another archive the recorded offset of the first entry
        // points at a header too, the other archive's.
        if (anzahl == 0 && verschiebung != 0) {
            unsigned char s[4];
            const auto kopfDa = [&](std::uint64_t pos) {
                return q.lesen(pos, 4, s) && L32(s) == Signatur::Lokal;
            };
            if (!kopfDa(e.lokalerKopf + verschiebung) && kopfDa(e.lokalerKopf))
                kopfVerschiebung = 0;
        }
        e.lokalerKopf += kopfVerschiebung;
        NamensWeg weg = NamensWeg::Ascii;
        e.name = NameLesen(dekodierer, name, nameLaenge, e.flags, angaben, &weg);
        // A name read as UTF-8 that is not ASCII has characters beyond it.
        if (weg == NamensWeg::Utf8 || (weg != NamensWeg::Ascii && NichtAscii(e.name))) {
            if (!ersterWeg)
                ersterWeg = weg;
            if (!vergleichen && (weg != *ersterWeg || weg == NamensWeg::Stueckweise)) {
                vergleichen = true;
                nachholen(pos);
            }
            if (vergleichen)
                merken(e.name, name, nameLaenge, anzahl + 1);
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
    gelesen.endeSatz = schlussBasis + endeIndex;
    gelesen.zip64 = ende.zip64;
    gelesen.gleicheNamen = std::move(gleicheNamen);
    gelesen.zweiVerzeichnisse =
        (andererVerdacht && EigenesEnde(q, ende)) ||
        AndereVollstaendigeEnden(q, schluss, schlussBasis, endeIndex, cdAnfang, ende.groesse);
    return gelesen;
}

ArchivQuelle DateiQuelle(QFile& datei) {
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
    return q;
}

VerzeichnisErgebnis
ZentralverzeichnisLesen(const QString& pfad,
                        const std::function<void(const ZentralEintrag&)>& proEintrag,
                        const VerzeichnisVorab& vorab) {
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        return {VerzeichnisStatus::Unlesbar, 0};
    return ZentralverzeichnisLesen(DateiQuelle(datei), proEintrag, vorab);
}
