#include "entpacken.h"

#include "common/fragen.h"
#include "dekodierer.h"
#include "eintragspfad.h"
#include "kartenwache.h"
#include "sicherschreiben.h"
#include "verzeichnislesen.h"
#include "zipfehler.h"

#include <libdeflate.h>
#include <zip.h>

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t Puffergroesse = 256 * 1024;
constexpr std::uint64_t LokalerKopfMindestens = 30;
// Deflate cannot expand data by more than about 1032:1; a declared size
// beyond that cannot come from the stored data.
constexpr std::uint64_t DeflateHoechstfaktor = 1032;
constexpr std::size_t LinkHoechstlaenge = 4096;
// Entries up to this size are read and inflated whole in memory with
// libdeflate; larger ones are streamed through libzip (zlib).
constexpr std::uint64_t ImSpeicherHoechstens = std::uint64_t(512) << 20;
// Entries up to this compressed size are read with their local header in
// one call; the slack covers the usual local extra fields.
constexpr std::uint64_t ZusammenLesenBis = std::uint64_t(1) << 20;
constexpr std::uint64_t ExtraSpielraum = 256;
// Entries from this size are inflated from a mapping of the archive, and
// deflated files from this size into their mapped file.
constexpr std::uint64_t AbbildenAb = std::uint64_t(8) << 20;
// Entries from this size are handed out before all others, largest first.
constexpr std::uint64_t GrossesAuftragAb = std::uint64_t(1) << 20;
// How many small entries in a row one worker takes at a time.
constexpr std::size_t Nachbarn = 32;
constexpr auto FortschrittsTakt = std::chrono::milliseconds(50);

const QString DatenZuKurz =
    QStringLiteral("Die Daten enden vor der angegebenen Größe (das Archiv ist beschädigt).");
const QString DatenZuLang = QStringLiteral(
    "Der Eintrag liefert mehr Daten als angegeben (beschädigt oder manipuliert); abgebrochen.");

struct ZipSchliessen {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct DateiSchliessen {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipZeiger = std::unique_ptr<zip_t, ZipSchliessen>;
using DateiZeiger = std::unique_ptr<zip_file_t, DateiSchliessen>;

std::uint16_t Le16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Reads exactly `n` bytes at `position`; false on a short read or an error.
bool GanzLesen(int fd, std::uint64_t position, std::size_t n, unsigned char* ziel) {
    while (n > 0) {
        const ssize_t k = ::pread(fd, ziel, n, off_t(position));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        ziel += k;
        n -= std::size_t(k);
        position += std::uint64_t(k);
    }
    return true;
}

// A worker's buffer, kept from entry to entry while it fits. Large ones are
// mapped on their own with all pages made present in that one call rather
// than by a page fault per 4 KiB, and stay for the next large entry.
class Puffer {
public:
    Puffer() = default;
    ~Puffer() { Freigeben(); }
    Puffer(const Puffer&) = delete;
    Puffer& operator=(const Puffer&) = delete;

    // At least `n` bytes (contents undefined); nullptr when out of memory.
    unsigned char* Fuer(std::size_t n) {
        n = std::max<std::size_t>(n, 1);
        if (kap_ >= n && !(kap_ > GrossAb && n < kap_ / 4))
            return p_;
        Freigeben();
        if (n >= GrossAb) {
            const std::size_t k = (n + Seite2M - 1) & ~(Seite2M - 1);
            void* m = ::mmap(nullptr, k, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (m == MAP_FAILED)
                return nullptr;
            p_ = static_cast<unsigned char*>(m);
            kap_ = k;
            gemappt_ = true;
        } else {
            p_ = new (std::nothrow) unsigned char[n];
            if (!p_)
                return nullptr;
            kap_ = n;
        }
        return p_;
    }
    void Freigeben() {
        if (p_ && gemappt_)
            ::munmap(p_, kap_);
        else
            delete[] p_;
        p_ = nullptr;
        kap_ = 0;
        gemappt_ = false;
    }

private:
    static constexpr std::size_t GrossAb = std::size_t(8) << 20;
    static constexpr std::size_t Seite2M = std::size_t(2) << 20;
    unsigned char* p_ = nullptr;
    std::size_t kap_ = 0;
    bool gemappt_ = false;
};

// One plain file entry to be written by a worker thread: checked, its
// folder made and the overwrite question answered on the caller's thread.
struct Auftrag {
    std::size_t index;
    QStringList teile;
    std::time_t zeit;
    std::uint32_t rechte;
    std::uint64_t groesse;
    std::uint64_t komprimiert;
    std::uint16_t methode;
};

struct WerkProblem {
    std::size_t index;
    QString grund;
};

// What the workers share. Only atomics and the mutex-guarded problem list
// are touched by more than one thread.
struct Werkbank {
    const std::vector<ZentralEintrag>* eintraege = nullptr;
    // Filled by the caller while the workers run: reserved in full up front
    // so that it never moves; entries below `bereit` are complete.
    const std::vector<Auftrag>* auftraege = nullptr;
    std::atomic<std::size_t> bereit{0};
    bool alleBereit = false; // under `mutex`
    QByteArray archivName;
    std::uint64_t dateigroesse = 0;
    const ZielOrdner* ziel = nullptr;
    Rahmen* rahmen = nullptr;
    std::atomic<std::size_t> naechster{0};
    std::atomic<std::uint64_t> erledigt{0};
    std::atomic<std::size_t> aktuell{0};
    std::atomic<bool> stopp{false};
    std::atomic<int> laufend{0};
    std::mutex mutex;
    std::condition_variable fertig;
    std::condition_variable nachschub;
    std::vector<WerkProblem> probleme;

