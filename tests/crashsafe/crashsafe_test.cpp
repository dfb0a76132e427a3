// Kills a process with SIGKILL at random moments while it saves files, and checks what it
// leaves behind: every saved file is the complete old or the complete new one (never torn),
// and the record file holds every line whose append had returned before the kill. Then ends
// the window with the signals of a logout, a shutdown or `kill`: it ends as a close does, and
// keeps what it could not ask about for the next start.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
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

// A loopback port nobody listens on: bound, never listened on, and let go.
quint16 RefusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// True once the process has a handler of its own for the signal (its SigCgt mask says so):
// from then on the signal no longer ends it on the spot.
bool AwaitCaught(qint64 pid, int signal) {
    const QString status = QStringLiteral("/proc/%1/status").arg(pid);
    for (int tries = 0; tries < 3000; ++tries) {
        QFile file(status);
        if (!file.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.startsWith("SigCgt:")) continue;
            const quint64 mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
            if (mask & (quint64{1} << (signal - 1))) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

QProcessEnvironment Offscreen() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("KOLVEX_HOME"));
    return environment;
}

// The real program, ended by SIGTERM (shutdown, `kill`), SIGHUP (the terminal or the session
// went away) or SIGINT (Ctrl+C): it saves the panel settings as a close does, having read them
// first, and exits normally.
TEST(EndSignal, EndsTheProgramAsACloseDoes) {
    const std::pair<const char*, int> endSignals[] = {
        {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
    for (const auto& [name, signal] : endSignals) {
        SCOPED_TRACE(name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString settings = home.filePath(QStringLiteral("PanelSettings.cfg"));
        {
            // The operator's settings from an earlier run, without the version line the
            // program writes.
            QFile file(settings);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(
                "[GENERAL INFO]\r\nFILE TYPE: = \"Panel Settings\"\r\n"
                "PANEL ID: = \"LINE 7 SENSOR\"\r\n\r\n");
        }
        const quint16 port = RefusedPort();
        ASSERT_NE(port, 0);
        QProcess program;
        program.setProcessEnvironment(Offscreen());
        program.start(QStringLiteral(KOLVEX_DODID_BINARY),
                      {QStringLiteral("--home"), home.path(), QStringLiteral("--tcp"),
                       QStringLiteral("127.0.0.1:%1").arg(port)});
        ASSERT_TRUE(program.waitForStarted(30000));
        ASSERT_TRUE(AwaitCaught(program.processId(), signal));
        ::kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        const QByteArray saved = ReadAll(settings);
        EXPECT_TRUE(saved.contains("SCOPE VERSION: = \"KOLVEX-Dodid V1.1\""))
            << saved.toStdString();
        EXPECT_TRUE(saved.contains("PANEL ID: = \"LINE 7 SENSOR\"")) << saved.toStdString();
        // The page as it stood: the address of this run.
        EXPECT_TRUE(saved.contains("PORT NUMBER = \"" + QByteArray::number(port) + "\""))
            << saved.toStdString();
        // Nothing was changed, so nothing is kept for the next start.
        EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("UnsentParameters.ini"))));
    }
}

// Ended by SIGTERM with parameter changes not sent, the window keeps them in the recovery file
// (and saves its settings); the next start offers them: RESTORE shows them again, unsent;
// DISCARD drops them. Either way the file is gone afterwards.
TEST(EndSignal, UnsentChangesAreKeptAndOfferedAtTheNextStart) {
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer == 0 ? "RESTORE" : "DISCARD");
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString kept = home.filePath(QStringLiteral("UnsentParameters.ini"));
        const QString port = QString::number(RefusedPort());
        {
            QProcess window;
            window.setProcessEnvironment(Offscreen());
            window.start(QStringLiteral(END_SIGNAL_PROBE),
                         {QStringLiteral("edit"), home.path(), port});
            ASSERT_TRUE(window.waitForStarted(30000));
            ASSERT_TRUE(AwaitLine(window, "ready")) << window.readAllStandardError().toStdString();
            ::kill(static_cast<pid_t>(window.processId()), SIGTERM);
            ASSERT_TRUE(AwaitLine(window, "ended"));
            ASSERT_TRUE(window.waitForFinished(30000));
            EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(window.exitCode(), 0);
        }
        EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("PanelSettings.cfg"))));
        const QByteArray text = ReadAll(kept);
        ASSERT_TRUE(text.startsWith("[GENERAL INFO]\r\nFILE TYPE: = \"Unsent Parameters\"\r\n"))
            << text.toStdString();
        // The changed values under the parameter file's sections, what the sensor was known
        // to hold under the same names with "SENSOR " before them.
        const int shown = text.indexOf("[PARAMETER]\r\nPOWER = 640\r\n");
        const int row3 = text.indexOf("[TEACH VECTOR 3]\r\nCELL 0 = 777\r\n");
        const int sensor = text.indexOf("[SENSOR PARAMETER]\r\nPOWER = ");
        const int sensorRow3 = text.indexOf("[SENSOR TEACH VECTOR 3]\r\nCELL 0 = ");
        EXPECT_GE(shown, 0);
        EXPECT_GT(row3, shown);
        EXPECT_GT(sensor, row3);
        EXPECT_GT(sensorRow3, sensor);
        EXPECT_FALSE(text.contains("[SENSOR PARAMETER]\r\nPOWER = 640\r\n"));
        EXPECT_FALSE(text.contains("[SENSOR TEACH VECTOR 3]\r\nCELL 0 = 777\r\n"));

        QProcess next;
        next.setProcessEnvironment(Offscreen());
        next.start(QStringLiteral(END_SIGNAL_PROBE),
                   {QStringLiteral("restore"), home.path(), port, QString::number(answer)});
        ASSERT_TRUE(next.waitForFinished(60000));
        ASSERT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
        const QList<QByteArray> lines = next.readAllStandardOutput().trimmed().split('\n');
        ASSERT_EQ(lines.size(), 4) << next.readAllStandardOutput().toStdString();
        if (answer == 0) {
            EXPECT_EQ(lines[0], "POWER 640");
            EXPECT_EQ(lines[1], "ROW3 777");
            EXPECT_EQ(lines[2], "SEND SEND *");
        } else {
            EXPECT_NE(lines[0], "POWER 640");
            EXPECT_NE(lines[1], "ROW3 777");
            EXPECT_EQ(lines[2], "SEND SEND");
        }
        EXPECT_EQ(
            lines[3],
            "POPUP ATTENTION!|CHANGES NOT SENT TO THE SENSOR WERE KEPT \\nWHEN THE PROGRAM WAS "
            "ENDED! \\n\\nparameters: POWER\\nteach rows: 3\\n\\nRESTORE: show these changes "
            "in the controls again, not sent. \\nDISCARD: delete them.");
        EXPECT_FALSE(QFile::exists(kept));
    }
}

}  // namespace
