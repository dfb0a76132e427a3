// Responsiveness: the longest time the event loop goes without serving a timer while the
// program is busy with the sensor. A 1 ms precise timer runs beside each operation and every
// gap between two of its calls is kept; the operations, over TCP loopback against the
// simulated sensor, the whole program started as the command line starts it:
//  1. a transaction on a silent link (the request dropped: the 3 s header wait);
//  2. GO for 2 s;
//  3. a timed recording, 8 values at 0.25 s;
//  4. a scan waiting 2 s for a trigger that never comes, ended with BREAK;
//  5. CALCULATE: the 100 calibration measurements, the factors sent, one GO frame.
// Target: the longest gap below 50 ms in each. The reference is the same timer on an idle
// event loop for 2 s, in the same round: the machine's own stalls (a virtual machine is
// paused by its host now and then) show there as well.
//
// Usage: responsiveness_bench [--rounds N] (default 5)

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AppState.h"
#include "Application.h"
#include "Controls.h"
#include "Events.h"
#include "Link.h"
#include "Live.h"
#include "Panels.h"
#include "Popups.h"
#include "RecorderFile.h"
#include "Request.h"
#include "RunState.h"
#include "Scope.h"
#include "Wait.h"
#include "support/SimProcess.h"

#include "BenchSetup.h"

namespace {

struct Gaps {
    double maxMs = 0;
    double p999Ms = 0;  // 99.9th percentile
    // The most processor time the program spent between two timer calls: the part of a gap
    // that is the program's own work, not the machine holding the process back.
    double maxBusyMs = 0;
    std::size_t count = 0;
};

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Runs `work` with the 1 ms timer beside it and returns the gaps between its calls.
Gaps Measure(const std::function<void()>& work) {
    std::vector<double> gaps;
    gaps.reserve(20000);
    QElapsedTimer clock;
    qint64 last = -1;
    double lastCpu = 0;
    double maxBusy = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double cpu = ThreadCpuMs();
        if (last >= 0) {
            gaps.push_back((now - last) / 1e6);
            maxBusy = std::max(maxBusy, cpu - lastCpu);
        }
        last = now;
        lastCpu = cpu;
    });
    clock.start();
    timer.start();
    work();
    timer.stop();
    // The time from the last call to the end counts too: a blocking end would hide there.
    if (last >= 0) {
        gaps.push_back((clock.nsecsElapsed() - last) / 1e6);
        maxBusy = std::max(maxBusy, ThreadCpuMs() - lastCpu);
    }
    Gaps g;
    g.maxBusyMs = maxBusy;
    g.count = gaps.size();
    if (gaps.empty()) return g;
    std::sort(gaps.begin(), gaps.end());
    g.maxMs = gaps.back();
    g.p999Ms = gaps[std::min(gaps.size() - 1, static_cast<std::size_t>(gaps.size() * 0.999))];
    return g;
}

void PressLater(int ms, QWidget* button) {
    QTimer::singleShot(ms, [button] { FireEvent(button, EVENT_COMMIT); });
}

std::uint32_t s_stopAfter = 0;

struct Scenario {
    const char* name;
    std::function<void()> run;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    PrepareWindowBench(KOLVEX_SIM_PATH);
    QApplication app(argc, argv);
    Link link;
    g_app.link = &link;  // the pages exchange over the window's link
    const int rounds = std::max(1, static_cast<int>(OptionNumber(argc, argv, "--rounds", 5)));

    ScriptedPopups popups;  // a bench never waits for an operator
    QTemporaryDir home;
    SimProcess sim;
    if (!home.isValid() || !sim.start()) {
        std::fprintf(stderr, "cannot start the simulator\n");
        return 1;
    }
    if (LoadPanels() != 0) return 1;
    const StartOptions options = ParseStartOptions(
        {QStringLiteral("kolvex-dodid"), QStringLiteral("--home"), home.path(),
         QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.port())});
    InitApplication(link, options);
    if (link.state.firmwareVersion[0] == '\0') {
        std::fprintf(stderr, "the sensor was not identified\n");
        return 1;
    }
    g_recordFilePath = home.filePath(QStringLiteral("Record.dat"));
    // A steady white target, so that CALCULATE accepts its 100 measurements.
    sim.control(QStringLiteral("scene exact 1000,1000,1000 noise=0"));

    const std::vector<Scenario> scenarios = {
        {"silent transaction (3 s)",
         [&] {
             sim.control(QStringLiteral("fault drop@cmd=8@count=1"));
             Request(link, kCmdDataFrame, 0);
         }},
        {"GO over TCP (2 s)",
         [] {
             PressLater(2000, g_ui.main.stop);
             FireEvent(g_ui.main.go, EVENT_COMMIT);
         }},
        {"recording 8 x 0.25 s",
         [&] {
             SetCtrlVal(g_ui.recorder.mode, 0);
             FireEvent(g_ui.recorder.mode, EVENT_COMMIT);
             SetCtrlVal(g_ui.recorder.interval, 0.25);
             SetCtrlVal(g_ui.recorder.values, 8);
             popups.AnswerConfirm(1);
             FireEvent(g_ui.recorder.start, EVENT_COMMIT);
         }},
        {"scan waiting for its trigger (2 s)",
         [] {
             SetCtrlVal(g_ui.scopeSet.triggerMode, 1);
             SetCtrlVal(g_ui.scopeSet.triggerLevel, 4095);  // never reached
             PressLater(2000, g_ui.scopeSet.breakScan);
             FireEvent(g_ui.scopeSet.scan, EVENT_COMMIT);
         }},
        {"CALCULATE (100 measurements)",
         [&] {
             popups.AnswerConfirm(1);
             popups.AnswerConfirm(1);
             s_stopAfter = g_goFramesShown + 1;
             g_goFrameShownHook = [] {
                 if (g_goFramesShown >= s_stopAfter) FireEvent(g_ui.main.stop, EVENT_COMMIT);
             };
             FireEvent(g_ui.calib.calcCF, EVENT_COMMIT);
             g_goFrameShownHook = nullptr;
         }},
        {"reference: idle event loop (2 s)", [] { DelayWithEvents(2.0); }},
    };

    std::vector<std::vector<Gaps>> results(scenarios.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t s = 0; s < scenarios.size(); ++s) {
            results[s].push_back(Measure(scenarios[s].run));
            sim.control(QStringLiteral("clear"));
            popups.clear();
        }
        std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }

    std::printf(
        "| operation | longest gap, median (min..max) ms | 99.9th pct, median ms | longest busy "
        "stretch, median (max) ms | timer calls per round | gap below 50 ms in every round "
        "|\n|---|---|---|---|---|---|\n");
    for (std::size_t s = 0; s < scenarios.size(); ++s) {
        std::vector<double> maxima, p999, busy;
        std::size_t calls = 0;
        for (const Gaps& g : results[s]) {
            maxima.push_back(g.maxMs);
            p999.push_back(g.p999Ms);
            busy.push_back(g.maxBusyMs);
            calls += g.count;
        }
        const double worst = *std::max_element(maxima.begin(), maxima.end());
        std::printf("| %s | %.1f (%.1f..%.1f) | %.1f | %.1f (%.1f) | %zu | %s |\n",
                    scenarios[s].name, Median(maxima),
                    *std::min_element(maxima.begin(), maxima.end()), worst, Median(p999),
                    Median(busy), *std::max_element(busy.begin(), busy.end()),
                    calls / results[s].size(), worst < 50.0 ? "yes" : "NO");
    }
    std::printf("rounds: %d; the log of the silent transaction shows its time-out text\n", rounds);
    return 0;
}
