#pragma once

#include "zip/komponente/komponentenrahmen.h"

#include <zip.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <vector>

// The compression of an add: worker threads read and deflate the files
// while one writer (libzip's close, or the component's own appending
// writer) takes the deflate data in its order. Files are cut into pieces of
// `StueckGroesse` that are deflated independently (see deflatestuecke.h),
// so that a large file keeps all workers busy and only a bounded number of
// bytes is read or compressed ahead of the writer: memory does not grow
// with the size of the files.

constexpr std::size_t StueckGroesse = std::size_t(4) << 20;

// One piece of a file's deflate data (of its plain bytes when it is stored).
struct Teil {
    std::unique_ptr<unsigned char[]> daten;
    std::size_t laenge = 0;
    std::uint32_t crc = 0; // of the piece's plain bytes
    bool fertig = false;   // set by the worker under the mutex
};

// One file to be compressed by the workers.
struct Paket {
    QString pfad;
    QString eintrag;
    std::uint64_t groesse = 0;
    std::time_t zeit = 0;
    dev_t geraet = 0; // the file the walk saw
    ino_t inode = 0;
    zip_uint64_t index = 0; // in the archive: the writer's order
    bool speichern = false; // stored as it is: the pieces are its plain bytes
    std::vector<Teil> teile;
    int fehler = 0; // errno of reading any piece, under the mutex
    // The writer's side: the piece being written and how much of it is.
    std::size_t teil = 0;
    std::size_t gelesen = 0;
    std::uint64_t komprimiert = 0; // deflate bytes of the pieces written
    std::uint32_t crc = 0;         // CRC of the plain bytes of the pieces written
    bool geoeffnet = false;
    bool freigegeben = false;

    bool ganz() const { return teil == teile.size(); }
};

class Presse {
public:
    Presse(Rahmen& rahmen, std::uint64_t gesamt) : rahmen_(rahmen), gesamt_(gesamt) {}
    ~Presse() { Anhalten(); }
    Presse(const Presse&) = delete;
    Presse& operator=(const Presse&) = delete;

    std::deque<Paket> pakete;

    // Sorts the work into the writer's order and starts the workers.
    void Starten(int threads);
    void Anhalten();
    bool abgebrochen() const { return abgebrochen_; }

    // For a writer other than libzip: `paket` is the next one it takes.
    void Vormerken(std::size_t paket);
    // Takes back the source made last when libzip did not accept it.
    void Zuruecknehmen();
    // libzip's source of the deflate data of `paket`.
    zip_source_t* Quelle(zip_t* za, std::size_t paket);

    // The writer's calls, piece after piece: waits until the piece `k` of
    // `paket` is compressed (false on a read error or a stop), tells how
    // much of it is written, and hands it back once written.
    bool TeilAbwarten(std::size_t paket, std::size_t k);
    void Weiter(std::size_t paket, std::size_t gelesen);
    void TeilGeschrieben(std::size_t paket);

private:
    struct QuellDaten {
        Presse* presse;
        std::size_t paket;
    };
    // One piece in the writer's order.
    struct Arbeit {
        std::size_t paket;
        std::size_t teil;
    };

    void Arbeiten();
    void Melden(bool sofort);
    std::uint64_t TeilGroesse(const Arbeit& a) const;
    static zip_int64_t Rueckruf(void* daten, void* ziel, zip_uint64_t laenge,
                                zip_source_cmd_t befehl);

    Rahmen& rahmen_;
    std::uint64_t gesamt_;
    std::vector<std::size_t> reihenfolge_; // writer's order → paket
    std::vector<std::size_t> erste_;       // paket → its first piece's place in arbeit_
    std::vector<Arbeit> arbeit_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wechsel_;
    std::size_t naechster_ = 0;      // next place in arbeit_ to take, under mutex_
    std::size_t geschriebenBis_ = 0; // places before this are written
    std::uint64_t imVorlauf_ = 0;    // plain bytes taken and not yet written
    std::uint64_t vorlauf_ = 0;      // the bound on imVorlauf_
    bool ende_ = false;
    std::atomic<bool> abgebrochen_{false};
    // Writer side:
    std::uint64_t erledigt_ = 0;
    std::uint64_t zuletztGemeldet_ = 0;
    std::chrono::steady_clock::time_point letzteMeldung_ = std::chrono::steady_clock::now();
    const Paket* aktuell_ = nullptr;
};

// Opens a source file for reading, never through a link at its name, and
// only while it is still the file the walk saw: a file or a folder on its
// path exchanged meanwhile could otherwise make the add read from outside
// the source folder. -1 with errno (ESTALE when exchanged).
int QuelleOeffnen(const QString& pfad, dev_t geraet, ino_t inode);

// Whether the data of a file looks already compressed (gzip, images,
// archives, random bytes), judged by the byte entropy of samples spread
// over it: it is then stored, not deflated.
bool SiehtVerdichtetAus(const unsigned char* daten, std::size_t n);
bool DateiSiehtVerdichtetAus(int fd, std::uint64_t groesse);
