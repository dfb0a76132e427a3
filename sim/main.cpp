// kolvex-sim: the simulated colour sensor, serving the frame protocol over TCP or a pty.

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimServer.h"

namespace {

// Written to stderr, so stdout carries only the listening line and control replies.
void Usage() {
    std::fprintf(
        stderr,
        "usage: kolvex-sim [--tcp HOST:PORT | --pty [SYMLINK]] [--baud INDEX] [--pace]\n"
        "                  [--eeprom FILE] [--fault KIND[:ARG][@cmd=C][@every=N][@count=K]]... "
        "[--trace] [--trace-times] [--seed N]\n"
        "                  [--in0-period-ms N]\n"
        "FAULT: KIND[:ARG][@cmd=C][@every=N][@count=K], KIND one of delay-header:MS,\n"
        "  delay-data:MS, drop, bad-header-crc, bad-data-crc, error1, error2, oversize,\n"
        "  bytewise, garbage, close, silent, zero-command:PARAMETER; @unasked: drop and\n"
        "  the CRC faults act on the frames the device sends by itself (triggered output,\n"
        "  scope traces)\n"
        "control lines on stdin: fault FAULT | clear | in0-period MS | scene ... | quit\n"
        "exit status: 0 after quit, SIGTERM or SIGINT; 1 when it cannot listen or open the\n"
        "  pseudo-terminal; 2 for a wrong command line\n");
}

// Parses base 10 and requires the whole text to be consumed. "" fails the first check, "12x" fails
// because end points at 'x', and overflow fails through errno. strtol skips leading whitespace and
// accepts a sign, so " 5" passes; the result must then lie in [min, max].
bool ParseNumber(const char* text, long min, long max, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return *text != '\0' && *end == '\0' && errno == 0 && value >= min && value <= max;
}

}  // namespace

// Any bad argument exits with 2 before anything opens. The device model is built next, its EEPROM
// warning is reported but not fatal, faults are attached, and then the server opens. Failing to
// open exits with 1; otherwise Run returns and the status is 0.
int main(int argc, char** argv) {
#ifdef _WIN32
    // The same bytes as on every other system: lines end in "\n", never "\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    DeviceOptions device;
    ServerOptions server;
    std::vector<FaultSwitch> faults;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances i past the value it consumes. It yields nullptr when the option is the last
        // argument, which each caller checks.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        long n = 0;
        if (arg == "--tcp") {
            const char* v = value();
            const std::string hp = v ? v : "";
            // The last colon splits host from port, so the host part may itself contain colons:
            // "::1:5000" gives host "::1" and port 5000.
            const auto colon = hp.rfind(':');
            if (colon == std::string::npos || !ParseNumber(hp.c_str() + colon + 1, 0, 65535, n)) {
                std::fprintf(stderr, "kolvex-sim: --tcp needs HOST:PORT\n");
                return 2;
            }
            server.pty = false;
            server.host = hp.substr(0, colon);
            server.port = static_cast<int>(n);
        } else if (arg == "--pty") {
            server.pty = true;
            // The symlink argument is optional and is taken only when the next word does not start
            // with '-', so "--pty --trace" leaves it unset.
            if (i + 1 < argc && argv[i + 1][0] != '-') server.ptyLink = argv[++i];
        } else if (arg == "--baud") {
            const char* v = value();
            if (!v || !ParseNumber(v, 0, 4, n)) {
                std::fprintf(stderr, "kolvex-sim: --baud needs an index 0..4\n");
                return 2;
            }
            device.baudIndex = static_cast<int>(n);
        } else if (arg == "--pace") {
            server.pace = true;
        } else if (arg == "--eeprom") {
            const char* v = value();
            if (!v) {
                Usage();
                return 2;
            }
            device.eepromPath = v;
        } else if (arg == "--fault") {
            const char* v = value();
            FaultSwitch fault;
            std::string error;
            if (!v || !ParseFaultSwitch(v, fault, error)) {
                std::fprintf(stderr, "kolvex-sim: %s\n",
                             v ? error.c_str() : "--fault needs KIND[:ARG][@...]");
                return 2;
            }
            faults.push_back(fault);
        } else if (arg == "--trace") {
            server.trace = true;
        } else if (arg == "--trace-times") {
            // Timing output implies tracing, so both flags are set.
            server.trace = server.traceTimes = true;
        } else if (arg == "--seed") {
            const char* v = value();
            // The upper bound is the largest positive 32-bit signed value.
            if (!v || !ParseNumber(v, 0, 0x7FFFFFFF, n)) {
                std::fprintf(stderr, "kolvex-sim: --seed needs a number\n");
                return 2;
            }
            device.seed = static_cast<std::uint64_t>(n);
        } else if (arg == "--in0-period-ms") {
            const char* v = value();
            if (!v || !ParseNumber(v, 0, 10000000, n)) {
                std::fprintf(stderr, "kolvex-sim: --in0-period-ms needs a number\n");
                return 2;
            }
            device.in0PeriodMs = static_cast<double>(n);
        } else if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        } else if (arg == "--version") {
            std::printf("kolvex-sim (KOLVEX-Dodid) %s\n", KOLVEX_VERSION);
            return 0;
        } else {
            std::fprintf(stderr, "kolvex-sim: unknown argument %s\n", arg.c_str());
            Usage();
            return 2;
        }
    }
    // The server reads control lines from stdin and writes its replies to stdout.
    server.controlFd = STDIN_FILENO;
    server.controlOutFd = STDOUT_FILENO;

    SimDevice sensor(device);
    if (!sensor.eepromWarning().empty())
        std::fprintf(stderr, "kolvex-sim: %s\n", sensor.eepromWarning().c_str());
    SimServer sim(sensor, server);
    // Faults are added in command-line order, all before the server opens.
    for (const auto& f : faults)
        sim.AddFault(f);
    std::string error;
    if (!sim.Open(error)) {
        std::fprintf(stderr, "kolvex-sim: %s\n", error.c_str());
        return 1;
    }
    // Handlers first: whoever reads the LISTENING line may stop the program right away.
    SimServer::InstallSignalHandlers(&sim);
    // Written straight to the descriptor, bypassing stdio buffering, so a reader waiting on a pipe
    // sees the line at once.
    const std::string line = sim.ListeningLine() + "\n";
    [[maybe_unused]] const auto w = write(STDOUT_FILENO, line.data(), line.size());
    sim.Run();
    return 0;
}
