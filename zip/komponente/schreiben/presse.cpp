/*
 * Compresses the files of an add with a pool of worker threads while the archive writer takes the
 * results in its own order. Aufnehmen records each file and decides whether a large file is
 * stored. Starten then cuts every file into StueckGroesse pieces, lists them in arbeit_ in writer
 * order and starts the workers. Each worker claims the next piece under mutex_, reads it, CRCs it,
 * deflates or keeps it, and marks it fertig. For each piece the writer calls Abwarten, then
 * Weiter, then TeilGeschrieben, which frees the piece and lowers imVorlauf_ so that workers held
 * back by the read-ahead bound go on.
 */
#include "zip/komponente/schreiben/presse.h"
#include "zip/komponente/lesen/lokalerkopf.h"
#include "zip/komponente/schreiben/deflatestuecke.h"

#include <libdeflate.h>
#include <zlib.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How many plain bytes may be read or compressed ahead of the writer: at
// least this many, and four pieces for each worker, so that every worker
// has work while the writer waits for the oldest piece.
constexpr std::uint64_t VorlaufMindestens = std::uint64_t(64) << 20;
// libdeflate's level 6 compresses at least as well as zlib's default (6),
// which Info-ZIP zip uses.
constexpr int DeflateStufe = 6;
// Pieces that look already compressed gain the same few bytes from level 1
// as from level 6, at a fraction of the time.
constexpr int DeflateStufeDicht = 1;
// Both the least gap between two progress reports and the step in which Abwarten wakes to report
// and to poll for a stop.
constexpr auto FortschrittsTakt = std::chrono::milliseconds(50);

} // namespace

