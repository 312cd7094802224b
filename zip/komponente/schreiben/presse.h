#pragma once

#include "zip/komponente/komponentenrahmen.h"

#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <vector>

// The compression of an add: worker threads read and deflate the files
// while the archive writer takes the deflate data in its order. Files are cut into pieces of
// `StueckGroesse` that are deflated independently (see deflatestuecke.h),
// so that a large file keeps all workers busy and only a bounded number of
// bytes is read or compressed ahead of the writer: memory does not grow
// with the size of the files.

constexpr std::size_t StueckGroesse = std::size_t(4) << 20;

// The error a piece reports when its file is shorter now than when it was
// looked at: it changed while it was added.
constexpr int QuelleGeschrumpft = ENODATA;

// One piece of a file's deflate data (of its plain bytes when it is stored).
struct Teil {
    std::unique_ptr<unsigned char[]> daten;
    std::size_t laenge = 0;
    std::uint32_t crc = 0; // of the piece's plain bytes
    bool fertig = false;   // set by the worker under the mutex
    // The plain bytes, as deflate did not make the file's only piece
    // smaller: the file is stored.
    bool gespeichert = false;
};

// One file to be compressed by the workers.
struct Paket {
    QString pfad;
    QString eintrag;
    std::uint64_t groesse = 0;
    std::time_t zeit = 0;
    dev_t geraet = 0; // the file the walk saw
    ino_t inode = 0;
    bool speichern = false; // stored as it is: the pieces are its plain bytes
    std::vector<Teil> teile;
    int fehler = 0; // errno of reading any piece, under the mutex
    // The writer's side: the piece being written and how much of it is.
    std::size_t teil = 0;
    std::size_t gelesen = 0;
    std::uint64_t komprimiert = 0; // deflate bytes of the pieces written
    std::uint32_t crc = 0;         // CRC of the plain bytes of the pieces written

    bool ganz() const { return teil == teile.size(); }
};

class Presse {
public:
    explicit Presse(Rahmen& rahmen) : rahmen_(rahmen) {}
    ~Presse() { Anhalten(); }
    Presse(const Presse&) = delete;
    Presse& operator=(const Presse&) = delete;

    std::deque<Paket> pakete;

    // Takes the file `pfad` (its size, time and identity from `st`) as the
    // next one the writer writes; its place in `pakete`. A large file whose
    // bytes look already compressed is stored: deflate would make it a
    // little larger, at the cost of a core.
    std::size_t Aufnehmen(const QString& pfad, const QString& eintrag, const struct stat& st);
    // Starts the workers; `gesamt`: the plain bytes of all files, for the
    // progress.
    void Starten(std::uint64_t gesamt, int threads);
    void Anhalten();
    bool abgebrochen() const { return abgebrochen_; }

    // The writer's calls, piece after piece: waits until the piece `k` of
    // `paket` is compressed (0, or an errno value on a read error, ECANCELED
    // on a stop), tells how much of it is written, and hands it back once
    // written.
    int Abwarten(std::size_t paket, std::size_t k);
    void Weiter(std::size_t paket, std::size_t gelesen);
    void TeilGeschrieben(std::size_t paket);

private:
    // One piece in the writer's order.
    struct Arbeit {
        std::size_t paket;
        std::size_t teil;
    };

    void Arbeiten();
    void Melden(bool sofort);
    std::uint64_t TeilGroesse(const Arbeit& a) const;

    Rahmen& rahmen_;
    std::uint64_t gesamt_ = 0;
    std::vector<std::size_t> erste_; // paket → its first piece's place in arbeit_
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
