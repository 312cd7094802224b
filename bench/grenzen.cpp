/*
 * Measures the wall time libdeflate alone needs to inflate an archive's Deflate entries or to
 * deflate a folder's files, with the work spread over several threads. Both functions read all
 * input into memory and allocate outputs before the clock starts, then hand Verteilt a job per
 * item. Each job creates and frees its own libdeflate object; the threads share only the input,
 * their separate output slots and atomic counters.
 */
#include "grenzen.h"

#include "durchsatz.h"

#include <libdeflate.h>

#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Runs `arbeit(k)` for k in [0, anzahl) on `threads` threads, each taking
// the next k; the wall seconds it took.
template <typename F> double Verteilt(std::size_t anzahl, int threads, F arbeit) {
    // Each fetch-and-increment hands out one index, and an index at or past anzahl stops the
    // thread, so every k runs exactly once however the threads race.
    std::atomic<std::size_t> naechster{0};
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> alle;
    // A thread count below 1 still gives one worker.
    for (int i = 0; i < std::max(1, threads); ++i)
        alle.emplace_back([&] {
            for (std::size_t k; (k = naechster++) < anzahl;)
                arbeit(k);
        });
    // The joins lie inside the timed span, so the result lasts until the last item has finished.
    for (std::thread& t : alle)
        t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

bool InflateGrenze(const QString& archiv, int threads, double& sekunden) {
    std::vector<Eintrag> eintraege = EintraegeLesen(archiv, 8);
    if (eintraege.empty())
        return false;
    // Largest first, so the longest inflations start early and small ones fill idle threads at the
    // end.
    std::sort(eintraege.begin(), eintraege.end(),
              [](const Eintrag& a, const Eintrag& b) { return a.groesse > b.groesse; });
    std::uint64_t gesamt = 0;
    // Each entry gets its own output buffer of its plain size, allocated before timing so only the
    // inflating is measured.
    std::vector<std::vector<unsigned char>> ziele(eintraege.size());
    for (std::size_t i = 0; i < eintraege.size(); ++i) {
        ziele[i].resize(std::size_t(eintraege[i].groesse));
        gesamt += eintraege[i].groesse;
    }
    std::atomic<bool> ok{true};
    sekunden = Verteilt(eintraege.size(), threads, [&](std::size_t k) {
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        const Eintrag& e = eintraege[k];
        // With no actual-size pointer, libdeflate succeeds only when the output fills the buffer
        // exactly, so a wrong size fails like a CRC mismatch does.
        const bool gut = d &&
                         libdeflate_deflate_decompress(
                             d, e.roh.constData(), std::size_t(e.roh.size()), ziele[k].data(),
                             ziele[k].size(), nullptr) == LIBDEFLATE_SUCCESS &&
                         libdeflate_crc32(0, ziele[k].data(), ziele[k].size()) == e.crc;
        if (!gut)
            ok = false;
        if (d)
            libdeflate_free_decompressor(d);
    });
    std::printf("inflate: %zu entries, %.1f MB plain, %d threads, %.3f s\n", eintraege.size(),
                double(gesamt) / 1e6, threads, sekunden);
    return ok;
}

bool DeflateGrenze(const QString& ordner, int threads, double& sekunden) {
    // 4 MiB, that is 4 << 20 bytes.
    constexpr std::size_t Stueck = std::size_t(4) << 20;
    std::vector<QByteArray> dateien;
    QDirIterator it(ordner, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // One unreadable file fails the whole measurement.
        if (!f.open(QIODevice::ReadOnly))
            return false;
        dateien.push_back(f.readAll());
    }
    struct Teil {
        const char* p;
        std::size_t n;
    };
    std::vector<Teil> teile;
    std::uint64_t gesamt = 0;
    for (const QByteArray& d : dateien) {
        // A 10 MiB file gives pieces of 4, 4 and 2 MiB; an empty file adds none but still counts
        // as a file. The pointers stay valid because dateien is not changed afterwards.
        for (qsizetype von = 0; von < d.size(); von += qsizetype(Stueck))
            teile.push_back(
                {d.constData() + von, std::min<std::size_t>(Stueck, std::size_t(d.size() - von))});
        gesamt += std::uint64_t(d.size());
    }
    std::atomic<std::uint64_t> komprimiert{0};
    std::atomic<bool> ok{true};
    sekunden = Verteilt(teile.size(), threads, [&](std::size_t k) {
        libdeflate_compressor* c = libdeflate_alloc_compressor(6);
        std::vector<unsigned char> aus(c ? libdeflate_deflate_compress_bound(c, teile[k].n) : 0);
        const std::size_t n =
            c ? libdeflate_deflate_compress(c, teile[k].p, teile[k].n, aus.data(), aus.size()) : 0;
        if (c)
            libdeflate_free_compressor(c);
        // libdeflate returns 0 when the output did not fit; a missing compressor also leaves 0.
        if (n == 0)
            ok = false;
        komprimiert += n;
    });
    std::printf("deflate level 6: %zu files, %.1f MB to %.1f MB, %d threads, %.3f s\n",
                dateien.size(), double(gesamt) / 1e6, double(komprimiert) / 1e6, threads, sekunden);
    return ok;
}
