// The GO loop with every display and graph updating, against the simulated sensor in the same
// run:
//  1. frames per second over TCP loopback, divided by the simulator's minimal client rate
//     (target: at least 0.9);
//  2. frames per second over a pty with the simulator pacing 115200 baud, divided by the wire
//     limit of 205.7 frames per second (8-byte request, 48-byte reply, 10 bits per byte;
//     target: at least 0.97), and the program's processor time meanwhile (target: at most 3 %
//     of a core);
//  3. resident memory during a long GO run (default 60 s): it must stay flat;
//  4. GO over the paced pty with and without the history store keeping its frames, in
//     alternating rounds: the store's cost in processor time (target: at most 0.3 % of a core)
//     and GO's rate against the wire limit with the store (target: at least 0.97).
// Rates leave out exchanges that a pause of the host machine stretched (see FramePeriods);
// the whole-run rates are printed beside them.
// With --screens DIR it instead runs GO with a taught table and saves pictures of each DATAP
// page and of GRAPHP (run it under Xvfb to see what an operator sees).
//
// Usage: live_go_bench [--part tcp|pty|memory|history] [--rounds N] [--memory-seconds N]
//                      [--history-rounds N] [--history-seconds S] [--screens DIR]
// (--part runs just that measure, without it all four run; --rounds sets the TCP rounds, 9;
// the history's comparison runs 5 rounds of 10 s each way unless told otherwise).

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AppState.h"
#include "Clock.h"
#include "Controls.h"
#include "Events.h"
#include "HistoryStore.h"
#include "Link.h"
#include "Live.h"
#include "PanelControls.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "Popups.h"
#include "Request.h"
#include "SimClient.h"
#include "Wait.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"

#include "BenchSetup.h"

namespace {

constexpr double kWireLimit = 115200.0 / 10.0 / (8.0 + 48.0);  // 205.7 frames per second
constexpr double kRoundSeconds = 1.0;
constexpr int kRounds = 9;  // TCP rounds unless --rounds says otherwise

// The virtual machines this runs on are paused by their host now and then, for a few to
// tens of milliseconds at a time, whatever runs inside. Every rate is therefore taken from
// the time of each single exchange: an exchange that took longer than a limit far above
// anything the program itself spends on one (paints included) is counted as a host pause
// and left out, with its frame, and the time so left out is reported. The same rule applies
// to the minimal client, to bare transactions and to GO.
class FramePeriods {
  public:
    explicit FramePeriods(double pauseLimit) : limit_(pauseLimit) {}
    void Start() { last_ = Timer(); }
    void Frame() {
        const double now = Timer();
        Add(now - last_);
        last_ = now;
    }
    void Add(double period) {
        if (period > limit_) {
            ++pauses_;
            paused_ += period;
        } else {
            ++frames_;
            busy_ += period;
            counted_.push_back(period);
        }
    }
    void Merge(const FramePeriods& other) {
        frames_ += other.frames_;
        busy_ += other.busy_;
        pauses_ += other.pauses_;
        paused_ += other.paused_;
        counted_.insert(counted_.end(), other.counted_.begin(), other.counted_.end());
    }
    // Median of the counted exchanges: what an exchange takes when nothing else intervenes.
    double Median() const {
        if (counted_.empty()) return 0.0;
        std::vector<double> sorted = counted_;
        const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
        std::nth_element(sorted.begin(), middle, sorted.end());
        return *middle;
    }
    double Rate() const { return busy_ > 0.0 ? frames_ / busy_ : 0.0; }
    double WholeRate() const {
        return busy_ + paused_ > 0.0 ? (frames_ + pauses_) / (busy_ + paused_) : 0.0;
    }
    std::string Pauses() const {
        char text[96];
        std::snprintf(text, sizeof text, "%d pauses, %.0f ms of %.1f s left out", pauses_,
                      paused_ * 1000.0, busy_ + paused_);
        return text;
    }

