/*
 * Implements the shared decoder memory budget. Belegen appends each request to the queue under the
 * mutex, then waits on the condition variable until the request is oldest and fits, checking the
 * stop callback every 20 ms. SofortBelegen never queues. Freigeben returns bytes and wakes all
 * waiters, each of which rechecks its own turn. Prozess builds one instance from MaschinenBudget
 * on first use.
 */
#include "zip/komponente/methoden/speicherbudget.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr std::uint64_t HoechstesBudget = std::uint64_t(2) << 30;
// How often a waiting request asks whether it should stop: a stop request
// is a flag set by another thread, without a call that could wake it.
constexpr auto Nachfragen = std::chrono::milliseconds(20);

} // namespace

SpeicherBudget::SpeicherBudget(std::uint64_t grenze) : grenze_(grenze) {}

SpeicherBudget& SpeicherBudget::Prozess() {
    static SpeicherBudget budget(MaschinenBudget());
    return budget;
}

SpeicherBudget::Antwort SpeicherBudget::Belegen(std::uint64_t bytes,
                                                const std::function<bool()>& abbruch) {
    // A request above the whole limit could never fit, so it returns at once instead of blocking
    // every request queued behind it.
    if (bytes > grenze_)
        return Antwort::ZuGross;
    std::unique_lock<std::mutex> sperre(mutex_);
    const auto platz = warteschlange_.insert(warteschlange_.end(), bytes);
    for (;;) {
        // Only the oldest waiter may take bytes, so smaller later requests never overtake it.
        if (platz == warteschlange_.begin() && belegt_ + bytes <= grenze_)
            break;
        if (abbruch && abbruch()) {
            warteschlange_.erase(platz);
            frei_.notify_all(); // the next one may be first now
            return Antwort::Abbruch;
        }
        frei_.wait_for(sperre, Nachfragen);
    }
    warteschlange_.erase(platz);
    belegt_ += bytes;
    spitze_ = std::max(spitze_, belegt_);
    frei_.notify_all(); // the next one may fit as well
    return Antwort::Frei;
}

bool SpeicherBudget::SofortBelegen(std::uint64_t bytes) {
    std::lock_guard<std::mutex> sperre(mutex_);
    // Comparing against grenze_ - belegt_ avoids overflowing belegt_ + bytes; belegt_ never
    // exceeds grenze_, so the subtraction cannot wrap.
    if (!warteschlange_.empty() || bytes > grenze_ - belegt_)
        return false;
    belegt_ += bytes;
    spitze_ = std::max(spitze_, belegt_);
    return true;
}

void SpeicherBudget::Freigeben(std::uint64_t bytes) {
    {
        std::lock_guard<std::mutex> sperre(mutex_);
        // Clamped, so releasing more than is held leaves zero instead of wrapping around.
        belegt_ -= std::min(bytes, belegt_);
    }
    frei_.notify_all();
}

std::uint64_t SpeicherBudget::belegt() const {
    std::lock_guard<std::mutex> sperre(mutex_);
    return belegt_;
}

std::uint64_t SpeicherBudget::Spitze() const {
    std::lock_guard<std::mutex> sperre(mutex_);
    return spitze_;
}

void SpeicherBudget::SpitzeZuruecksetzen() {
    std::lock_guard<std::mutex> sperre(mutex_);
    spitze_ = belegt_;
}

std::uint64_t MaschinenBudget() {
    std::uint64_t budget = HoechstesBudget;
    const long seiten = ::sysconf(_SC_PHYS_PAGES);
    const long seite = ::sysconf(_SC_PAGE_SIZE);
    if (seiten > 0 && seite > 0)
        budget = std::min(budget, std::uint64_t(seiten) * std::uint64_t(seite) / 4);
    if (const char* mib = std::getenv("QUARNEL_DEKODIERSPEICHER_MIB")) {
        char* ende = nullptr;
        const unsigned long long wert = std::strtoull(mib, &ende, 10);
        // The value must be entirely decimal digits and strictly below the current budget in MiB:
        // with 2 GiB, 512 gives 512 MiB and 4096 is ignored.
        if (ende != mib && *ende == '\0' && wert < (budget >> 20))
            budget = std::uint64_t(wert) << 20;
    }
    return budget;
}
