// Link benchmarks against the simulated sensor over loopback:
//  1. Transactions per second of Transact (command 8) over TCP, against the simulator's
//     minimal blocking client in the same run (target: at least 0.9 of the client's rate).
//  2. CPU time spent by a transaction that times out on a silent link (target: under 0.1 s
//     of CPU for its 3 s wait), over TCP and over a pty.
// Prints its numbers; the exit code is 0 unless the simulator could not be run.

#include <sys/resource.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "AppState.h"
#include "Clock.h"
#include "Link.h"
#include "Request.h"
#include "SimClient.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"

namespace {

constexpr int kRounds = 5;  // alternating link/client rounds; the best of each counts
constexpr double kRoundSeconds = 1.0;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

bool ConnectLink(Link& link, quint16 port) {
    PointLinkAtSim(link, port);
    ConnectTcpServer(link);
    return link.state.openResult >= 0;
}

// Transactions of command 8 per second for about kRoundSeconds; 0 on a failure.
double LinkRate(Link& link) {
    int done = 0;
    const double start = Timer();
    while (Timer() - start < kRoundSeconds) {
        if (!Request(link, 8, 0).Ok()) return 0.0;
        ++done;
    }
    return done / (Timer() - start);
}

double ClientRate(SimClient& client) {
    int done = 0;
    const double start = Timer();
    while (Timer() - start < kRoundSeconds) {
        if (RunDataFrameRoundTrips(client, 50) != 50) return 0.0;
        done += 50;
    }
    return done / (Timer() - start);
}

bool BenchTransactionRate(Link& link) {
    SimProcess sim;
    if (!sim.start()) return false;
    double bestLink = 0.0;
    double bestClient = 0.0;
    // The simulator serves one client at a time: the link and the reference client take turns.
    for (int round = 0; round < kRounds; ++round) {
        if (!ConnectLink(link, sim.port())) return false;
        bestLink = std::max(bestLink, LinkRate(link));
        DisconnectTcpServer(link);
        SimClient client;
        if (!client.ConnectTcp(sim.port())) return false;
        bestClient = std::max(bestClient, ClientRate(client));
        client.Close();
    }
    std::printf("transact_cmd8_tcp      %10.0f transactions/s\n", bestLink);
    std::printf("sim_client_cmd8_tcp    %10.0f round trips/s\n", bestClient);
    std::printf("ratio link/client      %10.3f (target >= 0.9)\n",
                bestClient > 0 ? bestLink / bestClient : 0.0);
    return bestLink > 0 && bestClient > 0;
}

void ReportSilentTimeout(Link& link, const char* name) {
    const double wall0 = Timer();
    const double cpu0 = CpuSeconds();
    const int result = Request(link, 8, 0).status;
    const double cpu = CpuSeconds() - cpu0;
    const double wall = Timer() - wall0;
    std::printf("%-22s result %d, wall %.3f s, cpu %.4f s (target < 0.1 s)\n", name, result, wall,
                cpu);
}

bool BenchSilentTimeout(Link& link) {
    {
        SimProcess sim;
        SimProcess::Options options;
        options.faults = {QStringLiteral("silent")};
        if (!sim.start(options) || !ConnectLink(link, sim.port())) return false;
        ReportSilentTimeout(link, "silent_timeout_tcp");
        DisconnectTcpServer(link);
    }
    {
        SimProcess sim;
        SimProcess::Options options;
        options.pty = true;
        options.faults = {QStringLiteral("silent")};
        if (!sim.start(options)) return false;
        link.settings.protocol = kProtocolRs232;
        link.settings.serialDevice = sim.ptyPath();
        OpenComPort(link);
        if (link.state.openResult < 0) return false;
        ReportSilentTimeout(link, "silent_timeout_serial");
        CloseComPort(link);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("KOLVEX_SIM")) setenv("KOLVEX_SIM", KOLVEX_SIM_PATH, 0);
    QCoreApplication app(argc, argv);
    Link link;
    const bool rateOk = BenchTransactionRate(link);
    const bool silentOk = BenchSilentTimeout(link);
    if (!rateOk || !silentOk) {
        std::fprintf(stderr, "link_bench: the simulator could not be run\n");
        return 1;
    }
    return 0;
}
