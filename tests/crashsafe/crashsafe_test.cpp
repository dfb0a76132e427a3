// Kills a process with SIGKILL at random moments while it saves files, and checks what it
// leaves behind: every saved file is the complete old or the complete new one (never torn),
// and the record file holds every line whose append had returned before the kill.
#include <gtest/gtest.h>
#include <signal.h>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace {

constexpr int kKills = 200;
const char* const kFiles[] = {"PanelSettings.cfg", "Parameter.ini", "TableAttributes.ini"};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Waits until the writer prints `line`; false when it ends or stays silent first.
bool AwaitLine(QProcess& writer, const QByteArray& line) {
    for (;;) {
        while (writer.canReadLine()) {
            if (writer.readLine().trimmed() == line) return true;
        }
        if (!writer.waitForReadyRead(60000)) return false;
    }
}

// The writer builds its panels offscreen, however the test itself was started.
void Start(QProcess& writer, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    writer.setProcessEnvironment(environment);
    writer.start(QStringLiteral(CRASHSAFE_WRITER), arguments);
}

bool StartAndAwait(QProcess& writer, const QStringList& arguments, const QByteArray& line) {
    Start(writer, arguments);
    return writer.waitForStarted(30000) && AwaitLine(writer, line);
}

void Kill(QProcess& writer) {
    ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
    writer.waitForFinished(30000);
}

TEST(CrashSafe, KilledSaveLeavesTheOldOrTheNewFileWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString refs = dir.filePath(QStringLiteral("refs"));
    const QString target = dir.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(target));
    {
        QProcess writer;
        Start(writer, {QStringLiteral("files"), refs, QStringLiteral("refs")});
        ASSERT_TRUE(writer.waitForFinished(120000));
        ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }
    QByteArray complete[2][3];  // [generation A, B][file]
    for (int g = 0; g < 2; ++g) {
        for (int f = 0; f < 3; ++f) {
            complete[g][f] = ReadAll(refs + (g == 0 ? "/A/" : "/B/") + kFiles[f]);
            ASSERT_FALSE(complete[g][f].isEmpty());
        }
    }
    for (int f = 0; f < 3; ++f) {
        ASSERT_NE(complete[0][f], complete[1][f]) << kFiles[f];
        ASSERT_TRUE(QFile::copy(refs + "/A/" + kFiles[f], target + '/' + kFiles[f]));
    }

    // One save round, timed from "ready" to the first "saved": the kills land at random within
    // twice that time, so about half of them fall inside the first round's saves.
    int current = 0;  // generation every target file holds
    std::int64_t roundUs = 0;
    {
        QProcess writer;
        ASSERT_TRUE(
            StartAndAwait(writer, {QStringLiteral("files"), target, QStringLiteral("B")}, "ready"));
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(AwaitLine(writer, "saved"));
        roundUs = timer.nsecsElapsed() / 1000;
        Kill(writer);
        current = 1;
        for (int f = 0; f < 3; ++f)
            ASSERT_EQ(ReadAll(target + '/' + kFiles[f]), complete[1][f]);
    }

    std::mt19937 random(20261212);
    std::uniform_int_distribution<std::int64_t> delay(0, 2 * roundUs);
    int oldSeen = 0, newSeen = 0, torn = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const int next = 1 - current;
        QProcess writer;
        ASSERT_TRUE(StartAndAwait(
            writer, {QStringLiteral("files"), target, QString::fromLatin1(next == 0 ? "A" : "B")},
            "ready"));
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        Kill(writer);
        for (int f = 0; f < 3; ++f) {
            const QString path = target + '/' + kFiles[f];
            const QByteArray found = ReadAll(path);
            if (found == complete[current][f]) {
                ++oldSeen;
                // Brings the file to the new generation so that every file starts the next
                // round from the same one.
                QFile::remove(path);
                ASSERT_TRUE(QFile::copy(refs + (next == 0 ? "/A/" : "/B/") + kFiles[f], path));
            } else if (found == complete[next][f]) {
                ++newSeen;
            } else {
                ++torn;
                ADD_FAILURE() << "kill " << kill << ": " << kFiles[f] << " is torn ("
                              << found.size() << " bytes)";
            }
        }
        current = next;
    }
    std::printf("crash-safe saves: %d kills, %d files found old, %d new, %d torn (round %lld us)\n",
                kKills, oldSeen, newSeen, torn, static_cast<long long>(roundUs));
    EXPECT_EQ(torn, 0);
    // Both outcomes seen: the kills really did land inside the saves.
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
}

TEST(CrashSafe, KilledRecordingKeepsEveryLineWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 random(1212);
    std::uniform_int_distribution<int> delayMs(0, 40);
    for (int kill = 0; kill < 20; ++kill) {
        const QString path = dir.filePath(QStringLiteral("Record%1.dat").arg(kill));
        QProcess writer;
        Start(writer, {QStringLiteral("record"), path});
        ASSERT_TRUE(writer.waitForStarted(30000));
        ASSERT_TRUE(writer.waitForReadyRead(30000));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        Kill(writer);
        // The last number printed is the last line whose append had returned.
        long acknowledged = 0;
        for (const QByteArray& line : writer.readAllStandardOutput().split('\n')) {
            if (line.isEmpty()) continue;
            bool ok = false;
            const long n = line.toLong(&ok);
            if (ok) acknowledged = n;
        }
        ASSERT_GT(acknowledged, 0);

        const QList<QByteArray> lines = ReadAll(path).split('\n');
        ASSERT_GE(lines.size(), acknowledged) << "kill " << kill;
        for (long n = 1; n <= acknowledged; ++n) {
            const QByteArray& line = lines[n - 1];
            // Date, time and the 11 words, ended by CR LF; word 0 is the line's number.
            const QList<QByteArray> fields = line.split('\t');
            ASSERT_EQ(fields.size(), 13) << "kill " << kill << " line " << n;
            ASSERT_TRUE(line.endsWith('\r')) << "kill " << kill << " line " << n;
            EXPECT_EQ(fields[2].toLong(), n) << "kill " << kill;
        }
    }
}

}  // namespace