    // Hands out entries [bis - n, bis) to the workers; `letzte`: no more follow.
    void Freigeben(std::size_t bis, bool letzte) {
        {
            std::lock_guard<std::mutex> sperre(mutex);
            bereit.store(bis, std::memory_order_release);
            alleBereit = alleBereit || letzte;
        }
        nachschub.notify_all();
    }
    // Waits until entry `k` is handed out; false when it never will be.
    bool Abwarten(std::size_t k) {
        if (k < bereit.load(std::memory_order_acquire))
            return true;
        std::unique_lock<std::mutex> sperre(mutex);
        nachschub.wait(sperre,
                       [&] { return k < bereit.load(std::memory_order_acquire) || alleBereit; });
        return k < bereit.load(std::memory_order_acquire);
    }

    void Problem(std::size_t index, const QString& grund) {
        std::lock_guard<std::mutex> sperre(mutex);
        probleme.push_back({index, grund});
    }
    bool Abbruch() {
        if (rahmen->abgebrochen())
            stopp = true;
        return stopp.load(std::memory_order_relaxed);
    }
};

// One worker thread: its own folder handles, its own file handle on the
// archive, its own libzip handle for the few entries too large for memory
// (libzip handles are not shared between threads), its own buffers.
class Werker {
public:
    explicit Werker(Werkbank& bank) : bank_(bank) {}
    ~Werker() {
        if (fd_ >= 0)
            ::close(fd_);
        if (za_)
            zip_discard(za_);
        if (inflater_)
            libdeflate_free_decompressor(inflater_);
    }
    void Laufen();

private:
    void Auftrag(const ::Auftrag& a);
    bool ImSpeicher(const ::Auftrag& a, NeueDatei& datei);
    bool Gestreamt(const ::Auftrag& a, NeueDatei& datei);

