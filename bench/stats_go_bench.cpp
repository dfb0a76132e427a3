// GO against the simulated sensor over a pty paced at 115200 baud (the serial line's 205.7
// frames a second), with the STATISTICS window closed and with it open, following GO: the
// program's processor time per second of GO in each, runs of the two taken in turn, medians
// and spreads, and the difference in per cent of a core (target: at most 0.3).
//
// Usage: stats_go_bench [--runs N] [--seconds S]   (defaults 5 and 10)

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "AppState.h"
#include "Clock.h"
#include "Controls.h"
#include "Events.h"
#include "Link.h"
#include "Live.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "Popups.h"
#include "StatsWindow.h"
#include "Wiring.h"
#include "support/SimProcess.h"

#include "BenchSetup.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct GoRun {
    double cpuShare = 0.0;  // processor seconds per second
    double frameRate = 0.0;
};

GoRun RunGo(double seconds) {
    const std::uint32_t framesBefore = g_goFramesShown;
    const double cpuBefore = CpuSeconds();
    const double start = Timer();
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (Timer() - start >= seconds) FireEvent(g_ui.main.stop, EVENT_COMMIT);
    });
    timer.start();
    FireEvent(g_ui.main.go, EVENT_COMMIT);
    timer.stop();
    const double elapsed = Timer() - start;
    return {(CpuSeconds() - cpuBefore) / elapsed, (g_goFramesShown - framesBefore) / elapsed};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void Print(const char* what, const std::vector<double>& v, double scale, const char* unit) {
    std::printf("%-40s median %7.3f %s (%.3f..%.3f)\n", what, Median(v) * scale, unit,
                *std::min_element(v.begin(), v.end()) * scale,
                *std::max_element(v.begin(), v.end()) * scale);
}

}  // namespace

int main(int argc, char** argv) {
    PrepareWindowBench(KOLVEX_SIM_PATH);
    QApplication app(argc, argv);
    const int runs = std::max(1, static_cast<int>(OptionNumber(argc, argv, "--runs", 5)));
    const double seconds = OptionNumber(argc, argv, "--seconds", 10.0);
    ScriptedPopups quietPopups;  // a bench never waits for an operator
    if (LoadPanels() != 0) return 1;
    Link link;
    WireSubsystems(link);
    // No history here: GO and the statistics alone.
    if (FrameParties* parties = WindowFrameParties()) {
        parties->frameRead.clear();
        parties->ended.clear();
    }
    BindParameterCallbacks();
    BindLiveCallbacks();
    BindStatisticsCallbacks();
    ApplyModeRules();

    SimProcess sim;
    if (!StartPacedPtySim(sim)) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    link.settings.protocol = kProtocolRs232;
    link.settings.serialDevice = sim.ptyPath();
    link.settings.baudIndex = 4;
    OpenComPort(link);
    if (link.state.openResult < 0) {
        std::fprintf(stderr, "the simulator's pty did not open\n");
        return 1;
    }
    GetParameters();  // the sensor's table classifies the frames
    g_ui.mainp->show();
    OpenStatisticsWindow();
    QWidget* window = StatisticsWindow();
    RunGo(2.0);  // settles the link and the caches

    std::vector<double> closed, open, difference, closedRate, openRate;
    for (int run = 0; run < runs; ++run) {
        window->hide();
        const GoRun a = RunGo(seconds);
        window->show();
        const GoRun b = RunGo(seconds);
        closed.push_back(a.cpuShare);
        open.push_back(b.cpuShare);
        difference.push_back(b.cpuShare - a.cpuShare);
        closedRate.push_back(a.frameRate);
        openRate.push_back(b.frameRate);
    }
    CloseComPort(link);
    std::printf("GO over a pty at 115200 baud, %d runs of %.0f s each way, taken in turn\n", runs,
                seconds);
    Print("frames per second, statistics closed", closedRate, 1.0, "/s");
    Print("frames per second, statistics following", openRate, 1.0, "/s");
    Print("processor, statistics closed", closed, 100.0, "% of a core");
    Print("processor, statistics following", open, 100.0, "% of a core");
    Print("processor, following less closed", difference, 100.0, "% of a core");
    std::printf("target: at most 0.3 %% of a core more -> %s\n",
                Median(difference) * 100.0 <= 0.3 ? "met" : "NOT met");
    return 0;
}