  private:
    double limit_;
    double last_ = 0.0;
    long frames_ = 0;
    double busy_ = 0.0;
    int pauses_ = 0;
    double paused_ = 0.0;
    std::vector<double> counted_;
};

// Longest exchange that still counts: TCP exchanges take well under a millisecond and a
// paint about one; a paced serial exchange takes 4.9 ms.
constexpr double kTcpPauseLimit = 0.005;
constexpr double kPtyPauseLimit = 0.010;

// Spins for the given time and reports how long the process was not running (host pauses).
void ReportHostPauses(double seconds) {
    int pauses = 0;
    double lost = 0.0, longest = 0.0;
    const double start = Timer();
    double last = start;
    while (last - start < seconds) {
        const double now = Timer();
        const double gap = now - last;
        if (gap > 0.002) {
            ++pauses;
            lost += gap;
            longest = std::max(longest, gap);
        }
        last = now;
    }
    std::printf(
        "host: in %.0f s of spinning the process stood still %d times for 2 ms or more, "
        "%.1f ms in all, longest %.1f ms\n",
        seconds, pauses, lost * 1000.0, longest * 1000.0);
}

// Processor time (user and system) the program has used so far, and how often it was switched
// out (it went to sleep, or another process took the processor).
struct CpuUse {
    double seconds = 0.0;
    long switches = 0;
};
CpuUse CpuNow() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
            usage.ru_nvcsw + usage.ru_nivcsw};
}

long ResidentKiB(const char* key = "VmRSS:") {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<int>(std::strlen(key))).trimmed().split(' ')[0].toLong();
    }
    return -1;
}

bool ConnectTcp(Link& link, quint16 port) {
    PointLinkAtSim(link, port);
    ConnectTcpServer(link);
    return link.state.tcpConnected == 1;
}

FramePeriods* g_goPeriods = nullptr;

// Runs GO through its button for the given time; every tick runs inside the loop's waits.
// Returns frames per second over the whole run; with periods, times every frame.
double RunGo(double seconds, const std::function<void()>& tick = {},
             FramePeriods* periods = nullptr) {
    const std::uint32_t before = g_goFramesShown;
    const double start = Timer();
    QTimer timer;
    timer.setInterval(tick ? 20 : 100);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (tick) tick();
        if (Timer() - start >= seconds) FireEvent(g_ui.main.stop, EVENT_COMMIT);
    });
    timer.start();
    g_goPeriods = periods;
    g_goFrameShownHook = nullptr;
    if (periods) g_goFrameShownHook = [] { g_goPeriods->Frame(); };
    if (periods) periods->Start();
    FireEvent(g_ui.main.go, EVENT_COMMIT);
    g_goFrameShownHook = nullptr;
    timer.stop();
    return (g_goFramesShown - before) / (Timer() - start);
}

// Round trips of the minimal client for the given time, each timed; false on a failure.
bool TimeClientRoundTrips(SimClient& client, double seconds, FramePeriods& periods) {
    const double start = Timer();
    periods.Start();
    while (Timer() - start < seconds) {
        if (RunDataFrameRoundTrips(client, 1) != 1) return false;
        periods.Frame();
    }
    return true;
}

bool TimeClient(quint16 port, FramePeriods& periods) {
    SimClient client;
    return client.ConnectTcp(port) && TimeClientRoundTrips(client, kRoundSeconds, periods);
}

// Data-frame transactions on the open link, nothing shown, each timed; false on a failure.
bool TimeTransactions(Link& link, double seconds, FramePeriods& periods) {
    const double start = Timer();
    periods.Start();
    while (Timer() - start < seconds) {
        if (!Request(link, kCmdDataFrame, 0).Ok()) return false;
        periods.Frame();
    }
    return true;
}