    Werkbank& bank_;
    ZielOrdner ziel_;
    int fd_ = -1;
    zip_t* za_ = nullptr;
    libdeflate_decompressor* inflater_ = nullptr;
    Puffer ein_, aus_;
};

void Werker::Laufen() {
    QString grund;
    fd_ = ::open(bank_.archivName.constData(), O_RDONLY | O_CLOEXEC);
    inflater_ = libdeflate_alloc_decompressor();
    const bool bereit = fd_ >= 0 && inflater_ && ziel_.OeffnenWie(*bank_.ziel, &grund);
    if (!bereit && grund.isEmpty())
        grund = SystemGrund(errno ? errno : ENOMEM);
    const ::Auftrag* auftraege = bank_.auftraege->data();
    // Small entries are taken in runs of neighbours: they mostly share a
    // folder, which two threads writing at once would take turns to lock.
    bool ende = false;
    while (!ende) {
        const std::size_t von = bank_.naechster.load(std::memory_order_relaxed);
        const std::size_t schritt = von < bank_.bereit.load(std::memory_order_acquire) &&
                                            auftraege[von].groesse < GrossesAuftragAb
                                        ? Nachbarn
                                        : 1;
        const std::size_t anfang = bank_.naechster.fetch_add(schritt);
        for (std::size_t k = anfang; k < anfang + schritt; ++k) {
            if (!bank_.Abwarten(k) || bank_.Abbruch()) {
                ende = true;
                break;
            }
            bank_.aktuell = k;
            if (!bereit) {
                bank_.Problem(auftraege[k].index, grund);
                continue;
            }
            Auftrag(auftraege[k]);
        }
    }
    ein_.Freigeben();
    aus_.Freigeben();
    ziel_.OrdnerAbschliessen();
    std::lock_guard<std::mutex> sperre(bank_.mutex);
    --bank_.laufend;
    bank_.fertig.notify_all();
}

void Werker::Auftrag(const ::Auftrag& a) {
    QString grund;
    const int ordner = ziel_.Ordner(a.teile, a.teile.size() - 1, &grund);
    if (ordner < 0) {
        bank_.Problem(a.index, grund);
        return;
    }
    NeueDatei datei;
    if (!datei.Anlegen(ordner, &grund, a.rechte, ziel_.Umaske())) {
        bank_.Problem(a.index, grund);
        return;
    }
    const bool ok = a.groesse <= ImSpeicherHoechstens && a.komprimiert <= ImSpeicherHoechstens
                        ? ImSpeicher(a, datei)
                        : Gestreamt(a, datei);
    if (!ok)
        return; // `datei` removes its temporary file
    if (!datei.Abschliessen(a.teile.last(), a.rechte, a.zeit, &grund))
        bank_.Problem(a.index, grund);
}

// Reads the raw stored data straight from the archive (behind its local
// header) and inflates it with libdeflate into exactly the declared size;
// the CRC of the result must match the directory's.
bool Werker::ImSpeicher(const ::Auftrag& a, NeueDatei& datei) {
    const ZentralEintrag& e = (*bank_.eintraege)[a.index];
    // Small entries come with their local header in one read: the name is
    // as long as in the directory, and the extra field is rarely longer than
    // the slack allowed for it. Large ones read the header on its own and
    // use the archive's pages through a read-only mapping, without a copy.
    const bool zusammen = a.komprimiert <= ZusammenLesenBis;
    const bool karte = a.komprimiert >= AbbildenAb;
    const std::uint64_t rest =
        bank_.dateigroesse > e.lokalerKopf ? bank_.dateigroesse - e.lokalerKopf : 0;
    const std::size_t vorweg = zusammen ? std::size_t(std::min<std::uint64_t>(
                                              rest, LokalerKopfMindestens + e.lokalerNamensLaenge +
                                                        ExtraSpielraum + a.komprimiert))
                                        : std::size_t(LokalerKopfMindestens);
    unsigned char* roh =
        ein_.Fuer(karte ? vorweg : std::max<std::size_t>(vorweg, std::size_t(a.komprimiert)));
    if (!roh) {
        bank_.Problem(a.index, SystemGrund(ENOMEM));
        return false;
    }
    if (vorweg < LokalerKopfMindestens || !GanzLesen(fd_, e.lokalerKopf, vorweg, roh) ||
        Le32(roh) != 0x04034b50) {
        bank_.Problem(a.index, ZipFehler::AusCode(ZIP_ER_INCONS).Grund());
        return false;
    }
    const std::uint64_t datenAb = LokalerKopfMindestens + Le16(roh + 26) + Le16(roh + 28);
    const std::uint64_t anfang = e.lokalerKopf + datenAb;
    if (anfang + a.komprimiert > bank_.dateigroesse) {
        bank_.Problem(a.index, ZipFehler::AusCode(ZIP_ER_EOF).Grund());
        return false;
    }
    struct Karte {
        void* p = MAP_FAILED;
        std::size_t n = 0;
        ~Karte() {
            if (p != MAP_FAILED)
                ::munmap(p, n);
        }
    } eingabe;
    if (zusammen && datenAb + a.komprimiert <= vorweg) {
        roh += datenAb;
    } else if (karte) {
        const std::uint64_t ab = anfang & ~std::uint64_t(::sysconf(_SC_PAGESIZE) - 1);
        eingabe.n = std::size_t(anfang - ab + a.komprimiert);
        eingabe.p =
            ::mmap(nullptr, eingabe.n, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, off_t(ab));
        if (eingabe.p == MAP_FAILED) {
            bank_.Problem(a.index, ZipFehler::AusCode(ZIP_ER_READ).Grund());
            return false;
        }
        roh = static_cast<unsigned char*>(eingabe.p) + (anfang - ab);
    } else if (!GanzLesen(fd_, anfang, std::size_t(a.komprimiert), roh)) {
        bank_.Problem(a.index, ZipFehler::AusCode(ZIP_ER_READ).Grund());
        return false;
    }

    struct Arbeit {
        libdeflate_decompressor* inflater;
        const unsigned char* ein;
        std::size_t einLaenge;
        unsigned char* aus; // nullptr: stored, the data is `ein`
        std::size_t ausLaenge;
        libdeflate_result ergebnis = LIBDEFLATE_SUCCESS;
        std::uint32_t crc = 0;
    } arbeit{inflater_, roh, std::size_t(a.komprimiert), nullptr, std::size_t(a.groesse)};
    bool abgebildet = false;
    if (a.methode == ZIP_CM_DEFLATE) {
        // Large files are inflated straight into the mapped file where that
        // is safe, else into this worker's buffer and then written.
        arbeit.aus = a.groesse >= AbbildenAb ? datei.Abbilden(a.groesse) : nullptr;
        abgebildet = arbeit.aus != nullptr;
        if (!arbeit.aus)
            arbeit.aus = aus_.Fuer(std::size_t(a.groesse));
        if (!arbeit.aus) {
            bank_.Problem(a.index, SystemGrund(ENOMEM));
            return false;
        }
    }
    const auto tun = [](void* p) {
        Arbeit& w = *static_cast<Arbeit*>(p);
        if (w.aus)
            w.ergebnis = libdeflate_deflate_decompress(w.inflater, w.ein, w.einLaenge, w.aus,
                                                       w.ausLaenge, nullptr);
        if (w.ergebnis == LIBDEFLATE_SUCCESS)
            w.crc = std::uint32_t(libdeflate_crc32(0, w.aus ? w.aus : w.ein, w.ausLaenge));
    };
    // A mapped archive shortened meanwhile, or a mapped file that cannot
    // take its pages, ends this entry only.
    if (eingabe.p != MAP_FAILED || abgebildet) {
        if (!OhneBusFehler(tun, &arbeit)) {
            bank_.Problem(a.index, SystemGrund(EIO));
            return false;
        }
    } else {
        tun(&arbeit);
    }
    switch (arbeit.ergebnis) {
    case LIBDEFLATE_SUCCESS:
        break;
    case LIBDEFLATE_SHORT_OUTPUT:
        bank_.Problem(a.index, DatenZuKurz);
        return false;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        bank_.Problem(a.index, DatenZuLang);
        return false;
    default:
        bank_.Problem(a.index, ZipFehler::AusCode(ZIP_ER_COMPRESSED_DATA).Grund());
        return false;
    }
    if (arbeit.crc != e.crc) {
        bank_.Problem(a.index, ZipFehler::AusCode(ZIP_ER_CRC).Grund());
        return false;
    }
    QString grund;
    const unsigned char* daten = arbeit.aus ? arbeit.aus : arbeit.ein;
    if (!abgebildet &&
        !datei.Schreiben(reinterpret_cast<const char*>(daten), std::size_t(a.groesse), &grund)) {
        bank_.Problem(a.index, grund);
        return false;
    }
    bank_.erledigt += a.groesse;
    return true;
}

// Entries too large for memory: libzip's zlib stream through this worker's
// own handle, piece by piece, with the same size and CRC checks.
bool Werker::Gestreamt(const ::Auftrag& a, NeueDatei& datei) {
    if (!za_) {
        int code = 0;
        za_ = zip_open(bank_.archivName.constData(), ZIP_RDONLY, &code);
        if (!za_) {
            bank_.Problem(a.index, ZipFehler::AusCode(code).Grund());
            return false;
        }
    }
    DateiZeiger f(zip_fopen_index(za_, a.index, 0));
    if (!f) {
        bank_.Problem(a.index, ZipFehler::AusArchiv(za_).Grund());
        return false;
    }
    unsigned char* puffer = ein_.Fuer(Puffergroesse);
    if (!puffer) {
        bank_.Problem(a.index, SystemGrund(ENOMEM));
        return false;
    }
    std::uint64_t geschrieben = 0;
    QString grund;
    for (;;) {
        if (bank_.Abbruch())
            return false;
        const std::uint64_t rest = a.groesse - geschrieben;
        const std::size_t wunsch =
            rest == 0 ? 1 : std::size_t(std::min<std::uint64_t>(rest, Puffergroesse));
        const zip_int64_t k = zip_fread(f.get(), puffer, wunsch);
        if (k < 0) {
            bank_.Problem(a.index, ZipFehler::AusDatei(f.get()).Grund());
            return false;
        }
        if (k == 0) {
            if (geschrieben < a.groesse) {
                bank_.Problem(a.index, DatenZuKurz);
                return false;
            }
            return true;
        }
        if (rest == 0) {
            bank_.Problem(a.index, DatenZuLang);
            return false;
        }
        if (!datei.Schreiben(reinterpret_cast<const char*>(puffer), std::size_t(k), &grund)) {
            bank_.Problem(a.index, grund);
            return false;
        }
        geschrieben += std::uint64_t(k);
        bank_.erledigt += std::uint64_t(k);
    }
}

enum class Antwort { Ersetzen, Behalten };

class Lauf {
public:
    Lauf(const QString& archiv, Rahmen& rahmen) : archiv_(archiv), rahmen_(rahmen) {}
    bool Ausfuehren(const QString& angabe, const QString& ziel);

private:
    struct Vorbereitet {
        zip_stat_t st;
        QStringList teile;
        int ordner = -1;
        std::uint32_t modus = 0;
        std::time_t zeit = 0;
        bool istLink = false;
        bool verschluesselt = false;
    };
    bool Vorbereiten(std::size_t index, const EintragsPfad& pfad, Vorbereitet& v, bool einmalig);
    void Eintrag(std::size_t index, std::uint64_t& erledigt, std::uint64_t gesamt);
    void AngabenAusVerzeichnis(const ZentralEintrag& e, zip_stat_t& st);
    std::time_t Zeit(const ZentralEintrag& e);
    bool FuerWerker(std::size_t index) const;
    void Verteilen(const std::vector<std::size_t>& reihe, const std::vector<EintragsPfad>& pfade,
                   const std::vector<bool>& einmalig, std::vector<std::size_t>& nacheinander,
                   std::uint64_t& erledigt, std::uint64_t gesamt);
    std::optional<Antwort> Ueberschreiben(const QString& name);
    DateiZeiger Oeffnen(std::size_t index, const QString& name, bool verschluesselt);
    bool DatenSchreiben(zip_file_t* f, NeueDatei& datei, std::uint64_t groesse, const QString& name,
                        std::uint64_t& erledigt, std::uint64_t gesamt, bool crcOhneWert);
    std::optional<QByteArray> LinkLesen(zip_file_t* f, std::uint64_t groesse, const QString& name);

