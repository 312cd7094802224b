/*
 * Runs the worker threads of an extraction. The caller fills the bank's `auftraege` vector while
 * the workers run and makes entries visible through `Freigeben`. Each `Werker` claims positions
 * from `naechster`: a run of `Nachbarn` for a small released entry, otherwise one. It waits in
 * `Abwarten` until that position is released and writes the entry through a `DateiSenke` into a
 * `NeueDatei` that is named only once the reader accepted the data. Problems go to the bank under
 * its mutex, and the last act of each worker is to decrement `laufend` and wake `fertig`. Free
 * helpers give an extracted file its mode bits and its modification time.
 */
#include "zip/komponente/entpacken/werker.h"

#include "zip/komponente/entpacken/entpackplan.h"
#include "zip/komponente/entpacken/senken.h"
#include "zip/komponente/format/eintragspfad.h"
#include "zip/komponente/format/eintragszeit.h"
#include "zip/komponente/gruende.h"
#include "zip/komponente/lesen/eintragsdaten.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One worker thread: its own folder handles, its own file handle on the
// archive, its own reader with its buffers.
class Werker {
public:
    // `fd_` is declared before `leser_`, so the reader is built with the descriptor already opened
    // (or -1).
    explicit Werker(Werkbank& bank)
        : bank_(bank), fd_(::open(bank.archivName.constData(), O_RDONLY | O_CLOEXEC)),
          leser_(fd_, bank.dateigroesse) {}
    ~Werker() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    void Laufen();

private:
    void Schreiben(const Auftrag& a);

    Werkbank& bank_;
    ZielOrdner ziel_;
    DateiZeit zeit_;
    int fd_;
    EintragsLeser leser_;
};

void Werker::Laufen() {
    QString grund;
    // Captured first, before later calls in this method can overwrite `errno`.
    const int offenFehler = fd_ < 0 ? errno : 0;
    const bool bereit = fd_ >= 0 && leser_.bereit() && ziel_.OeffnenWie(*bank_.ziel, &grund);
    // `ENOMEM` stands in only when neither the open nor the folder step left a reason, i.e. when
    // the reader lacks its buffers.
    if (!bereit && grund.isEmpty())
        grund = SystemGrund(offenFehler ? offenFehler : ENOMEM);
    const Auftrag* auftraege = bank_.auftraege->data();
    const EintragsTabelle& eintraege = bank_.plan->Eintraege();
    bool ende = false;
    while (!ende) {
        const std::size_t von = bank_.naechster.load(std::memory_order_relaxed);
        // Peeking at `naechster` and claiming with `fetch_add` are separate steps, so another
        // worker may claim in between. A run may then reach past `bereit` or include a large
        // entry; `Abwarten` covers both.
        const std::size_t schritt =
            von < bank_.bereit.load(std::memory_order_acquire) &&
                    eintraege.Unkomprimiert(auftraege[von].index) < GrossesAuftragAb
                ? Nachbarn
                : 1;
        const std::size_t anfang = bank_.naechster.fetch_add(schritt);
        for (std::size_t k = anfang; k < anfang + schritt; ++k) {
            // False once every job is released and `k` lies beyond them, which ends this worker.
            if (!bank_.Abwarten(k) || bank_.Abbruch()) {
                ende = true;
                break;
            }
            bank_.aktuell = k;
            // A worker that could not get ready still takes its jobs and reports each one, so no
            // entry is dropped silently.
            if (!bereit) {
                bank_.Problem(auftraege[k].index, grund);
                continue;
            }
            Schreiben(auftraege[k]);
        }
    }
    // Buffers and folder handles are released before signalling, so the waiting caller sees
    // everything finished when `laufend` reaches 0.
    leser_.PufferFreigeben();
    ziel_.OrdnerAbschliessen();
    std::lock_guard<std::mutex> sperre(bank_.mutex);
    --bank_.laufend;
    bank_.fertig.notify_all();
}