int QuelleOeffnen(const QString& pfad, dev_t geraet, ino_t inode) {
    // O_NOFOLLOW makes the open fail when the name itself is a symlink; fstat then checks that
    // device and inode still match the walk's.
    const int fd = ::open(QFile::encodeName(pfad).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_dev != geraet || st.st_ino != inode) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

// Needs every sample to reach 7.9 bits of byte entropy. With n = 100000, four 16384-byte samples
// start at 0, 27872, 55744 and 83616; with n = 10000 there is one sample of all 10000 bytes.
bool SiehtVerdichtetAus(const unsigned char* daten, std::size_t n) {
    constexpr std::size_t Probe = 16384;
    constexpr double Schwelle = 7.9; // bits per byte
    if (n < 4096)
        return false;
    const std::size_t probe = std::min(n, Probe);
    const int stellen = n >= 4 * probe ? 4 : 1;
    for (int s = 0; s < stellen; ++s) {
        const unsigned char* a =
            daten + (n - probe) * std::size_t(s) / std::size_t(std::max(1, stellen - 1));
        std::uint32_t haeufigkeit[256] = {};
        for (std::size_t i = 0; i < probe; ++i)
            ++haeufigkeit[a[i]];
        double bits = 0;
        for (std::uint32_t h : haeufigkeit)
            if (h)
                bits -= double(h) * std::log2(double(h) / double(probe));
        if (bits / double(probe) < Schwelle)
            return false;
    }
    return true;
}

bool DateiSiehtVerdichtetAus(int fd, std::uint64_t groesse) {
    constexpr std::size_t Probe = 16384;
    constexpr int Stellen = 16;
    if (groesse < Stellen * Probe)
        return false;
    std::unique_ptr<unsigned char[]> probe(new unsigned char[Probe]);
    for (int s = 0; s < Stellen; ++s) {
        // The 16 samples run evenly from offset 0 to groesse - Probe. A failed read counts as not
        // compressed, so the file is deflated instead.
        const std::uint64_t ab = (groesse - Probe) * std::uint64_t(s) / (Stellen - 1);
        if (!GanzLesen(fd, ab, Probe, probe.get()) || !SiehtVerdichtetAus(probe.get(), Probe))
            return false;
    }
    return true;
}

// Only the last piece is shorter: at 10 MiB, piece 2 holds 10 - 8 = 2 MiB. An empty file's only
// piece holds 0 bytes.
std::uint64_t Presse::TeilGroesse(const Arbeit& a) const {
    const Paket& p = pakete[a.paket];
    return std::min<std::uint64_t>(StueckGroesse,
                                   p.groesse - std::uint64_t(a.teil) * StueckGroesse);
}

std::size_t Presse::Aufnehmen(const QString& pfad, const QString& eintrag, const struct stat& st) {
    Paket& p = pakete.emplace_back();
    p.pfad = pfad;
    p.eintrag = eintrag;
    p.groesse = std::uint64_t(st.st_size);
    p.zeit = st.st_mtime;
    p.geraet = st.st_dev;
    p.inode = st.st_ino;
    // Files of one piece are not sampled here; Arbeiten stores them when deflate does not shrink
    // them.
    if (p.groesse > StueckGroesse) {
        const int fd = QuelleOeffnen(pfad, st.st_dev, st.st_ino);
        if (fd >= 0) { // else the workers report it
            p.speichern = DateiSiehtVerdichtetAus(fd, p.groesse);
            ::close(fd);
        }
    }
    return pakete.size() - 1;
}

void Presse::Starten(std::uint64_t gesamt, int threads) {
    gesamt_ = gesamt;
    erste_.assign(pakete.size(), 0);
    for (std::size_t paket = 0; paket < pakete.size(); ++paket) {
        Paket& p = pakete[paket];
        const std::size_t anzahl =
            std::max<std::size_t>(1, std::size_t((p.groesse + StueckGroesse - 1) / StueckGroesse));
        p.teile.resize(anzahl);
        // Files added after this call get no pieces in arbeit_, so every Aufnehmen call must come
        // first.
        erste_[paket] = arbeit_.size();
        for (std::size_t k = 0; k < anzahl; ++k)
            arbeit_.push_back({paket, k});
    }
    const int anzahl =
        int(std::min<std::size_t>(std::size_t(std::max(1, threads)), arbeit_.size()));
    vorlauf_ =
        std::max<std::uint64_t>(VorlaufMindestens, std::uint64_t(anzahl) * 4 * StueckGroesse);
    for (int i = 0; i < anzahl; ++i)
        threads_.emplace_back([this] { Arbeiten(); });
}

void Presse::Anhalten() {
    {
        std::lock_guard<std::mutex> sperre(mutex_);
        // Set under the mutex so that a worker between its predicate check and its wait cannot
        // miss the wake-up.
        ende_ = true;
    }
    wechsel_.notify_all();
    for (std::thread& t : threads_)
        t.join();
    // Cleared so that a second call, as from the destructor, joins nothing.
    threads_.clear();
}

void Presse::Arbeiten() {
    // Allocated once per worker. If either allocation fails, every piece the worker claims still
    // finishes, with ENOMEM.
    libdeflate_compressor* presse = libdeflate_alloc_compressor(DeflateStufe);
    libdeflate_compressor* schnell = libdeflate_alloc_compressor(DeflateStufeDicht);
    std::unique_ptr<unsigned char[]> roh;
    for (;;) {
        std::size_t platz;
        {
            std::unique_lock<std::mutex> sperre(mutex_);
            // The writer's next piece is always taken; others only within
            // the read-ahead bound.
            wechsel_.wait(sperre, [this] {
                // The writer's next unwritten piece passes even beyond the bound. Otherwise a
                // piece larger than the room left could stall both sides.
                return ende_ || naechster_ >= arbeit_.size() || naechster_ == geschriebenBis_ ||
                       imVorlauf_ + TeilGroesse(arbeit_[naechster_]) <= vorlauf_;
            });
            if (ende_ || naechster_ >= arbeit_.size())
                break;
            platz = naechster_++;
            // Counts plain bytes; TeilGeschrieben subtracts the same TeilGroesse.
            imVorlauf_ += TeilGroesse(arbeit_[platz]);
        }
        const Arbeit a = arbeit_[platz];
        Paket& p = pakete[a.paket];
        const std::size_t n = std::size_t(TeilGroesse(a));
        const bool letztes = a.teil + 1 == p.teile.size();
        // Errors never skip the finishing block below: the piece is still marked fertig, so
        // Abwarten returns and sees p.fehler.
        int fehler = presse && schnell ? 0 : ENOMEM;
        if (!fehler && rahmen_.abgebrochen())
            fehler = ECANCELED;
        if (!fehler && !roh && !p.speichern) {
            roh.reset(new (std::nothrow) unsigned char[StueckGroesse]);
            if (!roh)
                fehler = ENOMEM;
        }
        std::unique_ptr<unsigned char[]> daten;
        std::size_t laenge = 0;
        std::uint32_t crc = 0;
        bool gespeichert = false;
        // A stored file's piece is read straight into the buffer the writer
        // takes; a deflated one into this worker's buffer.
        if (!fehler && p.speichern) {
            daten.reset(new (std::nothrow) unsigned char[n]);
            if (!daten)
                fehler = ENOMEM;
        }
        unsigned char* ziel = p.speichern ? daten.get() : roh.get();
        if (!fehler) {
            const int fd = QuelleOeffnen(p.pfad, p.geraet, p.inode);
            if (fd < 0) {
                fehler = errno;
            } else {
                if (!GanzLesen(fd, std::uint64_t(a.teil) * StueckGroesse, n, ziel)) {
                    fehler = errno;
                    struct stat jetzt;
                    // A file now shorter than when Aufnehmen saw it reports QuelleGeschrumpft
                    // instead of the read's errno.
                    if (::fstat(fd, &jetzt) == 0 && std::uint64_t(jetzt.st_size) < p.groesse)
                        fehler = QuelleGeschrumpft;
                }
                ::close(fd);
            }
        }
        if (!fehler && p.speichern) {
            crc = std::uint32_t(libdeflate_crc32(0, ziel, n));
            laenge = n;
        } else if (!fehler) {
            crc = std::uint32_t(libdeflate_crc32(0, roh.get(), n));
            // Each piece is judged on its own, so a dense piece of an otherwise deflated file gets
            // level 1.
            libdeflate_compressor* c = SiehtVerdichtetAus(roh.get(), n) ? schnell : presse;
            const std::size_t raum = StueckRaum(c, n);
            daten.reset(new (std::nothrow) unsigned char[raum]);
            // A zero length, from a failed allocation or from StueckDeflaten, counts as ENOMEM.
            laenge = daten ? StueckDeflaten(c, roh.get(), n, letztes, daten.get(), raum) : 0;
            if (laenge == 0)
                fehler = ENOMEM;
            // A file of one piece that deflate does not shrink (a few
            // bytes grow by the block's header) is stored as it is.
            if (!fehler && p.teile.size() == 1 && laenge >= n) {
                std::memcpy(daten.get(), roh.get(), n);
                laenge = n;
                gespeichert = true;
            }
        }
        {
            std::lock_guard<std::mutex> sperre(mutex_);
            Teil& t = p.teile[a.teil];
            t.daten = std::move(daten);
            t.laenge = laenge;
            t.crc = crc;
            t.gespeichert = gespeichert;
            t.fertig = true;
            // The first error of a file is kept; later ones are dropped.
            if (fehler && !p.fehler)
                p.fehler = fehler;
        }
        wechsel_.notify_all();
    }
    if (presse)
        libdeflate_free_compressor(presse);
    if (schnell)
        libdeflate_free_compressor(schnell);
}

void Presse::Melden(bool sofort) {
    const auto jetzt = std::chrono::steady_clock::now();
    // Adds the written share of the current piece, scaled from deflate bytes to plain bytes. For
    // example, a 4 MiB piece deflated to 2 MiB with 1 MiB written adds 2 MiB.
    std::uint64_t teil = erledigt_;
    if (aktuell_ && !aktuell_->ganz() && aktuell_->gelesen > 0) {
        const Teil& t = aktuell_->teile[aktuell_->teil];
        const std::uint64_t groesse = std::min<std::uint64_t>(
            StueckGroesse, aktuell_->groesse - std::uint64_t(aktuell_->teil) * StueckGroesse);
        if (t.laenge > 0)
            teil += groesse * aktuell_->gelesen / t.laenge;
    }
    if (!sofort && jetzt - letzteMeldung_ < FortschrittsTakt &&
        teil - zuletztGemeldet_ < gesamt_ / 100 + 1)
        return;
    letzteMeldung_ = jetzt;
    zuletztGemeldet_ = teil;
    if (rahmen_.fortschritt)
        rahmen_.fortschritt(qint64(teil), qint64(gesamt_),
                            aktuell_ ? aktuell_->eintrag : QString());
}

int Presse::Abwarten(std::size_t paket, std::size_t k) {
    Paket& p = pakete[paket];
    // Makes Melden name this entry and count its partial piece.
    aktuell_ = &p;
    std::unique_lock<std::mutex> sperre(mutex_);
    while (!p.teile[k].fertig) {
        wechsel_.wait_for(sperre, FortschrittsTakt);
        if (p.teile[k].fertig)
            break;
        // The mutex is released while the callback runs, so workers can finish pieces meanwhile.
        sperre.unlock();
        Melden(true);
        if (rahmen_.abgebrochen())
            abgebrochen_ = true;
        sperre.lock();
        if (abgebrochen_)
            return ECANCELED;
    }
    // An error in any piece of the file fails the whole file, even when piece k itself was read.
    return p.fehler;
}

void Presse::Weiter(std::size_t paket, std::size_t gelesen) {
    pakete[paket].gelesen = gelesen;
    Melden(false);
}

void Presse::TeilGeschrieben(std::size_t paket) {
    Paket& p = pakete[paket];
    // Calls after the file's last piece change nothing.
    if (p.ganz())
        return;
    Teil& t = p.teile[p.teil];
    const std::uint64_t n = TeilGroesse({paket, p.teil});
    // crc32_combine appends the piece's CRC over its n plain bytes to the running CRC; the first
    // piece takes its own CRC.
    p.crc = p.teil == 0 ? t.crc : std::uint32_t(crc32_combine(p.crc, t.crc, z_off_t(n)));
    p.komprimiert += t.laenge;
    {
        std::lock_guard<std::mutex> sperre(mutex_);
        t.daten.reset();
        imVorlauf_ -= n;
        // Places before erste_[paket] + p.teil + 1 are now written, which lets Arbeiten's
        // predicate admit the writer's next piece.
        geschriebenBis_ = std::max(geschriebenBis_, erste_[paket] + p.teil + 1);
    }
    wechsel_.notify_all();
    erledigt_ += n;
    ++p.teil;
    p.gelesen = 0;
    // A finished file is no longer the current one, so Melden adds no partial piece for it.
    if (p.ganz())
        aktuell_ = nullptr;
    Melden(false);
}
