/*
 * Tests every entry of an archive by decoding it into a sink that drops the bytes, without writing
 * anything. The caller's thread checks what the directory alone can tell, reads the encrypted
 * headers and asks for passwords. It queues the entries that pass as `Auftrag` records, and only
 * then starts the threads of `Pruefbank`. The threads pull entries through the shared counter
 * `naechster` and record damage under `mutex`. Meanwhile the caller's thread wakes every
 * `FortschrittsTakt` to report progress and pass on a stop request. At the end it merges both
 * lists of damage by entry index.
 */
#include "zip/komponente/entpacken/pruefen.h"

#include "zip/komponente/entpacken/entpackplan.h"
#include "zip/komponente/entpacken/kennwortfrage.h"
#include "zip/komponente/entpacken/senken.h"
#include "zip/komponente/gruende.h"
#include "zip/komponente/lesen/eintragsdaten.h"
#include "zip/komponente/lesen/lokalerkopf.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr auto FortschrittsTakt = std::chrono::milliseconds(50);

// One entry to test; an encrypted one with its checked key, counted from
// 1 in the run's keys (0: none). Held for every entry at once.
struct Auftrag {
    // 32 bits suffice because the plan counts entries in 32 bits.
    std::uint32_t index;
    // Index into the run's key vector plus one, so that 0 can mean unencrypted without a separate
    // flag.
    std::uint32_t schluessel;
};

// What the testing threads share; the rest of a test runs on the caller's
// thread, where questions are asked and progress is reported.
struct Pruefbank {
    const EntpackPlan* plan = nullptr;
    const std::vector<Auftrag>* auftraege = nullptr;
    const std::vector<Schluessel>* schluessel = nullptr;
    int fd = -1;
    Rahmen* rahmen = nullptr;
    // Each thread's final `fetch_add` also counts, so this ends above the number of jobs; readers
    // must clamp it.
    std::atomic<std::size_t> naechster{0};
    std::atomic<std::uint64_t> erledigt{0};
    std::atomic<bool> stopp{false};
    std::mutex mutex;
    std::condition_variable fertig;
    int laufend = 0; // under `mutex`
    // Appended under `mutex` only; read after every thread is joined.
    std::vector<std::pair<std::size_t, QString>> schaeden;

    void Laufen() {
        // One reader per thread: its buffers are not shared, only the file descriptor.
        EintragsLeser leser(fd, plan->dateigroesse);
        VerwerfendeSenke senke;
        for (;;) {
            const std::size_t k = naechster.fetch_add(1);
            // Checked after taking a number, so a stopped run leaves the remaining jobs untested,
            // not recorded as damage.
            if (k >= auftraege->size() || stopp)
                break;
            const Auftrag& a = (*auftraege)[k];
            const ZentralEintrag e = plan->Eintraege().Eintrag(a.index);
            // Keys are numbered from 1, so job key 3 is `(*schluessel)[2]`.
            const Schluessel* s = a.schluessel ? &(*schluessel)[a.schluessel - 1] : nullptr;
            QString grund;
            const auto voran = [this](std::uint64_t n) {
                erledigt += n;
                // Every thread polls the host's cancel flag on each chunk of progress; `stopp`
                // then halts the others at their next chunk or job.
                if (rahmen->abgebrochen())
                    stopp = true;
                return !stopp;
            };
            if (!leser.bereit()) {
                // Without its buffers this thread cannot test anything, so each job it takes is
                // marked damaged with this reason.
                grund = GrundKeinSpeicher();
            } else if (leser.Lesen(e, plan->Grenze(a.index), s, senke, voran, &grund) !=
                       Lesestand::Fehler) {
                // `Gut` and `Abbruch` both leave no damage; only `Fehler` reaches the list.
                continue;
            }
            std::lock_guard<std::mutex> sperre(mutex);
            schaeden.emplace_back(a.index, grund);
        }
        std::lock_guard<std::mutex> sperre(mutex);
        // Decremented under `mutex` together with the notify, so the caller's timed wait cannot
        // miss the last thread finishing.
        --laufend;
        fertig.notify_all();
    }
};

} // namespace

