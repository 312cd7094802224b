#pragma once

#include "zip/komponente/entpacken/entpackplan.h"
#include "zip/komponente/format/zeitpunkt.h"
#include "zip/komponente/format/zentraleintrag.h"
#include "zip/komponente/komponentenrahmen.h"
#include "zip/komponente/lesen/entschluesseln.h"
#include "zip/komponente/system/sicherschreiben.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The worker threads of one extraction: each takes file entries that the
// caller's thread has checked (and whose folder, overwrite question and
// password it has settled) and writes them below the target.

// Small entries are handed out, and taken by a worker, in runs of this
// many neighbours: each hand-out may wake a worker, and neighbours mostly
// share a folder, which two threads writing at once would take turns to lock.
constexpr std::size_t Nachbarn = 32;

// One file entry to be written by a worker, which works out its path, mode
// and time again from the entry: held for each of a million entries at
// once, they would cost more than all the rest.
struct Auftrag {
    std::size_t index;                            // into the directory's entries
    std::unique_ptr<const Schluessel> schluessel; // an encrypted entry's checked key
};

// Read and write bits as stored, less what the user's file mode mask takes
// away (as tar does for a normal user); never setuid, setgid or sticky.
// An entry that was encrypted is written readable by its owner only: its
// plain text is no one else's to read.
std::uint32_t DateiRechte(std::uint32_t modus, std::uint32_t umaske, bool verschluesselt);

// The modification time of an extracted entry: the UTC time of the
// record's NTFS or extended timestamp field when it has one, else the DOS
// fields read as local time, daylight saving left to mktime. Neighbouring
// entries mostly share one stamp, and mktime looks at the time zone file on
// every call: the last one converted is kept.
class DateiZeit {
public:
    Zeitpunkt Von(const ZentralEintrag& e);

private:
    std::uint32_t letzteDos_ = 0;
    std::int64_t letzte_ = 0;
};

struct WerkProblem {
    std::size_t index;
    QString grund;
};

// What the workers share. Only atomics and the mutex-guarded members are
// touched by more than one thread.
struct Werkbank {
    const EntpackPlan* plan = nullptr; // the entries and their bounds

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

    // Hands out entries up to `bis` to the workers; `letzte`: no more follow.
    void Freigeben(std::size_t bis, bool letzte);
    // Waits until entry `k` is handed out; false when it never will be.
    bool Abwarten(std::size_t k);
    void Problem(std::size_t index, const QString& grund);
    bool Abbruch();
};

// Runs one worker thread over the bank's entries until none are left or
// the run is stopped.
void WerkerLaufen(Werkbank& bank);
