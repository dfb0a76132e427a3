// kolvex-cli against the simulated sensor, in one run:
//  1. get of both sets from RAM over a pty paced at 115200 baud: the wire time of those
//     exchanges (2 x (3 requests of 8 bytes, replies of 42, 520 and 520 bytes) = 2212 bytes of
//     10 bits) divided by the measured time (target: at least 0.9). Measured two ways: the
//     whole process (start-up and port opening included), and the process less the start-up
//     of the same program that stops at a usage error before opening any link;
//     For reference, the same two reads in this process through the same link code (no process
//     start, port opened once), in the same run;
//  2. the backup of 20 simulated sensors over TCP with the README's `xargs -P 4` line (both
//     sets of each, 40 files), whole time reported.
//
// Usage: cli_bench [--rounds N]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Link.h"
#include "ParameterTransfer.h"
#include "support/Medians.h"
#include "support/SimProcess.h"

#include "BenchSetup.h"

namespace {

constexpr double kWireBytes = 2 * (3 * 8 + 42 + 520 + 520);  // 2212
constexpr double kWireSeconds = kWireBytes * 10.0 / 115200.0;

// Wall time of one kolvex-cli run in seconds; negative when it failed.
double TimedRun(const QStringList& args, int expectedExit = 0) {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(KOLVEX_CLI_PATH), args);
    if (!process.waitForFinished(60000) || process.exitCode() != expectedExit) {
        std::fprintf(stderr, "cli_bench: %s failed: %s\n", args.join(' ').toLocal8Bit().constData(),
                     process.readAllStandardError().constData());
        return -1.0;
    }
    return timer.nsecsElapsed() / 1e9;
}

bool PtyPart(Link& link, int rounds) {
    SimProcess sim;
    if (!StartPacedPtySim(sim)) {
        std::fprintf(stderr, "cli_bench: the simulator did not start\n");
        return false;
    }
    QTemporaryDir dir;
    std::vector<double> whole, startup;
    for (int round = 0; round < rounds; ++round) {
        double both = 0.0;
        for (int set = 0; set < 2; ++set) {
            const double t =
                TimedRun({"--serial", sim.ptyPath(), "--baud", "4", "get", "--set",
                          QString::number(set), "-o", dir.filePath(QStringLiteral("p.ini"))});
            if (t < 0) return false;
            both += t;
        }
        whole.push_back(both);
        // The same program up to its first decision, twice (one per set), no link opened.
        const double s0 = TimedRun({"--serial", sim.ptyPath(), "get", "--set", "2"}, 2);
        const double s1 = TimedRun({"--serial", sim.ptyPath(), "get", "--set", "2"}, 2);
        if (s0 < 0 || s1 < 0) return false;
        startup.push_back(s0 + s1);
    }
    // The reference: the two reads through the program's link inside this process.
    link.settings = LinkSettings{};
    link.settings.protocol = kProtocolRs232;
    link.settings.serialDevice = sim.ptyPath();
    link.settings.baudIndex = 4;
    OpenComPort(link);
    std::vector<double> inProcess;
    for (int round = 0; round < rounds && link.state.openResult >= 0; ++round) {
        QElapsedTimer timer;
        timer.start();
        ParameterBlock block;
        if (ReadParameterBlock(link, block, 0, false) != 1 ||
            ReadParameterBlock(link, block, 1, false) != 1)
            return false;
        inProcess.push_back(timer.nsecsElapsed() / 1e9);
    }
    CloseComPort(link);
    const Stats r = Summary(inProcess);
    const Stats w = Summary(whole);
    const Stats s = Summary(startup);
    std::vector<double> net;
    for (std::size_t i = 0; i < whole.size(); ++i)
        net.push_back(whole[i] - startup[i]);
    const Stats n = Summary(net);
    std::printf("pty 115200, get of sets 0 and 1 from RAM (%d rounds)\n", rounds);
    std::printf("  wire time of the exchanges      %.4f s (%.0f bytes)\n", kWireSeconds,
                kWireBytes);
    std::printf("  two processes, whole            median %.4f s  [%.4f .. %.4f]\n", w.median,
                w.min, w.max);
    std::printf("  two start-ups, no link          median %.4f s  [%.4f .. %.4f]\n", s.median,
                s.min, s.max);
    std::printf("  reference: in this process      median %.4f s  [%.4f .. %.4f]  wire / it %.3f\n",
                r.median, r.min, r.max, kWireSeconds / r.median);
    std::printf("  wire / whole                    %.3f  [%.3f .. %.3f]\n", kWireSeconds / w.median,
                kWireSeconds / w.max, kWireSeconds / w.min);
    std::printf("  wire / (whole - start-up)       %.3f  [%.3f .. %.3f]  (target >= 0.9)\n",
                kWireSeconds / n.median, kWireSeconds / n.max, kWireSeconds / n.min);
    return true;
}

bool BackupPart(int rounds) {
    constexpr int kSensors = 20;
    std::vector<std::unique_ptr<SimProcess>> sims;
    QTemporaryDir dir;
    QFile list(dir.filePath(QStringLiteral("sensors.txt")));
    if (!list.open(QIODevice::WriteOnly)) return false;
    for (int i = 0; i < kSensors; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        if (!sims.back()->start()) {
            std::fprintf(stderr, "cli_bench: simulator %d did not start\n", i);
            return false;
        }
        list.write(QStringLiteral("127.0.0.1:%1\n").arg(sims.back()->port()).toLatin1());
    }
    list.close();
    // The README's backup line, with kolvex-cli found on the PATH.
    const QString script = QStringLiteral(
        "mkdir -p backup && xargs -P 4 -I{} sh -c 'for s in 0 1; do\n"
        "    kolvex-cli --tcp {} get --set $s -o \"backup/$(echo {} | tr : _)-set$s.ini\" || echo "
        "\"{} set $s failed\" >&2\n"
        "  done' < sensors.txt");
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QDir(dir.filePath(QStringLiteral("backup"))).removeRecursively();
        QProcess shell;
        shell.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"),
                   QFileInfo(QStringLiteral(KOLVEX_CLI_PATH)).absolutePath() + QLatin1Char(':') +
                       env.value(QStringLiteral("PATH")));
        shell.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
        if (!shell.waitForFinished(120000) || shell.exitCode() != 0) {
            std::fprintf(stderr, "cli_bench: backup failed: %s\n",
                         shell.readAllStandardError().constData());
            return false;
        }
        times.push_back(timer.nsecsElapsed() / 1e9);
        const QByteArray errors = shell.readAllStandardError();
        const auto files = QDir(dir.filePath(QStringLiteral("backup")))
                               .entryList(QStringList{QStringLiteral("*.ini")}, QDir::Files);
        if (files.size() != 2 * kSensors || !errors.isEmpty()) {
            std::fprintf(stderr, "cli_bench: %lld files, errors: %s\n",
                         static_cast<long long>(files.size()), errors.constData());
            return false;
        }
    }
    const Stats t = Summary(times);
    std::printf("backup of %d sensors over TCP, xargs -P 4, 40 files (%d rounds)\n", kSensors,
                rounds);
    std::printf("  whole time                      median %.3f s  [%.3f .. %.3f]\n", t.median,
                t.min, t.max);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Link link;
    const int rounds = std::max(1, static_cast<int>(OptionNumber(argc, argv, "--rounds", 5)));
    if (!qEnvironmentVariableIsSet("KOLVEX_SIM")) qputenv("KOLVEX_SIM", KOLVEX_SIM_PATH);
    const bool ok = PtyPart(link, rounds) && BackupPart(rounds);
    return ok ? 0 : 1;
}
