/*
 * Measures how fast a ZIP archive's entries decode, in the CPU time of the thread doing the work.
 * EintraegeLesen loads the whole archive into memory and uses each entry's local header to cut out
 * its stored stream. Deflate64Durchsatz first decodes those streams once in 256 KiB pieces,
 * checking size and CRC and keeping the plain bytes, which it deflates again with libdeflate. It
 * then times both decoders over several rounds. AllesDekodieren instead feeds every entry of an
 * extraction plan through the component's reader into a sink that only sums length and CRC.
 */
#include "durchsatz.h"

#include "zip/komponente/entpacken/entpackplan.h"
#include "zip/komponente/format/kleinendian.h"
#include "zip/komponente/lesen/eintragsdaten.h"
#include "zip/komponente/lesen/verzeichnislesen.h"
#include "zip/komponente/methoden/fabrik.h"

#include <libdeflate.h>

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t Stueck = 256 * 1024; // the extraction's piece size
// The fastest of several rounds in the thread's CPU time: the machine is
// shared, and what others run shows in wall time, not in the decoders.
constexpr int Runden = 7;

// Counts only the calling thread's CPU time, so waits and other processes' work stay out of the
// figures; seconds and nanoseconds are joined into one double.
double CpuSekunden() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Decodes one stream in pieces into `aus`, keeping the bytes when `klar` is
// given, their CRC when `crc` is.
bool Dekodieren(const Eintrag& e, std::vector<unsigned char>& aus, QByteArray* klar,
                std::uint32_t* crc = nullptr) {
    auto d = DekodiererFuer({e.methode, e.flags, e.groesse});
    if (!d) {
        std::fprintf(stderr, "FEHLER Methode %s\n", qPrintable(MethodenName(e.methode)));
        return false;
    }
    const auto* ein = reinterpret_cast<const unsigned char*>(e.roh.constData());
    const std::size_t gesamt = std::size_t(e.roh.size());
    std::size_t pos = 0;
    for (;;) {
        // Each turn offers at most one piece starting at the first unconsumed byte, since pos
        // advances by what the decoder took (v), not by n. With 600 KiB stored, the first piece is
        // 256 KiB; the final flag is set once the piece reaches the end of the data.
        const std::size_t n = std::min(Stueck, gesamt - pos);
        std::size_t v = 0, k = 0;
        // The output buffer is reused on every turn, so the k bytes just written must be appended
        // or folded into the CRC before the next call overwrites them.
        const auto stand =
            d->Dekodieren(ein + pos, n, v, aus.data(), aus.size(), k, pos + n == gesamt);
        pos += v;
        if (klar)
            klar->append(reinterpret_cast<const char*>(aus.data()), qsizetype(k));
        if (crc)
            *crc = std::uint32_t(libdeflate_crc32(*crc, aus.data(), k));
        if (stand == Dekodierer::Stand::Ende)
            return true;
        if (stand == Dekodierer::Stand::Fehler) {
            std::fprintf(stderr, "FEHLER %s\n", qPrintable(d->Grund()));
            return false;
        }
    }
}

// Adds up the length and CRC of what it is given.
class CrcSenke : public Senke {
public:
    bool Schreiben(const unsigned char* daten, std::size_t n, QString*) override {
        // The running value starts at zero, the CRC of no bytes for libdeflate_crc32, so calls
        // made in order give the CRC of all bytes together.
        crc = std::uint32_t(libdeflate_crc32(crc, daten, n));
        laenge += n;
        return true;
    }
    std::uint32_t crc = 0;
    std::uint64_t laenge = 0;
};

} // namespace

std::vector<Eintrag> EintraegeLesen(const QString& archiv, int methode) {
    std::vector<Eintrag> eintraege;
    QFile f(archiv);
    if (!f.open(QIODevice::ReadOnly))
        return eintraege;
    const QByteArray datei = f.readAll();
    const auto* b = reinterpret_cast<const unsigned char*>(datei.constData());
    ZentralverzeichnisLesen(archiv, [&](const ZentralEintrag& z) {
        // Skips entries of another method, encrypted ones, and those whose 30 fixed local header
        // bytes would run past the end of the file.
        if ((methode >= 0 && z.methode != methode) || z.verschluesselt() ||
            z.lokalerKopf + 30 > std::uint64_t(datei.size()))
            return;
        // Stored data begins after the local header's 30 fixed bytes plus its file name length (at
        // offset 26) and extra field length (at offset 28), both read little-endian.
        const std::uint64_t ab =
            z.lokalerKopf + 30 + L16(b + z.lokalerKopf + 26) + L16(b + z.lokalerKopf + 28);
        eintraege.push_back({z.methode,
                             z.flags,
                             datei.mid(qsizetype(ab), qsizetype(z.komprimiert)),
                             {},
                             {},
                             z.unkomprimiert,
                             z.crc});
    });
    return eintraege;
}

