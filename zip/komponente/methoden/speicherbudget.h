#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

// The memory that the decoders of all running extractions and tests may
// hold at once: each large dictionary, window or model is taken from it
// before the decoder allocates it and given back when the decoder goes.
// Without it every worker could hold the largest dictionary at the same
// time, and a few kilobytes of archive could ask for gigabytes.
//
// Requests are served in the order they come: one that does not fit waits
// until earlier holders give back enough, and later requests wait behind
// it, so a large request is never starved by small ones. Holders never
// wait for each other, so a request within the budget is always served
// once the decoders before it have finished.
class SpeicherBudget {
public:
    explicit SpeicherBudget(std::uint64_t grenze);
    SpeicherBudget(const SpeicherBudget&) = delete;
    SpeicherBudget& operator=(const SpeicherBudget&) = delete;

    // The budget of this process, shared by every extraction and test.
    static SpeicherBudget& Prozess();

    enum class Antwort {
        Frei,    // the bytes are held for the caller
        ZuGross, // more than the whole budget: never served
        Abbruch, // `abbruch` said stop while waiting
    };

    // Takes `bytes` from the budget, waiting for room as long as needed;
    // `abbruch` (may be empty) is asked while waiting and ends the wait.
    Antwort Belegen(std::uint64_t bytes, const std::function<bool()>& abbruch);
    // Takes `bytes` only if they fit right now and nobody waits.
    bool SofortBelegen(std::uint64_t bytes);
    void Freigeben(std::uint64_t bytes);

    std::uint64_t grenze() const { return grenze_; }
    std::uint64_t belegt() const;
    // The most that was held at once since the start or the last reset.
    std::uint64_t Spitze() const;
    void SpitzeZuruecksetzen();

private:
    const std::uint64_t grenze_;
    mutable std::mutex mutex_;
    std::condition_variable frei_;
    std::uint64_t belegt_ = 0;
    std::uint64_t spitze_ = 0;
    std::list<std::uint64_t> warteschlange_; // the waiting requests, oldest first
};

// The budget this machine allows: a quarter of its physical memory, at
// most 2 GiB. The environment variable QUARNEL_DEKODIERSPEICHER_MIB may
// lower it (never raise it), for tests and for machines shared with others.
std::uint64_t MaschinenBudget();
