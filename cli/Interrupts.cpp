#include "Interrupts.h"

#include <unistd.h>

#include <sys/socket.h>
#include <QSocketNotifier>
#include <csignal>

#include "RunState.h"

namespace {

int g_signalPipe[2] = {-1, -1};
bool g_interrupted = false;
void (*g_alsoStop)() = nullptr;

void OnSignal(int) {
    const char byte = 1;
    // Nothing to do when the pipe is full: an interrupt is already waiting to be seen.
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
}

}  // namespace

void WatchInterrupts(void (*alsoStop)()) {
    if (g_signalPipe[0] >= 0) return;
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return;
    g_alsoStop = alsoStop;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        [[maybe_unused]] const ssize_t n = read(g_signalPipe[0], bytes, sizeof bytes);
        g_interrupted = true;
        g_run.goRunning = 0;
        if (g_alsoStop) g_alsoStop();
    });
    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() {
    return g_interrupted;
}

std::int16_t RunningUnlessInterrupted() {
    return g_interrupted ? 0 : 1;
}