bool Deflate64Durchsatz(const QString& archiv, double& verhaeltnis) {
    // Method 9 is Deflate64 in the ZIP format.
    std::vector<Eintrag> eintraege = EintraegeLesen(archiv, 9);
    if (eintraege.empty())
        return false;

    // Once to check each entry against its CRC and to have the plain bytes.
    std::vector<unsigned char> aus(Stueck);
    std::uint64_t klarGesamt = 0;
    libdeflate_compressor* presse = libdeflate_alloc_compressor(6);
    for (Eintrag& e : eintraege) {
        // A wrong length or CRC against the central directory ends the bench with false, so no
        // speed is reported for wrong output.
        if (!Dekodieren(e, aus, &e.klar) || std::uint64_t(e.klar.size()) != e.groesse ||
            libdeflate_crc32(0, e.klar.constData(), std::size_t(e.klar.size())) != e.crc) {
            libdeflate_free_compressor(presse);
            return false;
        }
        klarGesamt += e.groesse;
        // Sized to libdeflate's bound first so the compressor cannot run short, then shrunk to the
        // bytes it actually wrote.
        e.deflate.resize(qsizetype(libdeflate_deflate_compress_bound(presse, e.klar.size())));
        e.deflate.resize(qsizetype(
            libdeflate_deflate_compress(presse, e.klar.constData(), std::size_t(e.klar.size()),
                                        e.deflate.data(), std::size_t(e.deflate.size()))));
    }
    libdeflate_free_compressor(presse);

    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    std::vector<unsigned char> ganz;
    // Both start huge so that the first round's time becomes the minimum.
    double wir = 1e300, libdeflate = 1e300;
    for (int runde = 0; runde < Runden; ++runde) {
        double t0 = CpuSekunden();
        for (const Eintrag& e : eintraege)
            Dekodieren(e, aus, nullptr);
        wir = std::min(wir, CpuSekunden() - t0);
        t0 = CpuSekunden();
        for (const Eintrag& e : eintraege) {
            // The target only grows, to the largest entry seen so far, so it stops reallocating
            // after the first round.
            ganz.resize(std::max<std::size_t>(ganz.size(), e.groesse));
            libdeflate_deflate_decompress(inflater, e.deflate.constData(),
                                          std::size_t(e.deflate.size()), ganz.data(), e.groesse,
                                          nullptr);
        }
        libdeflate = std::min(libdeflate, CpuSekunden() - t0);
    }
    libdeflate_free_decompressor(inflater);
    // For example, 0.30 s for Deflate64 and 0.20 s for libdeflate gives 1.5, which main prints as
    // 150.
    verhaeltnis = wir / libdeflate;
    std::printf("Deflate64 (Quarnel, Stücke von %zu KiB): %8.1f MB/s\n", Stueck >> 10,
                double(klarGesamt) / wir / 1e6);
    std::printf("Deflate (libdeflate, ganzer Puffer):   %8.1f MB/s\n",
                double(klarGesamt) / libdeflate / 1e6);
    std::printf(
        "Zeit Deflate64 / Zeit libdeflate: %.2f (Ziel: höchstens 2), %zu Einträge, %.1f MB\n",
        verhaeltnis, eintraege.size(), double(klarGesamt) / 1e6);
    return true;
}

bool AllesDekodieren(const QString& archiv, double& mbProSekunde) {
    const EntpackPlan plan = PlanErstellen(archiv, QStringLiteral("*.*"));
    if (!plan.verzeichnis.ok() || plan.Eintraege().empty())
        return false;
    const int fd = ::open(QFile::encodeName(archiv).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    std::size_t anzahl = 0;
    std::uint64_t gesamt = 0;
    double t = 0;
    {
        // The inner block ends the reader's life before the descriptor it reads from is closed.
        EintragsLeser leser(fd, plan.dateigroesse);
        // The progress callback always agrees to go on.
        const EintragsLeser::Voran weiter = [](std::uint64_t) { return true; };
        const double t0 = CpuSekunden();
        const EintragsTabelle& eintraege = plan.Eintraege();
        for (std::size_t i = 0; i < eintraege.size() && ok; ++i) {
            const ZentralEintrag e = eintraege.Eintrag(i);
            if (e.verschluesselt())
                continue;
            // The reader checks the size and the CRC itself; the bench adds
            // its own check of the bytes the sink was given.
            CrcSenke senke;
            QString grund;
            if (leser.Lesen(e, plan.Grenze(i), nullptr, senke, weiter, &grund) != Lesestand::Gut ||
                senke.laenge != e.unkomprimiert || senke.crc != e.crc) {
                std::fprintf(stderr, "FEHLER falsch dekodiert: %s %s\n", qPrintable(e.name),
                             qPrintable(grund));
                ok = false;
            }
            ++anzahl;
            gesamt += e.unkomprimiert;
        }
        t = CpuSekunden() - t0;
    }
    ::close(fd);
    if (!ok)
        return false;
    // For example, 500 MB decoded in 0.25 s of CPU gives 2000 MB/s.
    mbProSekunde = double(gesamt) / t / 1e6;
    std::printf("%zu Einträge, %.1f MB in %.3f s CPU: %.1f MB/s\n", anzahl, double(gesamt) / 1e6, t,
                mbProSekunde);
    return true;
}
