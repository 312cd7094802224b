#include "zip/komponente/system/kartenwache.h"

#include <csetjmp>
#include <csignal>
#include <mutex>

namespace {

thread_local sigjmp_buf* tl_sprung = nullptr;
struct sigaction vorher;

void Behandeln(int signal, siginfo_t* info, void* kontext) {
    if (sigjmp_buf* sprung = tl_sprung) {
        tl_sprung = nullptr;
        siglongjmp(*sprung, 1);
    }
    // Not from guarded work: as before this handler was installed.
    if (vorher.sa_flags & SA_SIGINFO) {
        if (vorher.sa_sigaction) {
            vorher.sa_sigaction(signal, info, kontext);
            return;
        }
    } else if (vorher.sa_handler != SIG_DFL && vorher.sa_handler != SIG_IGN) {
        vorher.sa_handler(signal);
        return;
    }
    // Default action: returning repeats the faulting access, which then
    // ends the process as without this handler.
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGBUS, &standard, nullptr);
}

} // namespace

bool OhneBusFehler(void (*arbeit)(void*), void* daten) {
    static std::once_flag einmal;
    std::call_once(einmal, [] {
        struct sigaction a = {};
        a.sa_sigaction = Behandeln;
        a.sa_flags = SA_SIGINFO;
        sigemptyset(&a.sa_mask);
        sigaction(SIGBUS, &a, &vorher);
    });
    sigjmp_buf sprung;
    if (sigsetjmp(sprung, 1) != 0)
        return false;
    tl_sprung = &sprung;
    arbeit(daten);
    tl_sprung = nullptr;
    return true;
}