    QString archiv_;
    Rahmen& rahmen_;
    ZipZeiger za_;
    ZielOrdner ziel_;
    std::vector<ZentralEintrag> eintraege_;
    std::vector<bool> ueberlappt_;
    std::uint64_t dateigroesse_ = 0;
    Probleme probleme_;
    QStringList ohneKennwort_;
    std::optional<bool> alle_; // true: replace all, false: keep all
    std::optional<QString> kennwort_;
    bool kennwortAbgebrochen_ = false;
    bool stopp_ = false;
    // The last DOS date and time converted, and its result.
    std::uint32_t letzteDosZeit_ = 0;
    std::time_t letzteZeit_ = 0;
};

// The modification time as libzip gives it: the DOS fields read as local
// time, daylight saving left to mktime. Neighbouring entries mostly share
// one stamp, and mktime looks at the time zone file on every call.
std::time_t Lauf::Zeit(const ZentralEintrag& e) {
    const std::uint32_t dos = (std::uint32_t(e.dosDatum) << 16) | e.dosZeit;
    if (dos == letzteDosZeit_ && dos != 0)
        return letzteZeit_;
    std::tm tm{};
    tm.tm_isdst = -1;
    tm.tm_year = ((e.dosDatum >> 9) & 127) + 1980 - 1900;
    tm.tm_mon = ((e.dosDatum >> 5) & 15) - 1;
    tm.tm_mday = e.dosDatum & 31;
    tm.tm_hour = (e.dosZeit >> 11) & 31;
    tm.tm_min = (e.dosZeit >> 5) & 63;
    tm.tm_sec = (e.dosZeit << 1) & 62;
    letzteDosZeit_ = dos;
    letzteZeit_ = std::mktime(&tm);
    return letzteZeit_;
}

// What libzip's stat tells of a plain entry, from the directory already
// read: folders and unencrypted entries need nothing else.
void Lauf::AngabenAusVerzeichnis(const ZentralEintrag& e, zip_stat_t& st) {
    zip_stat_init(&st);
    st.valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_MTIME | ZIP_STAT_CRC |
               ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    st.size = e.unkomprimiert;
    st.comp_size = e.komprimiert;
    st.mtime = Zeit(e);
    st.crc = e.crc;
    st.comp_method = e.methode;
    st.encryption_method = ZIP_EM_NONE;
}

std::optional<Antwort> Lauf::Ueberschreiben(const QString& name) {
    if (alle_)
        return *alle_ ? Antwort::Ersetzen : Antwort::Behalten;
    const Meldung frage{
        QStringLiteral("Die Datei „%1“ ist schon vorhanden.\n\nSoll sie ersetzt werden?").arg(name),
        Programmtitel,
        MeldungsSymbol::Frage,
        {QStringLiteral("&Ersetzen"), QStringLiteral("&Behalten"), QStringLiteral("&Alle ersetzen"),
         QStringLiteral("A&lle behalten")},
        1,
        1};
    switch (Fragen::Aktuell().Zeigen(frage)) {
    case 0:
        return Antwort::Ersetzen;
    case 2:
        alle_ = true;
        return Antwort::Ersetzen;
    case 3:
        alle_ = false;
        return Antwort::Behalten;
    default:
        return Antwort::Behalten;
    }
}

DateiZeiger Lauf::Oeffnen(std::size_t index, const QString& name, bool verschluesselt) {
    if (!verschluesselt) {
        DateiZeiger f(zip_fopen_index(za_.get(), index, 0));
        if (!f)
            probleme_.Hinzu(name, ZipFehler::AusArchiv(za_.get()).Grund());
        return f;
    }
    if (kennwortAbgebrochen_) {
        ohneKennwort_.append(name);
        return nullptr;
    }
    bool falsch = false;
    for (;;) {
        if (!kennwort_ || falsch) {
            const QString aufforderung =
                falsch ? QStringLiteral("Das Kennwort war falsch.\nKennwort für „%1“:").arg(name)
                       : QStringLiteral("Kennwort für „%1“:").arg(name);
            kennwort_ = Fragen::Aktuell().Eingabe(aufforderung, QStringLiteral("Kennwort"),
                                                  QString(), true);
            if (!kennwort_) {
                kennwortAbgebrochen_ = true;
                ohneKennwort_.append(name);
                return nullptr;
            }
        }
        const QByteArray kw = kennwort_->toUtf8();
        zip_error_clear(za_.get());
        DateiZeiger f(zip_fopen_index_encrypted(za_.get(), index, 0, kw.constData()));
        if (f)
            return f;
        const ZipFehler fehler = ZipFehler::AusArchiv(za_.get());
        if (fehler.code != ZIP_ER_WRONGPASSWD && fehler.code != ZIP_ER_NOPASSWD) {
            probleme_.Hinzu(name, fehler.Grund());
            return nullptr;
        }
        falsch = true;
    }
}

bool Lauf::DatenSchreiben(zip_file_t* f, NeueDatei& datei, std::uint64_t groesse,
                          const QString& name, std::uint64_t& erledigt, std::uint64_t gesamt,
                          bool crcOhneWert) {
    std::vector<char> puffer(Puffergroesse);
    std::uint64_t geschrieben = 0;
    QString grund;
    for (;;) {
        if (rahmen_.abgebrochen()) {
            stopp_ = true;
            return false;
        }
        // Never ask for more than the declared size; once it is reached, one
        // more byte is asked for: libzip checks the CRC at the end of the
        // data, and a stream that gives more than declared is refused.
        const std::uint64_t rest = groesse - geschrieben;
        const std::size_t wunsch =
            rest == 0 ? 1 : std::size_t(std::min<std::uint64_t>(rest, puffer.size()));
        const zip_int64_t k = zip_fread(f, puffer.data(), wunsch);
        if (k < 0) {
            const ZipFehler fehler = ZipFehler::AusDatei(f);
            if (crcOhneWert && fehler.code == ZIP_ER_CRC && geschrieben == groesse)
                return true;
            probleme_.Hinzu(name, fehler.Grund());
            return false;
        }
        if (k == 0) {
            if (geschrieben < groesse) {
                probleme_.Hinzu(name, QStringLiteral("Die Daten enden vor der angegebenen Größe "
                                                     "(das Archiv ist beschädigt)."));
                return false;
            }
            return true;
        }
        if (rest == 0) {
            probleme_.Hinzu(name, QStringLiteral("Der Eintrag liefert mehr Daten als angegeben "
                                                 "(beschädigt oder manipuliert); abgebrochen."));
            return false;
        }
        if (!datei.Schreiben(puffer.data(), std::size_t(k), &grund)) {
            probleme_.Hinzu(name, grund);
            return false;
        }
        geschrieben += std::uint64_t(k);
        erledigt += std::uint64_t(k);
        if (rahmen_.fortschritt)
            rahmen_.fortschritt(qint64(erledigt), qint64(gesamt), name);
    }
}

std::optional<QByteArray> Lauf::LinkLesen(zip_file_t* f, std::uint64_t groesse,
                                          const QString& name) {
    if (groesse == 0 || groesse > LinkHoechstlaenge) {
        probleme_.Hinzu(name, QStringLiteral("Das Ziel der Verknüpfung ist leer oder zu lang."));
        return std::nullopt;
    }
    QByteArray ziel(qsizetype(groesse) + 1, Qt::Uninitialized);
    qsizetype gelesen = 0;
    for (;;) {
        const zip_int64_t k =
            zip_fread(f, ziel.data() + gelesen, zip_uint64_t(ziel.size() - gelesen));
        if (k < 0) {
            probleme_.Hinzu(name, ZipFehler::AusDatei(f).Grund());
            return std::nullopt;
        }
        if (k == 0)
            break;
        gelesen += qsizetype(k);
        if (gelesen > qsizetype(groesse)) {
            probleme_.Hinzu(name, QStringLiteral("Der Eintrag liefert mehr Daten als angegeben."));
            return std::nullopt;
        }
    }
    if (gelesen != qsizetype(groesse)) {
        probleme_.Hinzu(name, QStringLiteral("Die Daten enden vor der angegebenen Größe."));
        return std::nullopt;
    }
    ziel.truncate(gelesen);
    return ziel;
}

// The checks every file entry passes before anything is written, its
// folder, and the question about an existing file. False when the entry is
// done with here: refused (the reason noted), kept, or a folder.
bool Lauf::Vorbereiten(std::size_t index, const EintragsPfad& pfad, Vorbereitet& v, bool einmalig) {
    const ZentralEintrag& e = eintraege_[index];
    const QString& name = e.name;
    if (!pfad.gueltig()) {
        probleme_.Hinzu(name, QStringLiteral("nicht entpackt. ") + pfad.fehler);
        return false;
    }
    if (ueberlappt_[index]) {
        probleme_.Hinzu(name, QStringLiteral("Die Daten überlappen sich mit einem anderen Eintrag "
                                             "(ZIP-Bombe?); nicht entpackt."));
        return false;
    }
    const std::uint32_t modus = e.unixModus();
    v.istLink = S_ISLNK(modus);
    const bool istOrdner = pfad.ordner || (!v.istLink && S_ISDIR(modus));
    QString grund;

    zip_stat_init(&v.st);
    if (istOrdner) {
        if (ziel_.Ordner(pfad.teile, pfad.teile.size(), &grund) < 0) {
            probleme_.Hinzu(name, grund);
            return false;
        }
        ziel_.OrdnerVormerken(pfad.teile, modus & 07777, Zeit(e));
        return false;
    }

    if (!e.verschluesselt()) {
        AngabenAusVerzeichnis(e, v.st);
    } else if (zip_stat_index(za_.get(), index, 0, &v.st) != 0) {
        probleme_.Hinzu(name, ZipFehler::AusArchiv(za_.get()).Grund());
        return false;
    }
    const zip_stat_t& st = v.st;
    if (!zip_compression_method_supported(st.comp_method, 0)) {
        probleme_.Hinzu(name, QStringLiteral("Die Komprimierungsmethode %1 wird nicht unterstützt.")
                                  .arg(MethodenName(st.comp_method)));
        return false;
    }
    if (st.encryption_method != ZIP_EM_NONE &&
        !zip_encryption_method_supported(st.encryption_method, 0)) {
        probleme_.Hinzu(name,
                        QStringLiteral("Die Verschlüsselungsmethode wird nicht unterstützt."));
        return false;
    }
    if (e.lokalerKopf + LokalerKopfMindestens + e.komprimiert > dateigroesse_) {
        probleme_.Hinzu(name,
                        QStringLiteral("Die Daten reichen über das Ende der Archivdatei hinaus "
                                       "(abgeschnitten oder beschädigt)."));
        return false;
    }
    v.verschluesselt = st.encryption_method != ZIP_EM_NONE;
    if ((st.comp_method == ZIP_CM_STORE && !v.verschluesselt && st.size != st.comp_size) ||
        (st.comp_method == ZIP_CM_DEFLATE && st.size / DeflateHoechstfaktor > st.comp_size + 64)) {
        probleme_.Hinzu(name,
                        QStringLiteral("Die angegebene Größe (%1 Bytes) kann aus den gespeicherten "
                                       "Daten nicht entstehen; nicht entpackt.")
                            .arg(st.size));
        return false;
    }

    bool neuerOrdner = false;
    v.ordner = ziel_.Ordner(pfad.teile, pfad.teile.size() - 1, &grund, &neuerOrdner);
    if (v.ordner < 0) {
        probleme_.Hinzu(name, grund);
        return false;
    }
    // A name that occurs once, in a folder this run made, cannot be there
    // yet: nothing to ask.
    const auto art = einmalig && neuerOrdner ? ZielOrdner::Art::Fehlt
                                             : ziel_.Vorhanden(v.ordner, pfad.teile.last());
    switch (art) {
    case ZielOrdner::Art::Fehlt:
        break;
    case ZielOrdner::Art::OrdnerArt:
        probleme_.Hinzu(name, SystemGrund(EISDIR));
        return false;
    default:
        if (Ueberschreiben(pfad.relativ()) != Antwort::Ersetzen)
            return false;
    }
    v.teile = pfad.teile;
    v.modus = modus;
    v.zeit = (st.valid & ZIP_STAT_MTIME) ? st.mtime : std::time_t(0);
    return true;
}

// Read and write bits as stored; never setuid, setgid or sticky.
std::uint32_t Rechte(std::uint32_t modus) {
    return (modus & 0777) ? (modus & 0777) : 0644;
}

void Lauf::Eintrag(std::size_t index, std::uint64_t& erledigt, std::uint64_t gesamt) {
    Vorbereitet v;
    if (!Vorbereiten(index, PfadFuerEintrag(eintraege_[index].name), v, false))
        return;
    const ZentralEintrag& e = eintraege_[index];
    const QString& name = e.name;
    const zip_stat_t& st = v.st;
    const QString letzter = v.teile.last();
    QString grund;

    DateiZeiger f = Oeffnen(index, name, v.verschluesselt);
    if (!f)
        return;

    if (v.istLink) {
        const auto linkZiel = LinkLesen(f.get(), st.size, name);
        if (!linkZiel)
            return;
        if (!LinkBleibtInnen(v.teile, QString::fromUtf8(*linkZiel))) {
            probleme_.Hinzu(name,
                            QStringLiteral("Die Verknüpfung zeigt aus dem Zielordner hinaus (%1); "
                                           "nicht angelegt.")
                                .arg(QString::fromUtf8(*linkZiel)));
            return;
        }
        if (!LinkAnlegen(v.ordner, letzter, *linkZiel, &grund))
            probleme_.Hinzu(name, grund);
        return;
    }

    NeueDatei datei;
    if (!datei.Anlegen(v.ordner, &grund, Rechte(v.modus), ziel_.Umaske())) {
        probleme_.Hinzu(name, grund);
        return;
    }
    // WinZip AES "AE-2" entries carry no CRC (the field is 0; an HMAC
    // protects the data). libzip 1.7 still compares the CRC for AE-2 entries
    // of 20 bytes and more and reports a CRC error once all data was read;
    // that one error is not a fault of the entry.
    const bool aes = st.encryption_method == ZIP_EM_AES_128 ||
                     st.encryption_method == ZIP_EM_AES_192 ||
                     st.encryption_method == ZIP_EM_AES_256;
    const bool crcOhneWert = aes && e.crc == 0 && st.size >= 20;
    if (!DatenSchreiben(f.get(), datei, st.size, name, erledigt, gesamt, crcOhneWert))
        return; // `datei` removes its temporary file
    if (!datei.Abschliessen(letzter, Rechte(v.modus), v.zeit, &grund))
        probleme_.Hinzu(name, grund);
}

// Plain stored or deflated files go to the workers once checked here; links,
// encrypted entries (their password questions), other methods (libzip's
// codecs) and names that occur twice (the later one must win, or be asked
// about, as in archive order) stay on this thread, one after the other.
bool Lauf::FuerWerker(std::size_t index) const {
    const ZentralEintrag& e = eintraege_[index];
    const std::uint32_t modus = e.unixModus();
    return !S_ISLNK(modus) && !e.verschluesselt() &&
           (e.methode == ZIP_CM_STORE || e.methode == ZIP_CM_DEFLATE);
}

// Checks the entries in `reihe` one after the other on this thread and
// hands the plain files among them to the workers as soon as they are
// checked, so that writing starts while the rest is still being checked.
// Folders are made at once; what must stay on this thread goes to
// `nacheinander`.
void Lauf::Verteilen(const std::vector<std::size_t>& reihe, const std::vector<EintragsPfad>& pfade,
                     const std::vector<bool>& einmalig, std::vector<std::size_t>& nacheinander,
                     std::uint64_t& erledigt, std::uint64_t gesamt) {
    if (reihe.empty())
        return;
    std::vector<Auftrag> auftraege;
    auftraege.reserve(reihe.size());
    Werkbank bank;
    bank.eintraege = &eintraege_;
    bank.auftraege = &auftraege;
    bank.archivName = QFile::encodeName(archiv_);
    bank.dateigroesse = dateigroesse_;
    bank.ziel = &ziel_;
    bank.rahmen = &rahmen_;
    const int anzahl =
        int(std::min<std::size_t>(std::size_t(std::max(1, rahmen_.threads)), reihe.size()));
    bank.laufend = anzahl;
    std::vector<std::thread> threads;
    for (int i = 0; i < anzahl; ++i)
        threads.emplace_back([&bank] { Werker(bank).Laufen(); });
    // The workers report through atomics; progress is emitted here, on the
    // caller's thread, where the host may also take a stop request. A first
    // report right away: the host can show its window and take a stop
    // request before the first tick.
    const std::uint64_t vorher = erledigt;
    const auto melden = [&](const QString& name) {
        if (rahmen_.fortschritt)
            rahmen_.fortschritt(qint64(vorher + bank.erledigt), qint64(gesamt), name);
    };
    melden(eintraege_[reihe.front()].name);
    auto naechsteMeldung = std::chrono::steady_clock::now() + FortschrittsTakt;

    std::size_t freigegeben = 0;
    for (std::size_t i : reihe) {
        if (stopp_ || rahmen_.abgebrochen()) {
            stopp_ = true;
            break;
        }
        const ZentralEintrag& e = eintraege_[i];
        const EintragsPfad& pfad = pfade[i];
        const bool ordner = pfad.ordner || (!S_ISLNK(e.unixModus()) && S_ISDIR(e.unixModus()));
        if (ordner) {
            Eintrag(i, erledigt, gesamt); // folders are made at once
            continue;
        }
        if (!FuerWerker(i) || !einmalig[i]) {
            nacheinander.push_back(i);
            continue;
        }
        Vorbereitet v;
        if (!Vorbereiten(i, pfad, v, true))
            continue;
        auftraege.push_back({i, v.teile, v.zeit, Rechte(v.modus), std::uint64_t(v.st.size),
                             std::uint64_t(v.st.comp_size), std::uint16_t(v.st.comp_method)});
        // Handed out in small batches: each hand-out may wake a worker.
        if (auftraege.size() - freigegeben >= Nachbarn || v.st.size >= GrossesAuftragAb) {
            freigegeben = auftraege.size();
            bank.Freigeben(freigegeben, false);
        }
        if (const auto jetzt = std::chrono::steady_clock::now(); jetzt >= naechsteMeldung) {
            melden(e.name);
            naechsteMeldung = jetzt + FortschrittsTakt;
        }
    }
    if (stopp_)
        bank.stopp = true;
    bank.Freigeben(auftraege.size(), true);
    {
        std::unique_lock<std::mutex> sperre(bank.mutex);
        while (bank.laufend > 0) {
            bank.fertig.wait_for(sperre, FortschrittsTakt);
            if (bank.laufend == 0 || !rahmen_.fortschritt || auftraege.empty())
                continue;
            sperre.unlock();
            const std::size_t k = std::min(bank.aktuell.load(), auftraege.size() - 1);
            melden(eintraege_[auftraege[k].index].name);
            sperre.lock();
        }
    }
    for (std::thread& t : threads)
        t.join();
    erledigt = vorher + bank.erledigt;
    if (bank.stopp || rahmen_.abgebrochen())
        stopp_ = true;
    std::sort(bank.probleme.begin(), bank.probleme.end(),
              [](const WerkProblem& a, const WerkProblem& b) { return a.index < b.index; });
    for (const WerkProblem& p : bank.probleme)
        probleme_.Hinzu(eintraege_[p.index].name, p.grund);
}

bool Lauf::Ausfuehren(const QString& angabe, const QString& ziel) {
    dateigroesse_ = std::uint64_t(QFileInfo(archiv_).size());
    // libzip reads the directory a second time for the entries that need
    // it (links, encryption, other methods); it does so on another thread
    // while this one works through its own copy. Nothing is written before
    // both have read the archive alike.
    const QByteArray archivName = QFile::encodeName(archiv_);
    auto libzip = std::async(std::launch::async | std::launch::deferred, [archivName] {
        int code = 0;
        zip_t* z = zip_open(archivName.constData(), ZIP_RDONLY, &code);
        return std::pair<zip_t*, int>(z, code);
    });
    const VerzeichnisErgebnis gelesen = ZentralverzeichnisLesen(
        archiv_, [this](const ZentralEintrag& e) { eintraege_.push_back(e); });

    std::vector<std::size_t> auswahl;
    const bool alle = angabe == QLatin1String("*.*");
    for (std::size_t i = 0; i < eintraege_.size(); ++i)
        if (alle || eintraege_[i].name == angabe)
            auswahl.push_back(i);

    // Entries whose data ranges overlap (several entries reading the same
    // bytes, the trick of non-recursive zip bombs) are refused. A record
    // covers at least its 30-byte local header and its compressed data.
    ueberlappt_.assign(eintraege_.size(), false);
    std::vector<std::size_t> nachLage(eintraege_.size());
    for (std::size_t i = 0; i < nachLage.size(); ++i)
        nachLage[i] = i;
    std::sort(nachLage.begin(), nachLage.end(), [this](std::size_t a, std::size_t b) {
        return eintraege_[a].lokalerKopf < eintraege_[b].lokalerKopf;
    });
    std::uint64_t weitestesEnde = 0;
    std::size_t weitester = 0;
    for (std::size_t k = 0; k < nachLage.size(); ++k) {
        const ZentralEintrag& e = eintraege_[nachLage[k]];
        if (k > 0 && e.lokalerKopf < weitestesEnde) {
            ueberlappt_[nachLage[k]] = true;
            ueberlappt_[weitester] = true;
        }
        const std::uint64_t ende = e.lokalerKopf + LokalerKopfMindestens + e.komprimiert;
        if (k == 0 || ende > weitestesEnde) {
            weitestesEnde = ende;
            weitester = nachLage[k];
        }
    }

    // Each entry's path once, and whether its target occurs only once in
    // the selection (names that occur twice stay on this thread).
    std::vector<EintragsPfad> pfade(eintraege_.size());
    std::vector<QString> relativ(eintraege_.size());
    QHash<QString, int> ziele;
    ziele.reserve(qsizetype(auswahl.size()));
    for (std::size_t i : auswahl) {
        pfade[i] = PfadFuerEintrag(eintraege_[i].name);
        relativ[i] = pfade[i].teile.join(u'/');
        ++ziele[relativ[i]];
    }
    std::vector<bool> einmalig(eintraege_.size(), false);
    for (std::size_t i : auswahl)
        einmalig[i] = ziele.value(relativ[i]) == 1;
    // Large entries first, largest first, so that the last piece of work is
    // a small one; the small ones after them stay in archive order, where
    // neighbours share a folder and its cached handle.
    std::vector<std::size_t> reihe = auswahl;
    const auto gross = std::stable_partition(reihe.begin(), reihe.end(), [this](std::size_t i) {
        return eintraege_[i].unkomprimiert >= GrossesAuftragAb;
    });
    std::stable_sort(reihe.begin(), gross, [this](std::size_t a, std::size_t b) {
        return eintraege_[a].unkomprimiert > eintraege_[b].unkomprimiert;
    });

    const auto [zipHandle, fehlercode] = libzip.get();
    za_.reset(zipHandle);
    if (!gelesen.ok() || !za_ ||
        zip_get_num_entries(za_.get(), 0) != zip_int64_t(eintraege_.size())) {
        probleme_.Allgemein(
            QStringLiteral("Das Archiv kann nicht gelesen werden. %1")
                .arg(fehlercode ? ZipFehler::AusCode(fehlercode).Grund()
                                : QStringLiteral("Das Inhaltsverzeichnis ist beschädigt.")));
        probleme_.Melden(QStringLiteral("Aus „%1“ wurde nichts entpackt.").arg(archiv_));
        return false;
    }
    if (auswahl.empty()) {
        probleme_.Hinzu(angabe, QStringLiteral("Kein Eintrag dieses Namens im Archiv."));
        probleme_.Melden(QStringLiteral("Aus „%1“ wurde nichts entpackt.").arg(archiv_));
        return false;
    }

    QString grund;
    if (!ziel_.Oeffnen(ziel, &grund)) {
        probleme_.Allgemein(grund);
        probleme_.Melden(QStringLiteral("Aus „%1“ wurde nichts entpackt.").arg(archiv_));
        return false;
    }
    std::uint64_t gesamt = 0, erledigt = 0;
    for (std::size_t i : auswahl)
        gesamt += eintraege_[i].unkomprimiert;
    // Every question is asked on this thread: entries for the workers are
    // checked, and their overwrite question answered, as they are handed
    // out; the rest follow one after the other afterwards.
    std::vector<std::size_t> nacheinander;
    Verteilen(reihe, pfade, einmalig, nacheinander, erledigt, gesamt);
    for (std::size_t i : nacheinander) {
        if (stopp_ || rahmen_.abgebrochen()) {
            stopp_ = true;
            break;
        }
        Eintrag(i, erledigt, gesamt);
    }
    ziel_.OrdnerAbschliessen();

    if (!ohneKennwort_.isEmpty())
        probleme_.Allgemein(QStringLiteral("Ohne Kennwort nicht entpackt: %1")
                                .arg(ohneKennwort_.join(QStringLiteral(", "))));
    probleme_.Melden(
        QStringLiteral("Beim Entpacken aus „%1“ sind nicht alle Einträge geschrieben worden:")
            .arg(archiv_));
    return probleme_.leer() && !stopp_;
}

} // namespace

bool Entpacken(const QString& archiv, const QString& angabe, const QString& ziel, Rahmen& rahmen) {
    Lauf lauf(archiv, rahmen);
    return lauf.Ausfuehren(angabe, ziel);
}
