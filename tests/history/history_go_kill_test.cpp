// The window's GO over the paced serial line is killed with SIGKILL: the history it kept holds
// every frame the window had shown a second before the kill, one session, in time order, and
// the store opens as it is.

#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include "HistoryStore.h"
#include "support/SimProcess.h"

namespace {

// The last count the probe printed, reading for up to timeoutMs or until one reaches min.
std::uint32_t LastCount(QProcess& probe, std::uint32_t min, int timeoutMs) {
    std::uint32_t last = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        probe.waitForReadyRead(100);
        while (probe.canReadLine())
            last = probe.readLine().trimmed().toUInt();
        if (last >= min) break;
    }
    return last;
}

TEST(HistoryGoKill, SigkillDuringGoLosesAtMostTheLastSecond) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        SimProcess sim;
        SimProcess::Options options;
        options.pty = true;
        options.pace = true;
        ASSERT_TRUE(sim.start(options));
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcess probe;
        probe.start(QStringLiteral(HISTORY_GO_PROBE), {home.path(), sim.ptyPath()});
        ASSERT_TRUE(probe.waitForStarted(30000));
        // Frames the window surely showed (it printed so), then a second and a random part of
        // a commit period more before the kill.
        const std::uint32_t shown = LastCount(probe, 150 + 50 * round, 30000);
        ASSERT_GE(shown, 150u + 50u * round) << probe.readAllStandardError().toStdString();
        QThread::msleep(1000 + QRandomGenerator::global()->bounded(500));
        ::kill(static_cast<pid_t>(probe.processId()), SIGKILL);
        ASSERT_TRUE(probe.waitForFinished(10000));
        std::uint32_t printedLast = shown;
        for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty()) printedLast = line.trimmed().toUInt();
        ASSERT_GT(printedLast, shown) << "GO stopped before the kill";

        HistoryStore store;
        ASSERT_TRUE(store.Open(home.path()));
        EXPECT_TRUE(store.TakeSetAsideMessage().isEmpty());
        ASSERT_TRUE(store.SetRetention({0, 0}));
        const std::vector<HistorySession> sessions = store.Sessions();
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].sensor, sim.ptyPath().toStdString());
        std::int64_t kept = 0, previousMs = INT64_MIN;
        bool inOrder = true;
        ASSERT_TRUE(store.ReadRange(INT64_MIN / 2, INT64_MAX / 2, sessions[0].sensor,
                                    [&](const std::string&, const HistoryFrame* f, std::size_t n) {
                                        for (std::size_t k = 0; k < n; ++k) {
                                            inOrder = inOrder && f[k].ms >= previousMs;
                                            previousMs = f[k].ms;
                                        }
                                        kept += static_cast<std::int64_t>(n);
                                        return true;
                                    }));
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(sessions[0].frames, kept);
        EXPECT_GE(kept, static_cast<std::int64_t>(shown));
        // Nothing is kept that was not shown: at most the frames of the 50 ms after the last
        // print (200 a second at the fastest rate), and a few more of slack.
        EXPECT_LE(kept, static_cast<std::int64_t>(printedLast) + 15);
    }
}

}  // namespace
