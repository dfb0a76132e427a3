// Request/reply round trips per second of the minimal client against kolvex-sim over TCP
// loopback: the ceiling that the simulator itself sets for every benchmark of the PC program.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "SimClient.h"

extern char** environ;

namespace {

// Starts the simulator on a free loopback port and reads the port from its first line.
class SimChild {
  public:
    SimChild() {
        const char* binary = std::getenv("KOLVEX_SIM");
        const std::string path = binary ? binary : KOLVEX_SIM_PATH;
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const char* argv[] = {path.c_str(), "--tcp", "127.0.0.1:0", nullptr};
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, const_cast<char**>(argv),
                        environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        FILE* lines = fdopen(out[0], "r");
        char line[256] = {};
        if (pid_ > 0 && lines && std::fgets(line, sizeof line, lines))
            std::sscanf(line, "LISTENING tcp %*s %d", &port_);
        if (lines) std::fclose(lines);
    }
    ~SimChild() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    int port() const { return port_; }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// Times one request and its reply, made by roundTrip, per iteration against a fresh simulator.
template <typename RoundTrip>
void BenchRoundTrips(benchmark::State& state, RoundTrip roundTrip) {
    SimChild sim;
    SimClient client;
    if (sim.port() <= 0 || !client.ConnectTcp(static_cast<std::uint16_t>(sim.port()))) {
        state.SkipWithError("simulator did not start");
        return;
    }
    for (auto _ : state) {
        if (!roundTrip(client)) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    state.counters["round_trips_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SimDataFrameRoundTrip(benchmark::State& state) {
    BenchRoundTrips(state,
                    [](SimClient& client) { return RunDataFrameRoundTrips(client, 1) == 1; });
}
BENCHMARK(BM_SimDataFrameRoundTrip)->UseRealTime()->MinTime(1.0);

void BM_SimTeachHalfReadRoundTrip(benchmark::State& state) {
    BenchRoundTrips(state, [](SimClient& client) {
        const auto reply = client.Transact(2, 2);
        return reply && reply->length == 512;
    });
}
BENCHMARK(BM_SimTeachHalfReadRoundTrip)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
