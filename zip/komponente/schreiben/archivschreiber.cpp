#include "zip/komponente/schreiben/archivschreiber.h"

#include "zip/komponente/format/kleinendian.h"
#include "zip/komponente/format/zipformat.h"
#include "zip/komponente/gruende.h"
#include "zip/komponente/lesen/entschluesseln.h"
#include "zip/komponente/lesen/lokalerkopf.h"
#include "zip/komponente/lesen/ueberlappung.h"
#include "zip/komponente/schreiben/ausgabe.h"
#include "zip/komponente/schreiben/eigenschaften.h"
#include "zip/komponente/schreiben/neuesarchiv.h"
#include "zip/komponente/schreiben/presse.h"
#include "zip/komponente/schreiben/saetze.h"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/crypto.h>
#include <optional>
#include <sys/vfs.h>
#include <unistd.h>

AltesArchiv::~AltesArchiv() {
    if (fd_ >= 0)
        ::close(fd_);
}

VerzeichnisErgebnis
AltesArchiv::Lesen(const QByteArray& pfad,
                   const std::function<void(const ZentralEintrag&)>& proEintrag) {
    fd_ = ::open(pfad.constData(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return {VerzeichnisStatus::Unlesbar, 0};
    groesse_ = std::uint64_t(st.st_size);
    if (groesse_ == 0) {
        vz_ = {VerzeichnisStatus::Gelesen, 0};
        return vz_;
    }
    ArchivQuelle quelle;
    quelle.groesse = groesse_;
    quelle.lesen = [this](std::uint64_t position, std::size_t n, unsigned char* ziel) {
        return GanzLesen(fd_, position, n, ziel);
    };
    std::uint64_t satz = 0;
    vz_ = ZentralverzeichnisLesen(quelle, [&](const ZentralEintrag& e) {
        eintraege_.push_back({e.lokalerKopf, satz, e.satzLaenge, e.komprimiert});
        satz += e.satzLaenge;
        proEintrag(e);
    });
    if (!vz_.ok())
        return vz_;

    // The comment of the end record (behind the zip64 records, when there are any).
    unsigned char ende[Satzlaenge::Ende];
    if (GanzLesen(fd_, vz_.endeSatz, sizeof ende, ende)) {
        const std::uint64_t ab = vz_.endeSatz + Satzlaenge::Ende;
        kommentar_.resize(qsizetype(std::min<std::uint64_t>(L16(ende + 20), groesse_ - ab)));
        if (!GanzLesen(fd_, ab, std::size_t(kommentar_.size()),
                       reinterpret_cast<unsigned char*>(kommentar_.data())))
            kommentar_.clear();
    }
    // The entries in the order of their bytes: each reaches to the next one's
    // local header, the last to the directory.
    lage_.resize(eintraege_.size());
    for (std::size_t i = 0; i < lage_.size(); ++i)
        lage_[i] = i;
    std::sort(lage_.begin(), lage_.end(), [this](std::size_t a, std::size_t b) {
        return eintraege_[a].kopf < eintraege_[b].kopf;
    });
    ausserhalb_ = !lage_.empty() && eintraege_[lage_.back()].kopf >= vz_.verzeichnisAnfang;
    // Bytes that belong to two entries cannot be kept for one and dropped
    // for the other: the extraction's check, over the whole archive.
    Ueberlappung ueberlappung;
    for (const std::size_t i : lage_)
        ueberlappt_ =
            ueberlappung.Naechster(i, eintraege_[i].kopf, eintraege_[i].komprimiert, nullptr) ||
            ueberlappt_;
    return vz_;
}

QString AltesArchiv::Hindernis() const {
    // Bytes put in front of the archive: its offsets do not say where its
    // entries lie in this file.
    if (vz_.verschiebung != 0)
        return QStringLiteral("Die Datei ist kein ZIP-Archiv.");
    if (ausserhalb_)
        return VerzeichnisGrund(VerzeichnisStatus::Beschaedigt);
    if (ueberlappt_)
        return Gruende::UeberlapptAendern();
    return {};
}

namespace {

// Whether the file system of `fd` can share blocks between files (clone
// them on copy_file_range): XFS and btrfs.
bool KannKlonen(int fd) {
    constexpr long Xfs = 0x58465342, Btrfs = 0x9123683E;
    struct statfs st {};
    return ::fstatfs(fd, &st) == 0 && (long(st.f_type) == Xfs || long(st.f_type) == Btrfs);
}

// Whether a padding field may go into the local header `kopf`: not into
// one without extra field whose name is not ASCII, as unzip then reads
// the name of entries written on FAT (jar writes them so) with another
// code page than the directory's and reports the names as mismatching.
bool PolsterVertraeglich(const std::string& kopf) {
    const auto* p = reinterpret_cast<const unsigned char*>(kopf.data());
    const std::size_t name = L16(p + 26);
    if (L16(p + 28) > 0)
        return true;
    return std::all_of(p + Satzlaenge::Lokal, p + Satzlaenge::Lokal + name,
                       [](unsigned char c) { return c < 0x80; });
}

} // namespace

// The writing itself: the kept entries' bytes first, in the order in which
// they lie in the old file, then the new entries in the plan's order, then
// the directory in the plan's order. Each step gives 0 or an errno value.
class ArchivSchreiber {
public:
    ArchivSchreiber(const Schreibplan& plan, Rahmen& rahmen) : plan_(plan), rahmen_(rahmen) {}

    // Nothing to write: no new entry, every old one kept in its place and name.
    bool Unveraendert() const;
    // Hands the new files to the workers, before they start.
    std::uint64_t Vorbereiten(Presse& presse);
    // Copies the kept entries; without `aus` it only counts the bytes that
    // the copy will write, into `umfang`.
    int Kopieren(Ausgabe* aus);
    std::uint64_t umfang() const { return umfang_; }
    // The new entry being written when the write failed.
    QString fehlerName_;
    // The new file's file system shares blocks between files: kept bytes
    // that move are padded to keep their place within the blocks. Elsewhere
    // the padding would buy nothing.
    bool klonbar_ = false;
    // The new entries that go in front of the kept ones.
    int VornSchreiben(Ausgabe& aus);
    int NeueSchreiben(Ausgabe& aus, Presse& presse);
    int Verzeichnis(Ausgabe& aus);

private:
    struct Neu {
        NeuerSatz satz;
        std::size_t paket = SIZE_MAX;      // compressed by the workers
        const QByteArray* daten = nullptr; // data held in memory: a link's target, a leading file
        bool vorn = false;                 // written in front of the kept entries
    };
    // Kept bytes of the old file that go into the new one in one piece.
    struct Strecke {
        std::uint64_t von = 0; // where they begin in the old file
        // The end of the entry whose local header begins them; 0 when they
        // begin with other bytes.
        std::uint64_t kopfBis = 0;
        std::size_t erste = 0;            // the first entry in `lage_` whose bytes they carry
        std::size_t umbenannt = SIZE_MAX; // the entry they begin with under a new name
    };
    int Lauf(Ausgabe* aus, std::uint64_t von, std::uint64_t bis);
    int StreckeSchreiben(Ausgabe* aus, const Strecke& s, std::uint64_t bis, std::size_t ende);
    // Where the next byte lands in the new file, while copying or counting.
    std::uint64_t Stelle(const Ausgabe* aus) const { return aus ? aus->position : umfang_; }
    int Teile(Ausgabe& aus, Presse& presse, std::size_t paket, Entschluessler* chiffre);
    // Data held in memory, encrypted with `chiffre` when given.
    int DatenSchreiben(Ausgabe& aus, const QByteArray& daten, Entschluessler* chiffre);

    const Schreibplan& plan_;
    Rahmen& rahmen_;
    std::vector<std::uint64_t> kopf_;     // kept old entries: where their local headers lie now
    std::vector<const QByteArray*> name_; // old entries: the kept ones' names in the plan
    std::vector<Neu> neu_;
    std::vector<std::size_t> neuIndex_; // plan's new entry → neu_
    bool verlegt_ = false;              // a kept entry moved or took a new name
    std::uint64_t umfang_ = 0;          // counted by Kopieren(nullptr)
    std::uint64_t vornLaenge_ = 0;      // the entries in front of the kept ones
};

bool ArchivSchreiber::Unveraendert() const {
    if (!plan_.neue.empty() || plan_.verzeichnis.size() != plan_.alt->anzahl())
        return false;
    for (std::size_t i = 0; i < plan_.verzeichnis.size(); ++i)
        if (plan_.verzeichnis[i].alt != i || !plan_.verzeichnis[i].name.isEmpty())
            return false;
    return true;
}

std::uint64_t ArchivSchreiber::Vorbereiten(Presse& presse) {
    neuIndex_.assign(plan_.neue.size(), SIZE_MAX);
    for (const Platz& p : plan_.verzeichnis)
        if (p.neu != SIZE_MAX)
            neuIndex_[p.neu] = 0;
    std::uint64_t gesamt = 0;
    for (std::size_t k = 0; k < plan_.neue.size(); ++k) {
        if (neuIndex_[k] == SIZE_MAX)
            continue;
        const NeuerEintrag& e = plan_.neue[k];
        Neu n;
        n.satz.name = e.eintrag.toUtf8();
        n.satz.zeit = e.st.st_mtime;
        n.satz.modus = std::uint32_t(e.st.st_mode);
        if (S_ISLNK(e.st.st_mode) || e.vorn) {
            // Stored; a link's target encrypted like a file's data (as
            // zip -e -y and 7-Zip do), a leading file never (readers of
            // EPUB and ODF read it as it is).
            n.daten = e.vorn ? &e.inhalt : &e.linkZiel;
            n.vorn = e.vorn;
            n.satz.groesse = n.satz.komprimiert = std::uint64_t(n.daten->size());
            n.satz.crc = std::uint32_t(
                libdeflate_crc32(0, n.daten->constData(), std::size_t(n.daten->size())));
            n.satz.aes = !e.vorn && !rahmen_.kennwort.isEmpty();
            n.satz.ohneExtra = e.vorn;
            if (n.satz.aes)
                n.satz.komprimiert += AesKopf256 + AesCodeLaenge;
            vornLaenge_ += e.vorn ? LokalerKopf(n.satz).size() + std::size_t(n.daten->size()) : 0;
        } else if (S_ISREG(e.st.st_mode) && e.st.st_size > 0) {
            n.paket = presse.Aufnehmen(e.pfad, e.eintrag, e.st);
            if (e.gespeichert)
                presse.pakete[n.paket].speichern = *e.gespeichert;
            n.satz.methode = presse.pakete[n.paket].speichern ? Methode::Store : Methode::Deflate;
            n.satz.groesse = std::uint64_t(e.st.st_size);
            n.satz.zip64Lokal = Zip64Lokal(n.satz.groesse);
            n.satz.aes = !rahmen_.kennwort.isEmpty();
            gesamt += n.satz.groesse;
        }
        neuIndex_[k] = neu_.size();
        neu_.push_back(std::move(n));
    }
    return gesamt;
}

int ArchivSchreiber::Lauf(Ausgabe* aus, std::uint64_t von, std::uint64_t bis) {
    if (!aus) {
        umfang_ += bis > von ? bis - von : 0;
        return 0;
    }
    // In pieces that end on whole blocks of the old file: a change that
    // only copies (a delete, a rename) shows its progress by the bytes
    // written of the old archive's size.
    constexpr std::uint64_t Stueck = std::uint64_t(32) << 20;
    const bool melden = plan_.neue.empty() && rahmen_.fortschritt;
    const std::uint64_t gesamt = plan_.alt->groesse();
    while (bis > von) {
        const std::uint64_t n = std::min(bis - von, Stueck - von % Stueck);
        if (!aus->Kopieren(plan_.alt->fd_, von, n, rahmen_))
            return aus->fehler;
        von += n;
        if (melden)
            rahmen_.fortschritt(qint64(std::min(aus->position, gesamt)), qint64(gesamt), QString());
    }
    return 0;
}

namespace {

// From this length on, kept bytes that move keep their place within the
// block: a padding field in their first local header, of less than a block
// and a header's fixed part, makes up for the shift. Below it what could
// be cloned is a few blocks, and the padding would be a large part of it.
constexpr std::uint64_t AusrichtenAb = std::uint64_t(64) << 10;

} // namespace

// The kept bytes `s` up to `bis`, and where the local headers of the kept
// entries in `lage_` from `s.erste` to `ende` lie now. When they move by
// other than whole blocks, the local header they begin with is written
// anew with padding, so that every byte behind it keeps its place within
// its block and can be cloned; a renamed entry's header is written anew in
// any case, padded alike.
int ArchivSchreiber::StreckeSchreiben(Ausgabe* aus, const Strecke& s, std::uint64_t bis,
                                      std::size_t ende) {
    const AltesArchiv& alt = *plan_.alt;
    const std::uint64_t anfang = Stelle(aus);
    const bool ausrichten = klonbar_ && bis > s.von && bis - s.von >= AusrichtenAb;
    std::uint64_t von = s.von; // the old bytes from here on are copied as they are
    if (s.umbenannt != SIZE_MAX ||
        (ausrichten && s.kopfBis > s.von && (anfang - s.von) % KlonBlock)) {
        unsigned char fest[Satzlaenge::Lokal];
        std::vector<unsigned char> satz;
        std::size_t laenge = 0;
        if (s.kopfBis > s.von && s.kopfBis - s.von >= sizeof fest &&
            GanzLesen(alt.fd_, s.von, sizeof fest, fest) && L32(fest) == Signatur::Lokal) {
            laenge = Satzlaenge::Lokal + L16(fest + 26) + L16(fest + 28);
            satz.resize(laenge);
            if (s.kopfBis - s.von < laenge || !GanzLesen(alt.fd_, s.von, laenge, satz.data()))
                laenge = 0;
        }
        if (!laenge && s.umbenannt != SIZE_MAX)
            return EINVAL;
        std::string kopf;
        bool neu = laenge > 0;
        if (neu) {
            kopf = KopfUmbenannt(satz.data(), laenge,
                                 s.umbenannt != SIZE_MAX ? *name_[s.umbenannt] : QByteArray());
            // The bytes behind the header where they were within the block;
            // a padding field takes four bytes at least.
            std::uint64_t polster = (s.von + laenge - anfang - kopf.size()) % KlonBlock;
            if (polster > 0 && polster < 4)
                polster += KlonBlock;
            // No room in its extra field, or a header a reader would read
            // otherwise with one: it stays as it is.
            if (ausrichten && polster > 0 &&
                (!PolsterVertraeglich(kopf) || !KopfPolstern(kopf, std::size_t(polster))) &&
                s.umbenannt == SIZE_MAX)
                neu = false;
        }
        if (neu) {
            if (!aus)
                umfang_ += kopf.size();
            else if (!aus->Schreiben(kopf.data(), kopf.size()))
                return aus->fehler;
            von = s.von + laenge;
        }
    }
    const std::uint64_t hier = Stelle(aus);
    if (s.umbenannt != SIZE_MAX) {
        kopf_[s.umbenannt] = anfang;
        verlegt_ = true;
    }
    for (std::size_t j = s.erste; j < ende; ++j) {
        const std::size_t i = alt.lage_[j];
        if (!name_[i] || !name_[i]->isEmpty())
            continue;
        const std::uint64_t k = alt.eintraege_[i].kopf;
        kopf_[i] = k < von ? anfang : hier + (k - von);
        verlegt_ = verlegt_ || kopf_[i] != k;
    }
    return Lauf(aus, von, bis);
}

int ArchivSchreiber::Kopieren(Ausgabe* aus) {
    const AltesArchiv& alt = *plan_.alt;
    umfang_ = vornLaenge_;
    verlegt_ = false;
    kopf_.assign(alt.eintraege_.size(), UINT64_MAX);
    name_.assign(alt.eintraege_.size(), nullptr);
    for (const Platz& p : plan_.verzeichnis)
        if (p.alt != SIZE_MAX)
            name_[p.alt] = &p.name;
    // Kept entries that lie together go in one piece, the bytes in front of
    // the first entry with them; so does a renamed entry with the kept ones
    // behind it. Records that share a local header share its bytes: they
    // stay while one of them is kept.
    Strecke offen;
    bool wartet = true; // `offen` holds bytes not written yet
    for (std::size_t k = 0, k2 = 0; k < alt.lage_.size(); k = k2) {
        const std::uint64_t von = alt.eintraege_[alt.lage_[k]].kopf;
        bool roh = false, umbenannt = false;
        for (k2 = k; k2 < alt.lage_.size() && alt.eintraege_[alt.lage_[k2]].kopf == von; ++k2) {
            const QByteArray* n = name_[alt.lage_[k2]];
            roh = roh || (n && n->isEmpty());
            umbenannt = umbenannt || (n && !n->isEmpty());
        }
        const std::uint64_t bis =
            k2 < alt.lage_.size() ? alt.eintraege_[alt.lage_[k2]].kopf : alt.vz_.verzeichnisAnfang;
        if (roh && !wartet) {
            offen = {von, bis, k, SIZE_MAX};
            wartet = true;
        }
        if (roh && !umbenannt)
            continue;
        if (wartet) {
            if (const int fehler = StreckeSchreiben(aus, offen, roh ? bis : von, roh ? k2 : k))
                return fehler;
            wartet = false;
        }
        for (std::size_t j = k; j < k2; ++j) {
            const std::size_t i = alt.lage_[j];
            if (!name_[i] || name_[i]->isEmpty())
                continue;
            if (wartet) {
                if (const int fehler = StreckeSchreiben(aus, offen, bis, k2))
                    return fehler;
            }
            offen = {von, bis, k2, i};
            wartet = true;
        }
    }
    if (wartet)
        return StreckeSchreiben(aus, offen, alt.vz_.verzeichnisAnfang, alt.lage_.size());
    return 0;
}

// The data of `paket`, piece after piece as the workers finish them.
int ArchivSchreiber::Teile(Ausgabe& aus, Presse& presse, std::size_t paket,
                           Entschluessler* chiffre) {
    Paket& p = presse.pakete[paket];
    constexpr std::size_t Stueck = std::size_t(1) << 20;
    while (!p.ganz()) {
        if (const int fehler = presse.Abwarten(paket, p.teil))
            return fehler;
        const Teil& t = p.teile[p.teil];
        for (std::size_t von = 0; von < t.laenge; von += Stueck) {
            if (rahmen_.abgebrochen())
                return ECANCELED;
            const std::size_t k = std::min(Stueck, t.laenge - von);
            if (chiffre && !chiffre->Verschluesseln(t.daten.get() + von, k))
                return EIO;
            if (!aus.Schreiben(t.daten.get() + von, k))
                return aus.fehler;
            presse.Weiter(paket, von + k);
        }
        presse.TeilGeschrieben(paket);
    }
    return 0;
}

int ArchivSchreiber::VornSchreiben(Ausgabe& aus) {
    for (Neu& n : neu_) {
        if (!n.vorn)
            continue;
        n.satz.kopf = aus.position;
        const std::string kopf = LokalerKopf(n.satz);
        if (!aus.Schreiben(kopf.data(), kopf.size()) ||
            !aus.Schreiben(n.daten->constData(), std::size_t(n.daten->size())))
            return aus.fehler;
    }
    return 0;
}

int ArchivSchreiber::DatenSchreiben(Ausgabe& aus, const QByteArray& daten,
                                    Entschluessler* chiffre) {
    if (!chiffre)
        return aus.Schreiben(daten.constData(), std::size_t(daten.size())) ? 0 : aus.fehler;
    QByteArray kopie = daten;
    const bool ok = chiffre->Verschluesseln(reinterpret_cast<unsigned char*>(kopie.data()),
                                            std::size_t(kopie.size()));
    const bool geschrieben = ok && aus.Schreiben(kopie.constData(), std::size_t(kopie.size()));
    OPENSSL_cleanse(kopie.data(), std::size_t(kopie.size()));
    return !ok ? EIO : geschrieben ? 0 : aus.fehler;
}

int ArchivSchreiber::NeueSchreiben(Ausgabe& aus, Presse& presse) {
    for (Neu& n : neu_) {
        if (n.vorn)
            continue;
        NeuerSatz& s = n.satz;
        s.kopf = aus.position;
        // A file of one piece is waited for, so that its header is written
        // complete; the header of a larger one is written again with its
        // CRC and size once all its pieces are written.
        const bool eins = n.paket != SIZE_MAX && presse.pakete[n.paket].teile.size() == 1;
        // An encrypted entry's data: salt and verifier in front, the code
        // behind, each counted in its stored size.
        const std::size_t umschlag = s.aes ? AesKopf256 + AesCodeLaenge : 0;
        unsigned char aesKopf[AesKopf256];
        std::optional<Schluessel> schluessel;
        if (s.aes && !(schluessel = NeuerAesSchluessel(rahmen_.kennwort, aesKopf)))
            return EIO;
        if (eins) {
            if (const int fehler = presse.Abwarten(n.paket, 0)) {
                fehlerName_ = QString::fromUtf8(s.name);
                return fehler;
            }
            const Teil& t = presse.pakete[n.paket].teile[0];
            s.crc = t.crc;
            s.komprimiert = t.laenge + umschlag;
            if (t.gespeichert)
                s.methode = Methode::Store;
        }
        const std::string kopf = LokalerKopf(s);
        if (!aus.Schreiben(kopf.data(), kopf.size()))
            return aus.fehler;
        if (n.paket == SIZE_MAX && !n.daten)
            continue;
        std::unique_ptr<Entschluessler> chiffre;
        if (schluessel) {
            chiffre = std::make_unique<Entschluessler>(*schluessel);
            OPENSSL_cleanse(&*schluessel, sizeof *schluessel);
            if (!chiffre->bereit())
                return EIO;
            if (!aus.Schreiben(aesKopf, sizeof aesKopf))
                return aus.fehler;
        }
        if (n.daten) {
            if (const int fehler = DatenSchreiben(aus, *n.daten, chiffre.get()))
                return fehler;
        } else if (const int fehler = Teile(aus, presse, n.paket, chiffre.get())) {
            fehlerName_ = QString::fromUtf8(s.name);
            return fehler;
        }
        if (chiffre) {
            unsigned char code[AesCodeLaenge];
            if (!chiffre->CodeBilden(code))
                return EIO;
            if (!aus.Schreiben(code, sizeof code))
                return aus.fehler;
        }
        if (eins || n.daten)
            continue;
        const Paket& p = presse.pakete[n.paket];
        s.crc = p.crc;
        s.komprimiert = p.komprimiert + umschlag;
        if (!s.zip64Lokal && s.komprimiert >= 0xFFFFFFFF)
            return EFBIG;
        const std::string fertig = LokalerKopf(s);
        if (!aus.Nachtragen(s.kopf, fertig.data(), fertig.size()))
            return aus.fehler;
    }
    return 0;
}

namespace {

// The old directory's records, read through a window that moves on as they
// are taken in directory order, so that the memory does not grow with the
// directory (another order works too, only with more reads).
class AlteSaetze {
public:
    AlteSaetze(int fd, std::uint64_t anfang, std::uint64_t groesse)
        : fd_(fd), anfang_(anfang), groesse_(groesse) {}
    // The record at `satz` (from the directory's start); nullptr when it
    // cannot be read.
    const unsigned char* Satz(std::uint64_t satz, std::uint32_t laenge) {
        if (satz < von_ || satz + laenge > von_ + fenster_.size()) {
            if (satz + laenge > groesse_)
                return nullptr;
            fenster_.resize(
                std::size_t(std::min(std::max<std::uint64_t>(Fenster, laenge), groesse_ - satz)));
            von_ = satz;
            if (!GanzLesen(fd_, anfang_ + satz, fenster_.size(), fenster_.data())) {
                fenster_.clear();
                return nullptr;
            }
        }
        return fenster_.data() + (satz - von_);
    }

private:
    static constexpr std::uint64_t Fenster = std::uint64_t(1) << 20;
    int fd_;
    std::uint64_t anfang_, groesse_, von_ = 0;
    std::vector<unsigned char> fenster_;
};

} // namespace

int ArchivSchreiber::Verzeichnis(Ausgabe& aus) {
    const AltesArchiv* alt = plan_.alt && !plan_.alt->leer() ? plan_.alt : nullptr;
    const std::uint64_t anfang = aus.position;
    // The old records in front, unmoved and in their order, are copied as
    // one block; otherwise each is taken from the old directory read here.
    std::size_t vorne = 0;
    std::optional<AlteSaetze> alte;
    if (alt) {
        while (!verlegt_ && vorne < plan_.verzeichnis.size() && vorne < alt->anzahl() &&
               plan_.verzeichnis[vorne].alt == vorne)
            ++vorne;
        if (vorne == alt->anzahl()) {
            const std::uint64_t von = alt->vz_.verzeichnisAnfang;
            if (const int fehler = Lauf(&aus, von, von + alt->vz_.verzeichnisGroesse))
                return fehler;
        } else {
            vorne = 0;
        }
    }
    for (std::size_t k = vorne; k < plan_.verzeichnis.size(); ++k) {
        const Platz& p = plan_.verzeichnis[k];
        std::string satz;
        if (p.alt == SIZE_MAX) {
            satz = ZentralSatz(neu_[neuIndex_[p.neu]].satz);
        } else {
            const AltesArchiv::Eintrag& e = alt->eintraege_[p.alt];
            if (!alte)
                alte.emplace(alt->fd_, alt->vz_.verzeichnisAnfang, alt->vz_.verzeichnisGroesse);
            errno = 0;
            const unsigned char* r = alte->Satz(e.satz, e.satzLaenge);
            if (!r)
                return errno ? errno : EIO;
            satz = p.name.isEmpty() ? std::string(reinterpret_cast<const char*>(r), e.satzLaenge)
                                    : SatzUmbenannt(r, e.satzLaenge, p.name);
            if (kopf_[p.alt] != e.kopf &&
                !SatzVerlegen(reinterpret_cast<unsigned char*>(satz.data()), satz.size(),
                              kopf_[p.alt]))
                return EINVAL;
        }
        if (!aus.Schreiben(satz.data(), satz.size()))
            return aus.fehler;
    }
    const std::string schluss = Schluss(plan_.verzeichnis.size(), anfang, aus.position - anfang,
                                        alt ? alt->kommentar_ : QByteArray());
    if (!aus.Schreiben(schluss.data(), schluss.size()) || !aus.Leeren())
        return aus.fehler;
    return 0;
}

Geschrieben ArchivSchreiben(const QByteArray& ziel, const Schreibplan& plan, Rahmen& rahmen,
                            int* fehler, QString* eintrag) {
    ArchivSchreiber schreiber(plan, rahmen);
    if (plan.alt && !plan.alt->leer() && schreiber.Unveraendert())
        return Geschrieben::Erledigt;
    if (plan.verzeichnis.empty() && !(plan.leerBehalten && plan.alt && !plan.alt->leer())) {
        // No entries left: the archive file is removed (an empty file that
        // was to become one, too), and a new archive is not made.
        if (plan.alt && ::unlink(ziel.constData()) != 0 && errno != ENOENT) {
            *fehler = errno;
            return Geschrieben::Fehlgeschlagen;
        }
        return Geschrieben::Erledigt;
    }

    // The workers compress the new files in the writer's order while the
    // old bytes are copied.
    Presse presse(rahmen);
    presse.Starten(schreiber.Vorbereiten(presse), rahmen.threads);

    // The new file beside the old one, with its mode: unnamed while written
    // where the file system allows, never an existing file.
    NeuesArchiv neu;
    if (!neu.Anlegen(ziel, plan.modus)) {
        *fehler = errno;
        return Geschrieben::Fehlgeschlagen;
    }
    // The old archive's owner, group, mode and extended attributes.
    if (plan.alt && plan.alt->fd() >= 0) {
        if (const int nummer = EigenschaftenUebernehmen(plan.alt->fd(), neu.fd())) {
            *fehler = nummer;
            return Geschrieben::Fehlgeschlagen;
        }
    }
    schreiber.klonbar_ = KannKlonen(neu.fd());
    const bool kopieren = plan.alt && !plan.alt->leer();
    int nummer = kopieren ? schreiber.Kopieren(nullptr) : 0;
    // The blocks for the kept bytes at once: on ext4 the copy runs markedly
    // faster into blocks allocated beforehand than with allocation at
    // writeback. Exactly what the copy writes, never more: blocks beyond
    // the end of the finished file would stay taken. Where the file system
    // clones the kept bytes instead (XFS, btrfs), the clone puts the old
    // file's blocks in place of the reserved ones, which are freed: the
    // reservation costs no sharing and, measured on XFS, no time.
    if (!nummer && schreiber.umfang() > 0)
        ::fallocate(neu.fd(), FALLOC_FL_KEEP_SIZE, 0, off_t(schreiber.umfang()));

    Ausgabe aus(neu.fd());
    if (!nummer)
        nummer = schreiber.VornSchreiben(aus);
    if (!nummer && kopieren)
        nummer = schreiber.Kopieren(&aus);
    if (!nummer)
        nummer = schreiber.NeueSchreiben(aus, presse);
    if (!nummer)
        nummer = schreiber.Verzeichnis(aus);
    presse.Anhalten();
    // A stop asked for while the last bytes were written still counts.
    if (!nummer && rahmen.abgebrochen())
        nummer = ECANCELED;
    // Complete: it takes the old archive's place in one step; no fsync,
    // as none was ever done on this path.
    if (!nummer && !neu.Einsetzen(plan.alt != nullptr || plan.ersetzen))
        nummer = errno;
    if (!nummer)
        return Geschrieben::Erledigt;
    neu.Verwerfen();
    if (nummer == ECANCELED || presse.abgebrochen() || rahmen.abgebrochen())
        return Geschrieben::Abgebrochen;
    *fehler = nummer;
    if (eintrag)
        *eintrag = schreiber.fehlerName_;
    return Geschrieben::Fehlgeschlagen;
}
