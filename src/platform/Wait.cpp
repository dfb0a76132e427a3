#include "Wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "Clock.h"

void ProcessSystemEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitForEventsUntil(double deadline) {
    const double remaining = deadline - Timer();
    if (remaining <= 0.0) {
        ProcessSystemEvents();
        return;
    }
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    if (!dispatcher) return;
    // One wake-up timer for the whole run: a wait allocates nothing.
    static QTimer* wakeUp = [] {
        auto* t = new QTimer;
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
        return t;
    }();
    // A finite wait longer than a day wakes after a day (a timer's milliseconds would overflow);
    // its caller, waiting for a condition, waits again.
    const bool bounded = std::isfinite(remaining);
    if (bounded) wakeUp->start(static_cast<int>(std::ceil(std::min(remaining, 86400.0) * 1000.0)));
    QCoreApplication::sendPostedEvents();
    dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (bounded) wakeUp->stop();
}

void DelayWithEvents(double seconds) {
    const double deadline = Timer() + seconds;
    while (Timer() < deadline)
        WaitForEventsUntil(deadline);
}