// A table of five taught colours taken from the frames GO has just shown, so that the circles
// lie where the simulated scene moves.
void TeachFromHistory(int calcMode) {
    SetCtrlVal(g_ui.param.calcMode, calcMode);
    for (int r = 0; r < 5; ++r) {
        const std::size_t i = static_cast<std::size_t>(10 + 20 * r);
        const int x = static_cast<int>(g_graphHistory.first[i]);
        const int y = static_cast<int>(g_graphHistory.second[i]);
        const int in = static_cast<int>(g_graphHistory.intensity[i]);
        const int row[5] = {x, y, calcMode >= 2 ? in : 40, calcMode >= 2 ? 40 : in, 150};
        for (int c = 0; c < 5; ++c)
            SetTableCellVal(g_ui.teachTable, r, c, row[c]);
    }
    ApplyModeRules();
}

int Screens(Link& link, const QString& dir, quint16 port) {
    QDir().mkpath(dir);
    g_ui.mainp->show();
    if (!ConnectTcp(link, port)) return 1;
    RunGo(2.5);  // fills the histories with the scene's colours
    auto save = [&](const QString& name) {
        ProcessSystemEvents();
        const QString path = dir + QStringLiteral("/") + name + QStringLiteral(".png");
        g_ui.mainp->grab().save(path);
        std::printf("saved %s\n", qPrintable(path));
    };
    for (int mode : {0, 2}) {
        TeachFromHistory(mode);
        int step = 0;
        const double start = Timer();
        RunGo(60.0, [&] {
            const double t = Timer() - start;
            UpdateSignalGraphPanel();  // stands in for the recorder's samples
            if (mode == 0 && step == 0 && t > 1.5) {
                SetActiveTabPage(g_ui.data.tab, kDataPageRgb), ++step;
            } else if (mode == 0 && step == 1 && t > 3.0) {
                save(QStringLiteral("datap-rgb"));
                SetActiveTabPage(g_ui.data.tab, kDataPageInt), ++step;
            } else if (mode == 0 && step == 2 && t > 4.5) {
                save(QStringLiteral("datap-int"));
                SetActiveTabPage(g_ui.data.tab, kDataPage2d), ++step;
            } else if (mode == 0 && step == 3 && t > 6.0) {
                save(QStringLiteral("datap-2d"));
                ResetSignalGraphPanel();
                FireEvent(g_ui.data.showGraph, EVENT_COMMIT), ++step;
            } else if (mode == 0 && step == 4 && t > 9.0) {
                save(QStringLiteral("graphp"));
                FireEvent(g_ui.main.stop, EVENT_COMMIT), ++step;
            } else if (mode == 2 && step == 0 && t > 1.5) {
                SetActiveTabPage(g_ui.data.tab, kDataPage3d), ++step;
            } else if (mode == 2 && step == 1 && t > 3.0) {
                save(QStringLiteral("datap-3d"));
                FireEvent(g_ui.main.stop, EVENT_COMMIT), ++step;
            }
        });
    }
    return 0;
}

// 1. TCP: alternating one-second rounds of the minimal client, of bare transactions and of
// GO, so that all three see the machine in the same state.
bool BenchTcp(Link& link, quint16 port, int rounds) {
    FramePeriods client(kTcpPauseLimit), bare(kTcpPauseLimit), go(kTcpPauseLimit);
    for (int round = 0; round < rounds; ++round) {
        FramePeriods c(kTcpPauseLimit), b(kTcpPauseLimit), g(kTcpPauseLimit);
        // The order within a round alternates, so that no measure always comes first.
        const bool goFirst = round % 2 == 1;
        if (goFirst) {
            if (!ConnectTcp(link, port)) return false;
            RunGo(kRoundSeconds, {}, &g);
            if (!TimeTransactions(link, kRoundSeconds, b)) return false;
            DisconnectTcpServer(link);
        }
        if (!TimeClient(port, c)) return false;
        if (!goFirst) {
            if (!ConnectTcp(link, port) || !TimeTransactions(link, kRoundSeconds, b)) return false;
            RunGo(kRoundSeconds, {}, &g);
            DisconnectTcpServer(link);
        }
        client.Merge(c);
        bare.Merge(b);
        go.Merge(g);
    }
    std::printf("tcp: minimal client %.0f frames/s (%s; whole run %.0f; median exchange %.0f us)\n",
                client.Rate(), client.Pauses().c_str(), client.WholeRate(), client.Median() * 1e6);
    std::printf(
        "tcp: Transact alone (no displays) %.0f frames/s (%s; whole run %.0f; median exchange "
        "%.0f us), ratio %.3f\n",
        bare.Rate(), bare.Pauses().c_str(), bare.WholeRate(), bare.Median() * 1e6,
        bare.Rate() / client.Rate());
    std::printf(
        "tcp: GO with displays %.0f frames/s (%s; whole run %.0f; median frame %.0f us), ratio "
        "GO / minimal client %.3f (target >= 0.9), whole runs %.3f; GO / Transact alone %.3f\n",
        go.Rate(), go.Pauses().c_str(), go.WholeRate(), go.Median() * 1e6,
        go.Rate() / client.Rate(), go.WholeRate() / client.WholeRate(), go.Rate() / bare.Rate());
    return true;
}

