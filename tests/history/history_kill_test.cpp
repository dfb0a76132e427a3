// A writer appending to the history is killed with SIGKILL: what it had appended more than a
// second before is all there, in order, and the store opens as it is.

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include "HistoryStore.h"

namespace {

// The last count the writer printed, waiting up to timeoutMs for one at least min.
std::uint32_t AwaitCount(QProcess& writer, std::uint32_t min, int timeoutMs) {
    std::uint32_t last = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        writer.waitForReadyRead(100);
        while (writer.canReadLine())
            last = writer.readLine().trimmed().toUInt();
        if (last >= min) break;
    }
    return last;
}

TEST(HistoryKill, SigkillLosesAtMostTheLastSecond) {
    for (int round = 0; round < 4; ++round) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcess writer;
        writer.start(QStringLiteral(HISTORY_WRITER), {dir.path()});
        ASSERT_TRUE(writer.waitForStarted(10000));
        // A count the writer printed, so surely appended, then a little more than a second
        // (and a random part of a commit period) before the kill.
        const std::uint32_t appended = AwaitCount(writer, 100 + 40 * round, 20000);
        ASSERT_GE(appended, 100u + 40u * round);
        QThread::msleep(1000 + QRandomGenerator::global()->bounded(500));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(10000));
        std::uint32_t printedLast = appended;
        for (const QByteArray& line : writer.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty()) printedLast = line.trimmed().toUInt();

        HistoryStore store;
        ASSERT_TRUE(store.Open(dir.path()));
        EXPECT_TRUE(store.TakeSetAsideMessage().isEmpty()) << "round " << round;
        ASSERT_TRUE(store.SetRetention({0, 0}));
        std::uint32_t next = 0;
        bool inOrder = true;
        ASSERT_TRUE(store.ReadRange(INT64_MIN / 2, INT64_MAX / 2, "kill-test",
                                    [&](const std::string&, const HistoryFrame* f, std::size_t n) {
                                        for (std::size_t k = 0; k < n; ++k) {
                                            const std::uint32_t i =
                                                f[k].frame.words[0] |
                                                (std::uint32_t{f[k].frame.words[1]} << 16);
                                            inOrder = inOrder && i == next;
                                            ++next;
                                        }
                                        return true;
                                    }));
        EXPECT_TRUE(inOrder) << "round " << round;
        EXPECT_GE(next, appended) << "round " << round << ": frames kept " << next;
        // Nothing is kept that was not appended: at most the 19 after the last print.
        EXPECT_LE(next, printedLast + 19) << "round " << round;
        const std::vector<HistorySession> sessions = store.Sessions();
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].frames, static_cast<std::int64_t>(next));
    }
}

}  // namespace
