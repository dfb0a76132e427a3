// kolvex-cli watch against the simulated sensor and a mosquitto broker on loopback, in one run:
//  1. over a pty paced at 115200 baud: the frames published (as a subscriber received them)
//     per frame read (target 1.0), and the published rate against the rate of the same
//     data-frame loop without MQTT (watch to a file: the GO loop without a window; target at
//     least 0.95), next to the wire's limit (8 + 48 bytes of 10 bits per frame);
//  2. over TCP, unpaced: the rate with MQTT against without, and the processor time (user +
//     system, the whole process) per published frame, with and without;
//  3. processor time per frame (start-up taken out: a run of one frame is subtracted) of the
//     watcher against the simulator paced over TCP, as the sensor's serial-to-network converter
//     passes replies on, and with every reply in pieces of one byte (the simulator's bytewise
//     fault, 2 ms apart); next to GO's over the paced pty, from live_go_bench --part pty in the
//     same round (target: the watcher's over paced TCP at most 1.5 times GO's);
//  4. a line of sensors (50 simulators over TCP, each asked 10 times a second): one watcher
//     for all of them, one watcher for one of them, and one watcher each, all publishing to the
//     broker: published / read (target 1.0), the slowest sensor's rate, processor time a frame
//     with start-up taken out (target: one process for all at most 1.2 times one for one) and
//     peak memory, side by side;
//  5. a line of serial sensors (4 simulators on pseudo-terminals paced at 115200 baud, asked as
//     fast as the line allows): one watcher for all of them against one for one of them, both
//     writing to a file: processor time a frame (start-up taken out; target: all in one at most
//     1.2 times one for one) and the slowest sensor's rate next to the wire's limit.
// Rates come from the time stamps the frames carry (first to last), so start-up and the
// connection are not in them. Each round runs both sides, in alternating order; medians and
// ranges over the rounds.
//
// Usage: watch_bench [--rounds N] [--pty-frames N] [--tcp-frames N] [--paced-frames N]
//                    [--sensors N] [--fleet-seconds S]
//                    [--serial-sensors N] [--serial-frames N]
//                    [--part mqtt|paced|fleet|serial] [--before-cli PATH]
// (--part runs parts 1 and 2, part 3, part 4 or part 5 alone; without it all five run.
// --before-cli measures part 3 also with another kolvex-cli, an earlier build, in the same
// rounds. --sensors and --fleet-seconds size part 4: 50 sensors for 10 s unless told;
// --serial-sensors and --serial-frames part 5: 4 sensors, 1000 frames a sensor.)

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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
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
        // The broker and the simulators write their logs to pipes of this process: they are
        // read here, as they come, for a broker whose log pipe is full stops serving.
        QCoreApplication::processEvents();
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