// 2. pty at 115200 baud, paced by the simulator: the minimal client, GO, then bare
// transactions.
void BenchPty(Link& link) {
    SimProcess ptySim;
    if (!StartPacedPtySim(ptySim)) {
        std::printf("pty 115200: simulator did not start\n");
        return;
    }
    link.settings.protocol = kProtocolRs232;
    link.settings.serialDevice = ptySim.ptyPath();
    link.settings.baudIndex = 4;
    OpenComPort(link);
    FramePeriods client(kPtyPauseLimit), go(kPtyPauseLimit), bare(kPtyPauseLimit);
    {
        SimClient minimal;
        if (minimal.OpenSerial(ptySim.ptyPath().toStdString(), 4))
            TimeClientRoundTrips(minimal, 5.0, client);
    }
    double cpuShare = 0.0, cpuPerFrame = 0.0, switchesPerFrame = 0.0, bareCpuShare = 0.0;
    if (link.state.openResult >= 0) {
        const CpuUse before = CpuNow();
        const std::uint32_t framesBefore = g_goFramesShown;
        const double start = Timer();
        RunGo(10.0, {}, &go);
        const CpuUse after = CpuNow();
        const double frames = std::max<double>(1.0, g_goFramesShown - framesBefore);
        cpuShare = (after.seconds - before.seconds) / (Timer() - start);
        cpuPerFrame = (after.seconds - before.seconds) / frames;
        switchesPerFrame = static_cast<double>(after.switches - before.switches) / frames;
        const CpuUse bareBefore = CpuNow();
        const double bareStart = Timer();
        TimeTransactions(link, 5.0, bare);
        const CpuUse bareAfter = CpuNow();
        bareCpuShare = (bareAfter.seconds - bareBefore.seconds) / (Timer() - bareStart);
    }
    CloseComPort(link);
    const double wireMs = 1000.0 / kWireLimit;
    std::printf(
        "pty 115200: minimal client %.1f frames/s (%s; whole run %.1f; median exchange %.3f ms "
        "against %.3f ms on the wire), ratio %.3f\n",
        client.Rate(), client.Pauses().c_str(), client.WholeRate(), client.Median() * 1e3, wireMs,
        client.Rate() / kWireLimit);
    std::printf(
        "pty 115200: Transact alone (no displays) %.1f frames/s (%s; whole run %.1f; median "
        "exchange %.3f ms), ratio %.3f; processor time %.1f %%\n",
        bare.Rate(), bare.Pauses().c_str(), bare.WholeRate(), bare.Median() * 1e3,
        bare.Rate() / kWireLimit, bareCpuShare * 100.0);
    std::printf(
        "pty 115200: GO with displays %.1f frames/s (%s; whole run %.1f; median frame %.3f ms), "
        "wire limit %.1f, ratio %.3f (target >= 0.97), whole run %.3f; GO / Transact alone "
        "%.3f, GO / minimal client %.3f; the program's processor time during GO %.1f %% (target "
        "<= 3 %%; %.0f us and %.1f switches a frame)\n",
        go.Rate(), go.Pauses().c_str(), go.WholeRate(), go.Median() * 1e3, kWireLimit,
        go.Rate() / kWireLimit, go.WholeRate() / kWireLimit,
        bare.Rate() > 0 ? go.Rate() / bare.Rate() : 0.0,
        client.Rate() > 0 ? go.Rate() / client.Rate() : 0.0, cpuShare * 100.0, cpuPerFrame * 1e6,
        switchesPerFrame);
}

