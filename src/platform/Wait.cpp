#include "Wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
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
    wakeUp->start(static_cast<int>(std::ceil(remaining * 1000.0)));
    QCoreApplication::sendPostedEvents();
    dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    wakeUp->stop();
}

void DelayWithEvents(double seconds) {
    const double deadline = Timer() + seconds;
    while (Timer() < deadline)
        WaitForEventsUntil(deadline);
}
