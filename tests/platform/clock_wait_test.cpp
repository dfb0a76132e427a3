// Clock texts and the event-loop waits: a wait sleeps (no CPU) until its deadline or until
// an event arrives.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <limits>

#include "Clock.h"
#include "TestApp.h"
#include "Wait.h"

namespace {

// Sums the user and system CPU time of the whole process, whole seconds plus microseconds scaled
// by 1e-6, so a test can tell a wait that sleeps from one that polls.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

TEST(ClockTest, DateAndTimeTexts) {
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 4));
    EXPECT_EQ(DateStr(when), "03-07-2024");
    EXPECT_EQ(TimeStr(when), "09:05:04");
    const QDateTime evening(QDate(1999, 12, 31), QTime(23, 59, 58));
    EXPECT_EQ(DateStr(evening), "12-31-1999");
    EXPECT_EQ(TimeStr(evening), "23:59:58");
}

TEST(ClockTest, TimerIsMonotonic) {
    const double a = Timer();
    const double b = Timer();
    EXPECT_GE(b, a);
}

TEST(WaitTest, IdleWaitReachesTheDeadlineWithoutSpinning) {
    TestApp();
    ProcessSystemEvents();
    const double cpu0 = CpuSeconds();
    const double deadline = Timer() + 0.2;
    // The call may return early when an event arrives, so it is repeated until the clock reaches
    // the deadline.
    while (Timer() < deadline)
        WaitForEventsUntil(deadline);
    const double cpu = CpuSeconds() - cpu0;
    EXPECT_GE(Timer(), deadline);
    // Polling for 0.2 s would cost about 0.2 s of CPU; a sleeping wait stays far under the 0.05 s
    // allowed.
    EXPECT_LT(cpu, 0.05) << "the wait must sleep, not poll";
}

TEST(WaitTest, PostedEventWakesTheWaitEarly) {
    TestApp();
    bool ran = false;
    // The queued call is posted before the wait starts; the wait must run it and return long
    // before the 30 s deadline.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
    const double deadline = Timer() + 30.0;
    WaitForEventsUntil(deadline);
    EXPECT_TRUE(ran);
    EXPECT_LT(Timer(), deadline);
}

// Also with no deadline at all: the wait sleeps until the event.
TEST(WaitTest, TimerWakesTheWaitEarly) {
    TestApp();
    // Tried once with a finite limit and once with infinity, which stands for no deadline.
    for (const double timeLimit : {30.0, std::numeric_limits<double>::infinity()}) {
        bool fired = false;
        QTimer::singleShot(10, [&] { fired = true; });
        const double start = Timer();
        // Other events can also wake the wait before the timer fires, hence the loop; the 30 s cap
        // ends it if the timer never fires.
        while (!fired && Timer() - start < 30.0)
            WaitForEventsUntil(start + timeLimit);
        EXPECT_TRUE(fired) << timeLimit;
        EXPECT_LT(Timer() - start, 30.0) << timeLimit;
    }
}

TEST(WaitTest, PassedDeadlineReturnsAtOnceAfterPendingEvents) {
    TestApp();
    bool ran = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
    // A deadline one second in the past still delivers the queued call before the wait returns.
    WaitForEventsUntil(Timer() - 1.0);
    EXPECT_TRUE(ran);
}

}  // namespace