// Runs kolvex-cli (the one built with this benchmark, or program) to its end with standard
// output to outFile.
bool RunCli(const QStringList& args, const QString& outFile, double& cpuSeconds,
            const QString& program = QStringLiteral(KOLVEX_CLI_PATH)) {
    const pid_t pid = Spawn(program, args, outFile);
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

// Processor time a frame of the watcher writing to a file, with the start-up (connection,
// identification, one frame) of a run of one frame taken out. 0 on failure.
double WatchCpuPerFrameUs(const QStringList& link, int frames, const QTemporaryDir& dir,
                          const QString& program) {
    const QString file = dir.filePath(QStringLiteral("paced.jsonl"));
    double one = 0.0, many = 0.0;
    if (!RunCli(link + QStringList{"watch", "--count", "1"}, file, one, program)) return 0.0;
    if (!RunCli(link + QStringList{"watch", "--count", QString::number(frames)}, file, many,
                program))
        return 0.0;
    return std::max(0.0, many - one) * 1e6 / (frames - 1);
}

// GO's processor time a frame over the paced pty, as live_go_bench --part pty measures it
// (the window's GO with every display); 0 when that benchmark is not built or failed.
double GoPtyCpuPerFrameUs(const QTemporaryDir& dir) {
#ifdef KOLVEX_LIVE_GO_BENCH_PATH
    const QString out = dir.filePath(QStringLiteral("go.txt"));
    const pid_t pid = Spawn(QStringLiteral(KOLVEX_LIVE_GO_BENCH_PATH), {"--part", "pty"}, out);
    if (pid == 0 || !Reap(pid, 120000)) return 0.0;
    static const QRegularExpression kPerFrame(
        QStringLiteral("GO with displays .*; (\\d+) us and [0-9.]+ switches a frame\\)"));
    return kPerFrame.match(QString::fromUtf8(FileText(out))).captured(1).toDouble();
#else
    (void)dir;
    return 0.0;
#endif
}

void Print(const char* what, const std::vector<double>& values, const char* unit) {
    const Stats s = Summary(values);
    std::printf("  %-38s median %9.3f %s  [%.3f .. %.3f]\n", what, s.median, unit, s.min, s.max);
}

// Parts 1 and 2. 0, or the exit status of a failure.
int BenchMqtt(int rounds, int ptyFrames, int tcpFrames, const MqttBroker& broker,
              const QTemporaryDir& dir) {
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

// Part 3, in rounds: the watcher over paced TCP (whole replies, then replies in pieces) and
// GO over the paced pty, one after the other.
int BenchPaced(int rounds, int frames, const QTemporaryDir& dir, const QString& beforeCli) {
    SimProcess paced;
    SimProcess::Options pacedOptions;
    pacedOptions.pace = true;
    SimProcess pieces;
    SimProcess::Options piecesOptions;
    piecesOptions.pace = true;
    piecesOptions.faults = {QStringLiteral("bytewise@cmd=8")};
    if (!paced.start(pacedOptions) || !pieces.start(piecesOptions)) {
        std::fprintf(stderr, "watch_bench: the simulator did not start\n");
        return 1;
    }
    const QStringList pacedLink = {"--tcp", QStringLiteral("127.0.0.1:%1").arg(paced.port())};
    const QStringList piecesLink = {"--tcp", QStringLiteral("127.0.0.1:%1").arg(pieces.port())};
    // A reply in 48 pieces 2 ms apart takes about 0.1 s: fewer frames.
    const int pieceFrames = std::max(2, frames / 20);
    const QString cli = QStringLiteral(KOLVEX_CLI_PATH);
    std::vector<double> watchCpu, piecesCpu, goCpu, ratio, beforeCpu, beforePiecesCpu;
    for (int round = 0; round < rounds; ++round) {
        if (!beforeCli.isEmpty()) {
            beforeCpu.push_back(WatchCpuPerFrameUs(pacedLink, frames, dir, beforeCli));
            beforePiecesCpu.push_back(WatchCpuPerFrameUs(piecesLink, pieceFrames, dir, beforeCli));
        }
        watchCpu.push_back(WatchCpuPerFrameUs(pacedLink, frames, dir, cli));
        piecesCpu.push_back(WatchCpuPerFrameUs(piecesLink, pieceFrames, dir, cli));
        goCpu.push_back(GoPtyCpuPerFrameUs(dir));
        ratio.push_back(goCpu.back() > 0.0 ? watchCpu.back() / goCpu.back() : 0.0);
        std::fprintf(stderr,
                     "round %d: watch paced tcp %.1f us, in pieces %.1f us, GO pty %.0f us\n",
                     round + 1, watchCpu.back(), piecesCpu.back(), goCpu.back());
    }
    std::printf("processor time a frame, start-up taken out (%d rounds)\n", rounds);
    char what[64];
    std::snprintf(what, sizeof what, "watch, paced tcp (%d frames)", frames);
    Print(what, watchCpu, "us ");
    std::snprintf(what, sizeof what, "watch, paced tcp in pieces (%d frames)", pieceFrames);
    Print(what, piecesCpu, "us ");
    if (!beforeCli.isEmpty()) {
        Print("the same, kolvex-cli of --before-cli", beforeCpu, "us ");
        Print("  in pieces", beforePiecesCpu, "us ");
    }
    Print("GO with displays, paced pty", goCpu, "us ");
    Print("watch tcp / GO pty (target <= 1.5)", ratio, "   ");
    return 0;
}

// One configuration of the fleet part, for one round: its processor time a frame (start-up
// taken out), its peak memory, the frames the watchers read and the frames the subscriber
// received, and the slowest sensor's rate.
struct FleetRun {
    bool ok = false;
    double cpuPerFrameUs = 0.0;
    double startupMs = 0.0;    // processor time of the short runs, all processes
    double peakMiB = 0.0;      // the one process, or all processes added up
    long read = 0;             // the --count every watcher reached
    long published = 0;        // messages the subscriber received
    long dropped = 0;          // frames the watchers counted as dropped (their info)
    int sensorsSeen = 0;       // sensors with at least one message
    double slowestRate = 0.0;  // frames per second of the sensor with the lowest rate
};

// Several kolvex-cli at once, each with its own arguments, to their end; their processor
// time and peak resident memory added up. False when one failed.
bool RunClis(const std::vector<QStringList>& argLists, const QTemporaryDir& dir, double& cpuSeconds,
             double& peakKiB) {
    std::vector<pid_t> pids;
    bool ok = true;
    for (std::size_t i = 0; i < argLists.size(); ++i) {
        const pid_t pid = Spawn(QStringLiteral(KOLVEX_CLI_PATH), argLists[i],
                                dir.filePath(QStringLiteral("fleet%1.out").arg(i)));
        if (pid == 0) ok = false;
        pids.push_back(pid);
    }
    cpuSeconds = 0.0;
    peakKiB = 0.0;
    for (std::size_t i = 0; i < pids.size(); ++i) {
        if (pids[i] == 0) continue;
        int status = 0;
        rusage usage = {};
        const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 300000;
        pid_t done = 0;
        while ((done = wait4(pids[i], &status, WNOHANG, &usage)) != pids[i]) {
            if (QDateTime::currentMSecsSinceEpoch() > deadline) {
                kill(pids[i], SIGKILL);
                wait4(pids[i], &status, 0, &usage);
                break;
            }
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        cpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        peakKiB += static_cast<double>(usage.ru_maxrss);
        if (done != pids[i] || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(
                stderr, "watch_bench: kolvex-cli failed: %s\n",
                FileText(dir.filePath(QStringLiteral("fleet%1.out.err").arg(i))).constData());
            ok = false;
        }
    }
    return ok;
}

// Runs the watchers of one configuration twice: a short run of about one frame a sensor (the
// start-up: connections, identification) and the measured run, each watcher stopping at its
// count. Every sensor's values go to topics under bench/, one level below it; the subscriber
// counts them per topic. perWatcher: the --count of each watcher in the measured run.
FleetRun RunFleet(const std::vector<QStringList>& links, const QStringList& topics, long perWatcher,
                  long shortCount, const MqttBroker& broker, const QTemporaryDir& dir) {
    FleetRun run;
    const auto argsFor = [&](long count) {
        std::vector<QStringList> lists;
        for (std::size_t i = 0; i < links.size(); ++i) {
            lists.push_back(links[i] + QStringList{"watch", "--interval", "0.1", "--count",
                                                   QString::number(count), "--mqtt",
                                                   broker.address(), "--topic", topics[i]});
        }
        return lists;
    };
    double startCpu = 0.0, startPeak = 0.0;
    if (!RunClis(argsFor(shortCount), dir, startCpu, startPeak)) return run;

    const long expected = perWatcher * static_cast<long>(links.size());
    const QString received = dir.filePath(QStringLiteral("fleet-received.txt"));
    // Values and info of every sensor; the retained info of an earlier run is told apart by
    // its flag. The subscriber is stopped once the values stop coming.
    const pid_t subscriber = Spawn(
        QStringLiteral("stdbuf"),
        {"-oL", "mosquitto_sub", "-h", "127.0.0.1", "-p", QString::number(broker.port()), "-t",
         "bench/+/values", "-t", "bench/+/info", "-W", "300", "-d", "-F", "MSG %r %t %p"},
        received);
    if (subscriber == 0) return run;
    for (int i = 0; i < 2000 && !FileText(received).contains("received SUBACK"); ++i)
        QThread::msleep(5);
    double cpu = 0.0, peak = 0.0;
    const bool watched = RunClis(argsFor(perWatcher), dir, cpu, peak);
    const auto valuesReceived = [&] { return FileText(received).count("/values "); };
    qsizetype before = -1;
    for (int quiet = 0; quiet < 20 && valuesReceived() < expected;) {
        const qsizetype now = valuesReceived();
        quiet = now == before ? quiet + 1 : 0;
        before = now;
        QCoreApplication::processEvents();
        QThread::msleep(100);
    }
    kill(subscriber, SIGTERM);
    Reap(subscriber, 10000);
    if (!watched) return run;

    std::map<QString, QStringList> perTopic;
    static const QRegularExpression kDropped(QStringLiteral("\"dropped\":(\\d+)\\}$"));
    std::map<QString, long> droppedBy;
    for (const QByteArray& line : FileText(received).split('\n')) {
        // MSG RETAINED TOPIC PAYLOAD
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 4 || parts[0] != "MSG" || parts[1] != "0") continue;
        const QString topic = QString::fromUtf8(parts[2]);
        const QString payload =
            QString::fromUtf8(line.mid(parts[0].size() + parts[1].size() + parts[2].size() + 3));
        if (topic.endsWith(QStringLiteral("/info")))
            droppedBy[topic] = kDropped.match(payload).captured(1).toLong();
        else
            perTopic[topic] << payload;
    }
    run.ok = true;
    run.read = expected;
    for (const auto& [topic, dropped] : droppedBy)
        run.dropped += dropped;
    run.sensorsSeen = static_cast<int>(perTopic.size());
    run.slowestRate = perTopic.empty() ? 0.0 : 1e9;
    for (const auto& [topic, payloads] : perTopic) {
        run.published += payloads.size();
        run.slowestRate = std::min(run.slowestRate, RateOf(payloads));
    }
    const long shortFrames = shortCount * static_cast<long>(links.size());
    run.cpuPerFrameUs =
        std::max(0.0, cpu - startCpu) * 1e6 / static_cast<double>(expected - shortFrames);
    run.startupMs = startCpu * 1e3;
    run.peakMiB = peak / 1024.0;
    return run;
}

// The fleet part: `sensors` simulators over TCP, each asked 10 times a second for `seconds`
// seconds, watched by one process, by one process watching one of them, and by one process
// each, in that order in every round.
int BenchFleet(int rounds, int sensors, double seconds, const MqttBroker& broker,
               const QTemporaryDir& dir) {
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::vector<QStringList> eachLink;
    QStringList fleetLink;
    for (int i = 0; i < sensors; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        if (!sims.back()->start()) {
            std::fprintf(stderr, "watch_bench: simulator %d did not start\n", i + 1);
            return 1;
        }
        const QString address = QStringLiteral("127.0.0.1:%1").arg(sims.back()->port());
        fleetLink << "--tcp" << address;
        eachLink.push_back({"--tcp", address});
    }
    QStringList eachTopic;
    for (int i = 0; i < sensors; ++i)
        eachTopic << QStringLiteral("bench/s%1").arg(i + 1);
    const long perSensor = std::max(2L, std::lround(seconds * 10.0));

    std::vector<double> fleetCpu, oneCpu, manyCpu, ratio, fleetMem, oneMem, manyMem;
    std::vector<double> fleetShare, oneShare, manyShare, fleetRate, oneRate, manyRate;
    std::vector<double> fleetStart, oneStart, manyStart, fleetDropped, oneDropped, manyDropped;
    for (int round = 0; round < rounds; ++round) {
        const FleetRun fleet = RunFleet({fleetLink}, {QStringLiteral("bench")}, perSensor * sensors,
                                        sensors, broker, dir);
        const FleetRun one =
            RunFleet({eachLink.front()}, {eachTopic.front()}, perSensor, 1, broker, dir);
        const FleetRun many = RunFleet(eachLink, eachTopic, perSensor, 1, broker, dir);
        if (!fleet.ok || !one.ok || !many.ok) return 1;
        if (fleet.sensorsSeen != sensors || many.sensorsSeen != sensors) {
            std::fprintf(stderr, "watch_bench: frames of %d and %d sensors of %d arrived\n",
                         fleet.sensorsSeen, many.sensorsSeen, sensors);
            return 1;
        }
        fleetCpu.push_back(fleet.cpuPerFrameUs);
        oneCpu.push_back(one.cpuPerFrameUs);
        manyCpu.push_back(many.cpuPerFrameUs);
        ratio.push_back(one.cpuPerFrameUs > 0.0 ? fleet.cpuPerFrameUs / one.cpuPerFrameUs : 0.0);
        fleetMem.push_back(fleet.peakMiB);
        oneMem.push_back(one.peakMiB);
        manyMem.push_back(many.peakMiB);
        fleetShare.push_back(static_cast<double>(fleet.published) / fleet.read);
        oneShare.push_back(static_cast<double>(one.published) / one.read);
        manyShare.push_back(static_cast<double>(many.published) / many.read);
        fleetRate.push_back(fleet.slowestRate);
        oneRate.push_back(one.slowestRate);
        manyRate.push_back(many.slowestRate);
        fleetStart.push_back(fleet.startupMs);
        oneStart.push_back(one.startupMs);
        manyStart.push_back(many.startupMs);
        fleetDropped.push_back(fleet.dropped);
        oneDropped.push_back(one.dropped);
        manyDropped.push_back(many.dropped);
        std::fprintf(stderr,
                     "round %d: a frame %.1f us in one process, %.1f us for one sensor, %.1f us "
                     "in %d processes; published %ld / %ld, %ld / %ld, %ld / %ld\n",
                     round + 1, fleet.cpuPerFrameUs, one.cpuPerFrameUs, many.cpuPerFrameUs, sensors,
                     fleet.published, fleet.read, one.published, one.read, many.published,
                     many.read);
    }
    std::printf(
        "%d sensors over TCP, 10 frames/s each for %.1f s (%ld frames a sensor, %d rounds)\n",
        sensors, seconds, perSensor, rounds);
    std::printf(" one process, all sensors\n");
    Print("published / read", fleetShare, "   ");
    Print("dropped by the watchers (info)", fleetDropped, "   ");
    Print("slowest sensor's rate", fleetRate, "fps");
    Print("processor time a frame", fleetCpu, "us ");
    Print("start-up (processor time)", fleetStart, "ms ");
    Print("peak memory", fleetMem, "MiB");
    std::printf(" one process, one sensor\n");
    Print("published / read", oneShare, "   ");
    Print("dropped by the watchers (info)", oneDropped, "   ");
    Print("its rate", oneRate, "fps");
    Print("processor time a frame", oneCpu, "us ");
    Print("start-up (processor time)", oneStart, "ms ");
    Print("peak memory", oneMem, "MiB");
    std::printf(" one process a sensor\n");
    Print("published / read", manyShare, "   ");
    Print("dropped by the watchers (info)", manyDropped, "   ");
    Print("slowest sensor's rate", manyRate, "fps");
    Print("processor time a frame", manyCpu, "us ");
    Print("start-up (processor time, all)", manyStart, "ms ");
    Print("peak memory (all added up)", manyMem, "MiB");
    Print("all in one / one (target <= 1.2)", ratio, "   ");
    return 0;
}
// Part 5: `ptys` serial sensors in one watcher against one in one, each run to `frames` frames
// a sensor, in alternating order.
int BenchSerialLine(int rounds, int ptys, int frames, const QTemporaryDir& dir) {
    std::vector<std::unique_ptr<SimProcess>> sims;
    QStringList lineLink;
    for (int i = 0; i < ptys; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        SimProcess::Options options;
        options.pty = true;
        options.pace = true;
        if (!sims.back()->start(options)) {
            std::fprintf(stderr, "watch_bench: simulator %d did not start\n", i + 1);
            return 1;
        }
        lineLink << "--serial" << sims.back()->ptyPath();
    }
    const QStringList oneLink = lineLink.mid(0, 2);
    const QString file = dir.filePath(QStringLiteral("paced.jsonl"));
    const QString cli = QStringLiteral(KOLVEX_CLI_PATH);
    // The slowest sensor's rate in the last run's file (lines led by "sensor" when there are
    // several).
    const auto slowest = [&file] {
        static const QRegularExpression kSensor(QStringLiteral("^\\{\"sensor\":\"([^\"]+)\""));
        std::map<QString, QStringList> bySensor;
        for (const QString& line :
             QString::fromUtf8(FileText(file)).split('\n', Qt::SkipEmptyParts))
            bySensor[kSensor.match(line).captured(1)] << line;
        double rate = bySensor.empty() ? 0.0 : 1e9;
        for (const auto& [name, lines] : bySensor)
            rate = std::min(rate, RateOf(lines));
        return rate;
    };
    std::vector<double> lineCpu, oneCpu, ratio, lineRate, oneRate;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool line = (round + side) % 2 == 0;
            const double us = line ? WatchCpuPerFrameUs(lineLink, frames * ptys, dir, cli)
                                   : WatchCpuPerFrameUs(oneLink, frames, dir, cli);
            if (us <= 0.0) return 1;
            (line ? lineCpu : oneCpu).push_back(us);
            (line ? lineRate : oneRate).push_back(slowest());
        }
        ratio.push_back(oneCpu.back() > 0.0 ? lineCpu.back() / oneCpu.back() : 0.0);
        std::fprintf(stderr, "round %d: a frame %.1f us for %d serial sensors, %.1f us for one\n",
                     round + 1, lineCpu.back(), ptys, oneCpu.back());
    }
    std::printf("%d serial sensors, pty paced at 115200 baud, %d frames a sensor (%d rounds)\n",
                ptys, frames, rounds);
    std::printf("  wire limit                             %9.1f fps\n", kWireFramesPerSecond);
    Print("one process, all: slowest sensor's rate", lineRate, "fps");
    Print("one process, one: its rate", oneRate, "fps");
    Print("processor time a frame, all in one", lineCpu, "us ");
    Print("processor time a frame, one", oneCpu, "us ");
    Print("all in one / one (target <= 1.2)", ratio, "   ");
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 5;
    int ptyFrames = 1000;
    int tcpFrames = 100000;
    int pacedFrames = 2000;
    int sensors = 50;
    double fleetSeconds = 10.0;
    int serialSensors = 4;
    int serialFrames = 1000;
    std::string part;
    QString beforeCli;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--pty-frames") == 0)
            ptyFrames = std::max(2, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--tcp-frames") == 0)
            tcpFrames = std::max(2, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--paced-frames") == 0)
            pacedFrames = std::max(2, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--part") == 0) part = argv[i + 1];
        if (std::strcmp(argv[i], "--sensors") == 0) sensors = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--fleet-seconds") == 0)
            fleetSeconds = std::max(0.2, std::atof(argv[i + 1]));
        if (std::strcmp(argv[i], "--serial-sensors") == 0)
            serialSensors = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--serial-frames") == 0)
            serialFrames = std::max(2, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--before-cli") == 0)
            beforeCli = QString::fromLocal8Bit(argv[i + 1]);
    }
    qputenv("KOLVEX_SIM", KOLVEX_SIM_PATH);
    QTemporaryDir dir;
    MqttBroker broker;
    if (!dir.isValid() || !broker.start()) {
        std::fprintf(stderr, "watch_bench: the broker did not start\n");
        return 1;
    }

    if (part.empty() || part == "mqtt") {
        if (const int failed = BenchMqtt(rounds, ptyFrames, tcpFrames, broker, dir)) return failed;
    }
    if (part.empty() || part == "paced") {
        if (const int failed = BenchPaced(rounds, pacedFrames, dir, beforeCli)) return failed;
    }
    if (part.empty() || part == "fleet") {
        if (const int failed = BenchFleet(rounds, sensors, fleetSeconds, broker, dir))
            return failed;
    }
    if (part.empty() || part == "serial")
        return BenchSerialLine(rounds, serialSensors, serialFrames, dir);
    return 0;
}
