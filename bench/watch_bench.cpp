// kolvex-cli watch against the simulated sensor and a mosquitto broker on loopback, in one run:
//  1. over a pty paced at 115200 baud: the frames published (as a subscriber received them)
//     per frame read (target 1.0), and the published rate against the rate of the same
//     data-frame loop without MQTT (watch to a file: the GO loop without a window; target at
//     least 0.95), next to the wire's limit (8 + 48 bytes of 10 bits per frame);
//  2. over TCP, unpaced: the rate with MQTT against without, and the processor time (user +
//     system, the whole process) per published frame, with and without.
// Rates come from the time stamps the frames carry (first to last), so start-up and the
// connection are not in them. Each round runs both sides, in alternating order; medians and
// ranges over the rounds.
//
// Usage: watch_bench [--rounds N] [--pty-frames N] [--tcp-frames N]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/Medians.h"
#include "support/MqttBroker.h"
#include "support/SimProcess.h"

extern char** environ;

namespace {

// Request of 8 bytes, reply of 8 + 40 bytes, 10 bits a byte at 115200 baud.
constexpr double kWireFramesPerSecond = 115200.0 / (10.0 * (8 + 48));

struct WatchRun {
    bool ok = false;
    int delivered = 0;           // frames in the file, or received by the subscriber
    double rate = 0.0;           // frames per second, from the frames' own time stamps
    double cpuPerFrameUs = 0.0;  // processor time of the whole watcher / frames read
};

// Frames per second from the "time" of the first and the last JSON object.
double RateOf(const QStringList& payloads) {
    static const QRegularExpression kTime(QStringLiteral("\"time\":\"([^\"]+)\""));
    if (payloads.size() < 2) return 0.0;
    const auto at = [](const QString& json) {
        return QDateTime::fromString(kTime.match(json).captured(1), Qt::ISODateWithMs)
            .toMSecsSinceEpoch();
    };
    const qint64 span = at(payloads.back()) - at(payloads.front());
    return span > 0 ? (payloads.size() - 1) * 1000.0 / static_cast<double>(span) : 0.0;
}

// Starts program with standard output (and error) to outFile (outFile.err). 0 on failure.
pid_t Spawn(const QString& program, const QStringList& args, const QString& outFile) {
    std::vector<QByteArray> storage;
    storage.push_back(program.toLocal8Bit());
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const QByteArray out = outFile.toLocal8Bit();
    const QByteArray err = (outFile + QStringLiteral(".err")).toLocal8Bit();
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return spawned == 0 ? pid : 0;
}

// Waits (bounded) for a spawned process; true when it exited 0. Its processor time (user and
// system) in *cpuSeconds.
bool Reap(pid_t pid, int timeoutMs, double* cpuSeconds = nullptr) {
    int status = 0;
    rusage usage = {};
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + timeoutMs;
    while (wait4(pid, &status, WNOHANG, &usage) != pid) {
        if (QDateTime::currentMSecsSinceEpoch() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        QThread::msleep(5);
    }
    if (cpuSeconds) {
        *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QByteArray FileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs kolvex-cli to its end with standard output to outFile.
bool RunCli(const QStringList& args, const QString& outFile, double& cpuSeconds) {
    const pid_t pid = Spawn(QStringLiteral(KOLVEX_CLI_PATH), args, outFile);
    if (pid == 0 || !Reap(pid, 300000, &cpuSeconds)) {
        std::fprintf(stderr, "watch_bench: kolvex-cli failed: %s\n",
                     FileText(outFile + QStringLiteral(".err")).constData());
        return false;
    }
    return true;
}

WatchRun ToFile(const QStringList& link, int frames, const QTemporaryDir& dir) {
    WatchRun run;
    const QString file = dir.filePath(QStringLiteral("frames.jsonl"));
    double cpu = 0.0;
    if (!RunCli(link + QStringList{"watch", "--count", QString::number(frames)}, file, cpu))
        return run;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return run;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    run.ok = true;
    run.delivered = static_cast<int>(lines.size());
    run.rate = RateOf(lines);
    run.cpuPerFrameUs = cpu * 1e6 / frames;
    return run;
}

// The subscriber is mosquitto_sub writing to a file, so that reading what it receives takes
// nothing from the processes measured. It ends by itself after `frames` messages.
WatchRun ToBroker(const QStringList& link, int frames, const MqttBroker& broker,
                  const QTemporaryDir& dir, int& droppedByWatcher) {
    WatchRun run;
    const QString topic = QStringLiteral("bench/s1");
    const QString received = dir.filePath(QStringLiteral("received.txt"));
    const pid_t subscriber =
        Spawn(QStringLiteral("stdbuf"),
              {"-oL", "mosquitto_sub", "-h", "127.0.0.1", "-p", QString::number(broker.port()),
               "-t", topic + QStringLiteral("/values"), "-C", QString::number(frames), "-W", "120",
               "-d", "-F", "MSG %p"},
              received);
    if (subscriber == 0) return run;
    for (int i = 0; i < 2000 && !FileText(received).contains("received SUBACK"); ++i)
        QThread::msleep(5);
    double cpu = 0.0;
    const bool watched = RunCli(link + QStringList{"watch", "--count", QString::number(frames),
                                                   "--mqtt", broker.address(), "--topic", topic},
                                dir.filePath(QStringLiteral("mqtt.out")), cpu);
    // Ends after the last message, or at its own time limit when some never came.
    Reap(subscriber, 150000);
    if (!watched) return run;
    QStringList payloads;
    for (const QByteArray& line : FileText(received).split('\n')) {
        if (line.startsWith("MSG ")) payloads << QString::fromUtf8(line.mid(4));
    }
    static const QRegularExpression kDropped(QStringLiteral("\"dropped\":(\\d+)\\}$"));
    droppedByWatcher =
        kDropped.match(RetainedMessage(broker.port(), topic + QStringLiteral("/info")))
            .captured(1)
            .toInt();
    run.ok = true;
    run.delivered = static_cast<int>(payloads.size());
    run.rate = RateOf(payloads);
    run.cpuPerFrameUs = cpu * 1e6 / frames;
    return run;
}

void Print(const char* what, const std::vector<double>& values, const char* unit) {
    const Stats s = Summary(values);
    std::printf("  %-38s median %9.3f %s  [%.3f .. %.3f]\n", what, s.median, unit, s.min, s.max);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 5;
    int ptyFrames = 1000;
    int tcpFrames = 100000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--pty-frames") == 0)
            ptyFrames = std::max(2, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--tcp-frames") == 0)
            tcpFrames = std::max(2, std::atoi(argv[i + 1]));
    }
    qputenv("KOLVEX_SIM", KOLVEX_SIM_PATH);
    QTemporaryDir dir;
    MqttBroker broker;
    if (!dir.isValid() || !broker.start()) {
        std::fprintf(stderr, "watch_bench: the broker did not start\n");
        return 1;
    }

    SimProcess pty;
    SimProcess::Options ptyOptions;
    ptyOptions.pty = true;
    ptyOptions.pace = true;
    SimProcess tcp;
    if (!pty.start(ptyOptions) || !tcp.start()) {
        std::fprintf(stderr, "watch_bench: the simulator did not start\n");
        return 1;
    }
    const QStringList ptyLink = {"--serial", pty.ptyPath(), "--baud", "4"};
    const QStringList tcpLink = {"--tcp", QStringLiteral("127.0.0.1:%1").arg(tcp.port())};

    std::vector<double> ptyRef, ptyPub, ptyRatio, ptyShare, ptyDropped;
    std::vector<double> tcpRef, tcpPub, tcpShare, tcpRefCpu, tcpPubCpu, tcpRatio, tcpDropped;
    for (int round = 0; round < rounds; ++round) {
        WatchRun ref, pub;
        int dropped = 0;
        // Both sides over one link, the broker first in every other round.
        const auto both = [&](const QStringList& link, int frames) {
            for (int side = 0; side < 2; ++side) {
                if ((side == 0) == (round % 2 == 1))
                    pub = ToBroker(link, frames, broker, dir, dropped);
                else
                    ref = ToFile(link, frames, dir);
            }
            return ref.ok && pub.ok;
        };
        if (!both(ptyLink, ptyFrames)) return 1;
        ptyRef.push_back(ref.rate);
        ptyPub.push_back(pub.rate);
        ptyRatio.push_back(static_cast<double>(pub.delivered) / ptyFrames);
        ptyShare.push_back(pub.rate / ref.rate);
        ptyDropped.push_back(dropped);

        if (!both(tcpLink, tcpFrames)) return 1;
        tcpRef.push_back(ref.rate);
        tcpPub.push_back(pub.rate);
        tcpShare.push_back(pub.rate / ref.rate);
        tcpRatio.push_back(static_cast<double>(pub.delivered) / tcpFrames);
        tcpDropped.push_back(dropped);
        tcpRefCpu.push_back(ref.cpuPerFrameUs);
        tcpPubCpu.push_back(pub.cpuPerFrameUs);
        std::fprintf(stderr, "round %d: pty %.1f / %.1f fps, tcp %.0f / %.0f fps\n", round + 1,
                     ptyPub.back(), ptyRef.back(), tcpPub.back(), tcpRef.back());
    }

    std::printf("pty 115200 paced, %d frames a run (%d rounds)\n", ptyFrames, rounds);
    std::printf("  %-38s %9.1f fps\n", "wire limit", kWireFramesPerSecond);
    Print("without MQTT (to a file)", ptyRef, "fps");
    Print("with MQTT (as received)", ptyPub, "fps");
    Print("published / read", ptyRatio, "   ");
    Print("dropped by the watcher (info)", ptyDropped, "   ");
    Print("with / without MQTT (target >= 0.95)", ptyShare, "   ");
    std::printf("tcp unpaced, %d frames a run (%d rounds)\n", tcpFrames, rounds);
    Print("without MQTT (to a file)", tcpRef, "fps");
    Print("with MQTT (as received)", tcpPub, "fps");
    Print("published / read", tcpRatio, "   ");
    Print("dropped by the watcher (info)", tcpDropped, "   ");
    Print("with / without MQTT", tcpShare, "   ");
    Print("processor time a frame, without MQTT", tcpRefCpu, "us ");
    Print("processor time a frame, with MQTT", tcpPubCpu, "us ");
    return 0;
}