// 3. Memory during a long GO run over TCP.
bool BenchMemory(Link& link, quint16 port, double seconds) {
    if (!ConnectTcp(link, port)) return false;
    long first = -1, peak = 0, last = 0;
    const double start = Timer();
    double nextSample = 5.0;
    const double rate = RunGo(seconds, [&] {
        const double t = Timer() - start;
        if (t < nextSample) return;
        nextSample += 5.0;
        last = ResidentKiB();
        if (first < 0) first = last;
        peak = std::max(peak, last);
    });
    std::printf(
        "memory: %.0f s of GO at %.0f frames/s, resident %ld KiB after 5 s, %ld KiB at "
        "the end, peak sample %ld KiB, growth %ld KiB, VmHWM %ld KiB\n",
        seconds, rate, first, last, peak, last - first, ResidentKiB("VmHWM:"));
    DisconnectTcpServer(link);
    return true;
}

// Median, lowest and highest of a handful of values.
struct Spread {
    double median = 0.0, lowest = 0.0, highest = 0.0;
};
Spread SpreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// 4. The history's cost to GO over the paced pty: rounds of GO without and with the store
// keeping every frame (the window's way: a party of the main panel), the order swapped each
// round so that neither always comes first. Per round the program's processor time as a share
// of a core and GO's rate (host pauses left out) against the wire limit.
bool BenchHistory(Link& link, int rounds, double seconds) {
    SimProcess ptySim;
    QTemporaryDir dir;
    HistoryStore store;
    if (!StartPacedPtySim(ptySim) || !dir.isValid() || !store.Open(dir.path())) {
        std::printf("history: simulator or store did not start\n");
        return false;
    }
    link.settings.protocol = kProtocolRs232;
    link.settings.serialDevice = ptySim.ptyPath();
    link.settings.baudIndex = 4;
    // What the line and the machine allow right now, with nothing but the exchanges.
    FramePeriods client(kPtyPauseLimit);
    {
        SimClient minimal;
        if (minimal.OpenSerial(ptySim.ptyPath().toStdString(), 4))
            TimeClientRoundTrips(minimal, std::min(seconds, 5.0), client);
    }
    OpenComPort(link);
    if (link.state.openResult < 0) return false;
    auto* parties = new FrameParties(g_ui.mainp);
    const std::string sensor = ptySim.ptyPath().toStdString();
    std::int64_t framesWith = 0;
    std::vector<double> cpu[2], rate[2];  // [0] without the store, [1] with it
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            const bool keep = (k == 1) != (round % 2 == 1);
            parties->frameRead.clear();
            parties->ended.clear();
            if (keep) {
                parties->frameRead.push_back([&store, &sensor](const DataFrame& frame) {
                    store.Append(sensor, QDateTime::currentMSecsSinceEpoch(), Timer(), frame);
                });
                parties->ended.push_back([&store] { store.EndSession(); });
            }
            FramePeriods go(kPtyPauseLimit);
            const std::uint32_t framesBefore = g_goFramesShown;
            const CpuUse before = CpuNow();
            const double start = Timer();
            RunGo(seconds, {}, &go);
            const CpuUse after = CpuNow();
            if (keep) framesWith += g_goFramesShown - framesBefore;
            cpu[keep].push_back((after.seconds - before.seconds) / (Timer() - start));
            rate[keep].push_back(go.Rate() / kWireLimit);
        }
    }
    delete parties;
    CloseComPort(link);
    store.Commit();
    std::int64_t kept = 0;
    for (const HistorySession& session : store.Sessions())
        kept += session.frames;
    const Spread cpuWithout = SpreadOf(cpu[0]), cpuWith = SpreadOf(cpu[1]);
    const Spread rateWithout = SpreadOf(rate[0]), rateWith = SpreadOf(rate[1]);
    std::vector<double> added;
    for (std::size_t i = 0; i < cpu[0].size() && i < cpu[1].size(); ++i)
        added.push_back(cpu[1][i] - cpu[0][i]);
    const Spread cost = SpreadOf(added);
    std::printf(
        "history: %d rounds of %.0f s each way over the paced pty, %lld frames kept of "
        "%lld shown\n",
        rounds, seconds, static_cast<long long>(kept), static_cast<long long>(framesWith));
    std::printf("history: minimal client / wire limit %.3f (%s)\n", client.Rate() / kWireLimit,
                client.Pauses().c_str());
    std::printf(
        "history: GO without the store: processor %.2f %% (%.2f .. %.2f), rate / wire "
        "limit %.3f (%.3f .. %.3f)\n",
        cpuWithout.median * 100, cpuWithout.lowest * 100, cpuWithout.highest * 100,
        rateWithout.median, rateWithout.lowest, rateWithout.highest);
    std::printf(
        "history: GO with the store:    processor %.2f %% (%.2f .. %.2f), rate / wire "
        "limit %.3f (%.3f .. %.3f) (target >= 0.97)\n",
        cpuWith.median * 100, cpuWith.lowest * 100, cpuWith.highest * 100, rateWith.median,
        rateWith.lowest, rateWith.highest);
    std::printf(
        "history: the store's cost, with less without in each round: %.3f %% of a core "
        "(%.3f .. %.3f) (target <= 0.3 %%)\n",
        cost.median * 100, cost.lowest * 100, cost.highest * 100);
    return kept == framesWith;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareWindowBench(KOLVEX_SIM_PATH);
    QApplication app(argc, argv);
    Link link;
    g_app.link = &link;  // the pages exchange over the window's link
    const double memorySeconds = OptionNumber(argc, argv, "--memory-seconds", 60.0);
    const QString screensDir = OptionText(argc, argv, "--screens");
    const std::string part = OptionText(argc, argv, "--part").toStdString();
    const int rounds = std::max(1, static_cast<int>(OptionNumber(argc, argv, "--rounds", kRounds)));
    const int historyRounds =
        std::max(1, static_cast<int>(OptionNumber(argc, argv, "--history-rounds", 5)));
    const double historySeconds = OptionNumber(argc, argv, "--history-seconds", 10.0);
    if (!part.empty() && part != "tcp" && part != "pty" && part != "memory" && part != "history") {
        std::fprintf(stderr, "--part takes tcp, pty, memory or history\n");
        return 2;
    }
    const auto runs = [&part](const char* name) { return part.empty() || part == name; };
    ScriptedPopups quietPopups;  // a bench never waits for an operator
    if (LoadPanels() != 0) return 1;
    BindParameterCallbacks();
    BindLiveCallbacks();
    ApplyModeRules();

    SimProcess tcpSim;
    if (!tcpSim.start()) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    if (!screensDir.isEmpty()) return Screens(link, screensDir, tcpSim.port());

    g_ui.mainp->show();
    ReportHostPauses(1.0);
    if (runs("tcp") && !BenchTcp(link, tcpSim.port(), rounds)) return 1;
    if (runs("pty")) BenchPty(link);
    if (runs("memory") && !BenchMemory(link, tcpSim.port(), memorySeconds)) return 1;
    if (runs("history") && !BenchHistory(link, historyRounds, historySeconds)) return 1;
    return 0;
}