Pruefung ArchivPruefen(const QString& archiv, Rahmen& rahmen, const EintragsTabelle* gefunden) {
    Pruefung ergebnis;
    const EntpackPlan plan = PlanErstellen(archiv, QStringLiteral("*.*"), gefunden);
    // Two directories make the entry list ambiguous, so the test refuses to start, like an
    // unreadable directory.
    if (!plan.verzeichnis.ok() || plan.verzeichnis.zweiVerzeichnisse) {
        ergebnis.grund = VerzeichnisGrund(plan.verzeichnis);
        return ergebnis;
    }
    const int fd = ::open(QFile::encodeName(archiv).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ergebnis.grund = SystemGrund(errno);
        return ergebnis;
    }
    // From here on the directory is known good; damage is reported per entry, not as one reason.
    ergebnis.gelesen = true;
    const EintragsTabelle& eintraege = plan.Eintraege();
    ergebnis.eintraege = qint64(eintraege.size());

    // What the directory alone tells, and the passwords, first, here; the
    // entries that pass go to the threads.
    std::vector<std::pair<std::size_t, QString>> schaeden;
    std::vector<Auftrag> auftraege;
    std::vector<Schluessel> schluessel;
    auftraege.reserve(eintraege.size());
    Kennwortfrage kennwortfrage;
    std::uint64_t gesamt = 0;
    for (std::size_t i = 0; i < eintraege.size(); ++i) {
        const ZentralEintrag e = eintraege.Eintrag(i);
        const std::uint32_t modus = e.unixModus();
        // A folder is recognised by its name or by a directory mode.
        const bool ordner = plan.ordnerName[i] || (!S_ISLNK(modus) && S_ISDIR(modus));
        // Folders without data have nothing to decode and are not damage, so they count among the
        // entries in order.
        if (ordner && e.komprimiert == 0 && !e.beschaedigt)
            continue;
        if (plan.ueberlappt[i]) {
            schaeden.emplace_back(i, Gruende::Ueberlappt());
            continue;
        }
        if (const QString grund = EintragPruefen(e); !grund.isEmpty()) {
            schaeden.emplace_back(i, grund);
            continue;
        }
        // Subtracting only after the first test keeps the unsigned difference from wrapping. For
        // example, with a file of 1000 bytes and a header at 900, the fixed header plus the
        // compressed bytes must fit in the 100 bytes that remain.
        if (e.lokalerKopf > plan.dateigroesse ||
            plan.dateigroesse - e.lokalerKopf < LokalerKopfLaenge + e.komprimiert) {
            schaeden.emplace_back(i, Gruende::HinterDemEnde());
            continue;
        }
        Auftrag a{std::uint32_t(i), 0};
        if (e.verschluesselt()) {
            QString grund;
            DatenLage lage;
            unsigned char kopf[64];
            const std::size_t n = KopfLaenge(e);
            if (!DatenLageLesen(fd, plan.dateigroesse, plan.Grenze(i), e, lage, &grund)) {
                schaeden.emplace_back(i, grund);
                continue;
            }
            // A header longer than the 64-byte buffer is reported as a read error rather than
            // read.
            if (n > sizeof kopf || !GanzLesen(fd, lage.anfang, n, kopf)) {
                schaeden.emplace_back(i, Gruende::Lesefehler());
                continue;
            }
            // All questions are asked here, before any thread starts, so the threads never wait on
            // the user.
            const std::optional<Schluessel> s = kennwortfrage.SchluesselFuer(e, kopf);
            if (!s) {
                schaeden.emplace_back(i, QStringLiteral("Ohne Kennwort nicht geprüft."));
                continue;
            }
            // `schluessel` only grows before the threads start; after that they read it through a
            // pointer and it never moves.
            schluessel.push_back(*s);
            a.schluessel = std::uint32_t(schluessel.size());
        }
        gesamt += e.unkomprimiert;
        auftraege.push_back(a);
    }

    // Large entries first, so that the last piece of work is a small one.
    std::stable_sort(auftraege.begin(), auftraege.end(),
                     [&eintraege](const Auftrag& a, const Auftrag& b) {
                         // Sizes are clamped at `GrossesAuftragAb`, so large entries compare equal
                         // and keep directory order, while smaller ones sort by size descending.
                         // For example, 5 MiB, 2 MiB, 100 KiB and 300 KiB become 5, 2, 300 KiB,
                         // 100 KiB.
                         return std::min(eintraege.Unkomprimiert(a.index), GrossesAuftragAb) >
                                std::min(eintraege.Unkomprimiert(b.index), GrossesAuftragAb);
                     });
    Pruefbank bank;
    bank.plan = &plan;
    bank.auftraege = &auftraege;
    bank.schluessel = &schluessel;
    bank.fd = fd;
    bank.rahmen = &rahmen;
    const int anzahl =
        int(std::min<std::size_t>(std::size_t(std::max(1, rahmen.threads)), auftraege.size()));
    bank.laufend = anzahl;
    std::vector<std::thread> threads;
    for (int t = 0; t < anzahl; ++t)
        threads.emplace_back([&bank] { bank.Laufen(); });
    const auto melden = [&] {
        if (!rahmen.fortschritt || auftraege.empty())
            return;
        // The clamp and `k - 1` name the last job a thread took. For example, `naechster` 7 points
        // at the seventh job, index 6.
        const std::size_t k = std::min(bank.naechster.load(), auftraege.size());
        const std::size_t index = auftraege[k == 0 ? 0 : k - 1].index;
        rahmen.fortschritt(qint64(bank.erledigt), qint64(gesamt), eintraege.Name(index));
    };
    melden();
    {
        std::unique_lock<std::mutex> sperre(bank.mutex);
        // The lock is released around `melden` so that threads recording damage or finishing are
        // not held up by the host's progress callback.
        while (bank.laufend > 0) {
            bank.fertig.wait_for(sperre, FortschrittsTakt);
            // A thread may finish during the timed wait; reporting again after that would name an
            // entry past the end.
            if (bank.laufend == 0)
                break;
            sperre.unlock();
            melden(); // the host takes a stop request here
            if (rahmen.abgebrochen())
                bank.stopp = true;
            sperre.lock();
        }
    }
    for (std::thread& t : threads)
        t.join();
    ::close(fd);

    // A cancel raised after the threads checked their last progress is still counted.
    ergebnis.abgebrochen = bank.stopp || rahmen.abgebrochen();
    schaeden.insert(schaeden.end(), bank.schaeden.begin(), bank.schaeden.end());
    // Pre-check damage and thread damage arrive in separate lists and in thread order; sorting by
    // index gives directory order.
    std::sort(schaeden.begin(), schaeden.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, grund] : schaeden)
        ergebnis.schaeden.append(QStringLiteral("%1: %2").arg(eintraege.Name(index), grund));
    // Skipped folders, and entries left untested after a stop, count as in order.
    ergebnis.inOrdnung = ergebnis.eintraege - qint64(schaeden.size());
    return ergebnis;
}
