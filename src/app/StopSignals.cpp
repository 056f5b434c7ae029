#include "app/StopSignals.h"

#include <csignal>

namespace {

// What a signal handler may write.
volatile std::sig_atomic_t receivedSignal = 0;

void askToStop(int signal) { receivedSignal = signal; }

}  // namespace

namespace stopSignals {

void install() {
    struct sigaction action {};
    action.sa_handler = askToStop;
    sigemptyset(&action.sa_mask);
    // The second signal finds the default action.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int received() { return receivedSignal; }

}  // namespace stopSignals