void Werker::Schreiben(const Auftrag& a) {
    QString grund;
    const ZentralEintrag e = bank_.plan->Eintraege().Eintrag(a.index);
    const QStringList teile = PfadFuerEintrag(e.name).teile;
    // Folders are opened for every path part except the last, which becomes the file's name.
    const int ordner = ziel_.Ordner(teile, teile.size() - 1, &grund);
    if (ordner < 0) {
        bank_.Problem(a.index, grund);
        return;
    }
    NeueDatei datei;
    const std::uint32_t rechte = DateiRechte(e.unixModus(), ziel_.Umaske(), e.verschluesselt());
    if (!datei.Anlegen(ordner, &grund, rechte, ziel_.Umaske())) {
        bank_.Problem(a.index, grund);
        return;
    }
    DateiSenke senke(datei);
    const auto voran = [this](std::uint64_t n) {
        bank_.erledigt += n;
        return !bank_.Abbruch();
    };
    switch (
        leser_.Lesen(e, bank_.plan->Grenze(a.index), a.schluessel.get(), senke, voran, &grund)) {
    case Lesestand::Gut:
        break;
    case Lesestand::Fehler:
        bank_.Problem(a.index, grund);
        return; // `datei` removes its temporary file
    // A stop records no problem; the file is never finished and so never given its name.
    case Lesestand::Abbruch:
        return;
    }
    if (!datei.Abschliessen(teile.last(), rechte, zeit_.Von(e), &grund))
        bank_.Problem(a.index, grund);
}

} // namespace

std::uint32_t DateiRechte(std::uint32_t modus, std::uint32_t umaske, bool verschluesselt) {
    // Only permission bits survive. For example, mode 0100755 with umask 022 gives 0755; no stored
    // bits give 0644 & ~022 = 0644.
    const std::uint32_t rechte = ((modus & 0777) ? (modus & 0777) : 0644) & ~umaske & 0777;
    // 0755 becomes 0600.
    return verschluesselt ? rechte & 0600 : rechte;
}

Zeitpunkt DateiZeit::Von(const ZentralEintrag& e) {
    if (e.zeitUtc)
        return e.utc;
    if (!DosZeitGueltig(e.dosDatum, e.dosZeit))
        return Zeitpunkt::Keiner(); // a date that cannot exist is not set
    const std::uint32_t dos = (std::uint32_t(e.dosDatum) << 16) | e.dosZeit;
    // The nonzero test keeps the cache's initial zero from answering for a stamp never converted.
    if (dos == letzteDos_ && dos != 0)
        return letzte_;
    std::tm tm{};
    tm.tm_isdst = -1;
    tm.tm_year = ((e.dosDatum >> 9) & 127) + 1980 - 1900;
    tm.tm_mon = ((e.dosDatum >> 5) & 15) - 1;
    tm.tm_mday = e.dosDatum & 31;
    tm.tm_hour = (e.dosZeit >> 11) & 31;
    tm.tm_min = (e.dosZeit >> 5) & 63;
    // The DOS field stores seconds halved in 5 bits: field 29 gives 58 seconds.
    tm.tm_sec = (e.dosZeit << 1) & 62;
    const std::time_t t = std::mktime(&tm);
    // A failed conversion returns no time and is not cached.
    if (t == std::time_t(-1))
        return Zeitpunkt::Keiner();
    letzteDos_ = dos;
    letzte_ = t;
    return letzte_;
}

void Werkbank::Freigeben(std::size_t bis, bool letzte) {
    {
        std::lock_guard<std::mutex> sperre(mutex);
        // Stored under `mutex` so that a worker testing the wait predicate cannot miss it; release
        // pairs with the workers' acquire, so jobs below `bis` are fully written when seen.
        bereit.store(bis, std::memory_order_release);
        // Once set, it stays set.
        alleBereit = alleBereit || letzte;
    }
    nachschub.notify_all();
}

bool Werkbank::Abwarten(std::size_t k) {
    // Fast path: positions already released need no lock.
    if (k < bereit.load(std::memory_order_acquire))
        return true;
    std::unique_lock<std::mutex> sperre(mutex);
    nachschub.wait(sperre,
                   [&] { return k < bereit.load(std::memory_order_acquire) || alleBereit; });
    return k < bereit.load(std::memory_order_acquire);
}

void Werkbank::Problem(std::size_t index, const QString& grund) {
    std::lock_guard<std::mutex> sperre(mutex);
    probleme.push_back({index, grund});
}

bool Werkbank::Abbruch() {
    // Polls the host on every call; `stopp` stays set once raised.
    if (rahmen->abgebrochen())
        stopp = true;
    return stopp.load(std::memory_order_relaxed);
}

void WerkerLaufen(Werkbank& bank) {
    // The worker's descriptor, buffers and folders live exactly as long as this call.
    Werker(bank).Laufen();
}
