#include "platform/interrupts.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

#include "platform/system_calls.h"

namespace dsk {

namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void note_interrupt(int) { caught = 1; }

}  // namespace

void catch_interrupts() {
    struct sigaction action {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    // Calls under way go on: only the wait for a reply looks for it.
    action.sa_flags = SA_RESTART;
    struct sigaction before {};
    if (sigaction(SIGINT, &action, &before) == 0 && before.sa_handler == SIG_IGN)
        sigaction(SIGINT, &before, nullptr);
}

bool interrupted() { return caught != 0; }

void end_as_interrupted() {
    std::fflush(stdout);
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    std::_Exit(128 + SIGINT);  // SIGINT blocked by whoever started us
}

void read_input_unbuffered() { std::setvbuf(stdin, nullptr, _IONBF, 0); }

bool wait_for_input() {
    std::fflush(stdout);
    for (;;) {
        if (caught) return false;
        // A short wait at a time: an interrupt that comes just before the
        // wait begins is seen at the next look.
        struct pollfd in {0, POLLIN, 0};
        int ready = os().poll(&in, 1, 200);
        if (ready > 0) return !caught;
        if (ready < 0 && errno != EINTR) return !caught;  // the read tells what is wrong
    }
}

}  // namespace dsk
