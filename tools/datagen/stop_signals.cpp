// The ending signals are blocked in every thread (threads inherit the mask
// of main) and waited for with sigwait, so the clean-up runs as ordinary
// code, not in a signal handler.
#include "stop_signals.h"

#include "report.h"
#include "whole_file.h"

#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace {

const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

void* wait_for_signal(void* arg) {
    const sigset_t* taken = static_cast<const sigset_t*>(arg);
    int sig = 0;
    while (sigwait(taken, &sig) != 0) {
    }
    remove_temporaries();
    // Ended by the signal itself: back to its default action, unblocked in
    // this thread only, and raised here.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    _exit(128 + sig);
}

} // namespace

bool stop_signals_remove_temporaries() {
    std::signal(SIGXFSZ, SIG_IGN);
    static sigset_t taken;
    sigemptyset(&taken);
    bool any = false;
    for (int sig : ending_signals) {
        struct sigaction old = {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
            sigaddset(&taken, sig);
            any = true;
        }
    }
    if (!any) {
        return true;
    }
    pthread_sigmask(SIG_BLOCK, &taken, nullptr);
    pthread_t thread;
    const int err = pthread_create(&thread, nullptr, wait_for_signal, &taken);
    if (err != 0) {
        report_error("cannot start the signal thread: %s", std::strerror(err));
        return false;
    }
    pthread_detach(thread);
    return true;
}
