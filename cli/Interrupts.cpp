#include "Interrupts.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#include <QCoreApplication>
#include <QMetaObject>
#else
#include <unistd.h>

#include <sys/socket.h>
#include <QSocketNotifier>
#include <csignal>
#endif

#include "RunState.h"

namespace {

bool g_interrupted = false;
void (*g_alsoStop)() = nullptr;

// In the event loop's thread.
void OnInterrupt() {
    g_interrupted = true;
    g_run.goRunning = 0;
    if (g_alsoStop) g_alsoStop();
}

#ifdef Q_OS_WIN

bool g_watching = false;

// Windows calls this in a thread of its own; the work is queued to the event loop's thread.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, &OnInterrupt, Qt::QueuedConnection);
            return TRUE;
        default:
            return FALSE;
    }
}

#else

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    // Nothing to do when the pipe is full: an interrupt is already waiting to be seen.
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
}

#endif

}  // namespace

#ifdef Q_OS_WIN

// Ctrl+C and Ctrl+Break in the console, and the console window being closed.
void WatchInterrupts(void (*alsoStop)()) {
    if (g_watching) return;
    g_watching = true;
    g_alsoStop = alsoStop;
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

#else

void WatchInterrupts(void (*alsoStop)()) {
    if (g_signalPipe[0] >= 0) return;
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return;
    g_alsoStop = alsoStop;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        [[maybe_unused]] const ssize_t n = read(g_signalPipe[0], bytes, sizeof bytes);
        OnInterrupt();
    });
    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

#endif

bool Interrupted() {
    return g_interrupted;
}

std::int16_t RunningUnlessInterrupted() {
    return g_interrupted ? 0 : 1;
}
