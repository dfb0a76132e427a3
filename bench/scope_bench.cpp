// The scope against the simulated sensor, measured in one run:
//  1. SCAN to plotted, SINGLE SHOT at scan rate 1, over a pty with the simulator pacing 115200
//     baud, next to the wire time of the exchange (18-byte request, 8-byte reply, 4 x 266 bytes
//     of traces at 10 bits per byte: 94.6 ms), the time the sensor records its 128 samples
//     before it sends (128 x the cycle time, read with command 105), and the simulator's minimal
//     client doing the same exchange in the same rounds;
//  2. processor time of the program while a scan waits 10 s for a trigger that does not come,
//     over the pty and over TCP.
// With --screens DIR it instead scans in RGB and in coordinate mode, places both cursors,
// zooms with Ctrl + left drag and saves pictures of the main window (run it under Xvfb to see
// what an operator sees).
//
// Usage: scope_bench [--rounds N] [--screens DIR]

#include <qcustomplot.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AppState.h"
#include "Clock.h"
#include "Controls.h"
#include "Events.h"
#include "GraphCursors.h"
#include "Link.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "Popups.h"
#include "Scope.h"
#include "SimClient.h"
#include "Wait.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"

#include "BenchSetup.h"

namespace {

constexpr double kByteSeconds = 10.0 / 115200.0;
constexpr double kWireSeconds = (18 + 8 + 4 * 266) * kByteSeconds;  // 94.6 ms
constexpr int kNeverLevel = 4095;  // the blue line of calibrated values never rises above it
constexpr double kIdleWaitSeconds = 10.0;

// Link failures would spoil a measure; each is printed with the time it came.
void PrintLinkReport(const char* message) {
    std::string text(message);
    for (char& ch : text)
        if (ch == '\n') ch = ' ';
    std::printf("  link report at %.3f s: %s\n", Timer(), text.c_str());
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Stats {
    double median = 0, min = 0, max = 0;
};

Stats Summarise(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.min = v.front();
    s.max = v.back();
    const std::size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    return s;
}

void SetSettings(int mode, int level, int scanRate, int recSignal) {
    ScopePageUi& s = g_ui.scopeSet;
    SetCtrlVal(s.triggerMode, mode);
    SetCtrlVal(s.preTrig, 0);
    SetCtrlVal(s.triggerLevel, level);
    SetCtrlVal(s.scanRate, scanRate);
    SetCtrlVal(s.recSignal, recSignal);
    FireEvent(s.triggerMode, EVENT_COMMIT);
}

// One scan through the SCAN button, until its plot has been painted.
double TimeProgramScan() {
    const double start = Timer();
    FireEvent(g_ui.scopeSet.scan, EVENT_COMMIT);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    ProcessSystemEvents();
    return Timer() - start;
}

// The same exchange by the minimal client: start, its reply, the four trace frames.
double TimeClientScan(SimClient& client) {
    const double start = Timer();
    if (!client.SendRequest(110, 1, {0, 0, 0, 1, 0})) return -1;
    for (int i = 0; i < 5; ++i) {
        if (!client.ReadFrame(5000)) return -1;
    }
    return Timer() - start;
}

// Processor time of a scan that waits the given time for a trigger that never comes; BREAK
// ends it.
double IdleScanCpu(double seconds) {
    SetSettings(1, kNeverLevel, 1, 0);
    QTimer breakLater;
    breakLater.setSingleShot(true);
    breakLater.setTimerType(Qt::PreciseTimer);
    QObject::connect(&breakLater, &QTimer::timeout,
                     [] { FireEvent(g_ui.scopeSet.breakScan, EVENT_COMMIT); });
    breakLater.start(static_cast<int>(seconds * 1000));
    const double cpu = CpuSeconds();
    const double start = Timer();
    std::printf("  idle wait starts at %.3f s\n", start);
    FireEvent(g_ui.scopeSet.scan, EVENT_COMMIT);
    const double used = CpuSeconds() - cpu;
    std::printf("  idle wait: %.2f s of waiting, processor time %.4f s\n", Timer() - start, used);
    return used;
}

int Bench(Link& link, int rounds) {
    SimProcess sim;
    if (!StartPacedPtySim(sim)) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    link.settings.protocol = kProtocolRs232;
    link.settings.serialDevice = sim.ptyPath();
    link.settings.baudIndex = 4;
    OpenComPort(link);
    if (link.state.openResult < 0) return 1;
    FireEvent(g_ui.scopeSet.getCycleTime, EVENT_COMMIT);
    const double cycleSeconds = g_scope.cycleTime / 1000.0;
    const double recordSeconds = 128 * cycleSeconds;
    std::printf("cycle time %.3f ms: the sensor records 128 samples in %.1f ms before it sends\n",
                g_scope.cycleTime, recordSeconds * 1e3);

    SetSettings(0, 0, 1, 0);
    std::vector<double> program, client;
    for (int round = 0; round < rounds; ++round) {
        // The two alternate which goes first, so both see the machine in the same state.
        const bool clientFirst = round % 2 == 1;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == clientFirst) {
                CloseComPort(link);
                SimClient minimal;
                if (minimal.OpenSerial(sim.ptyPath().toStdString(), 4)) {
                    const double t = TimeClientScan(minimal);
                    if (t > 0) client.push_back(t);
                }
                minimal.Close();
                OpenComPort(link);
            } else {
                program.push_back(TimeProgramScan());
            }
        }
    }
    const Stats p = Summarise(program), c = Summarise(client);
    std::printf(
        "SCAN to plotted over the pty, %d rounds: median %.1f ms (min %.1f, max %.1f)\n"
        "minimal client, same exchange: median %.1f ms (min %.1f, max %.1f)\n"
        "wire time %.1f ms, recording %.1f ms, wire + recording %.1f ms\n"
        "ratios (median): wire / program %.3f, (wire + recording) / program %.3f, client / "
        "program %.3f\n",
        static_cast<int>(program.size()), p.median * 1e3, p.min * 1e3, p.max * 1e3, c.median * 1e3,
        c.min * 1e3, c.max * 1e3, kWireSeconds * 1e3, recordSeconds * 1e3,
        (kWireSeconds + recordSeconds) * 1e3, kWireSeconds / p.median,
        (kWireSeconds + recordSeconds) / p.median, c.median / p.median);

    std::printf("processor time while waiting %.0f s for a trigger that does not come:\n",
                kIdleWaitSeconds);
    std::printf(" pty:\n");
    const double ptyCpu = IdleScanCpu(kIdleWaitSeconds);
    CloseComPort(link);

    SimProcess tcpSim;
    if (!tcpSim.start()) return 1;
    PointLinkAtSim(link, tcpSim.port());
    ConnectTcpServer(link);
    if (link.state.tcpConnected != 1) return 1;
    std::printf(" tcp:\n");
    const double tcpCpu = IdleScanCpu(kIdleWaitSeconds);
    DisconnectTcpServer(link);
    std::printf("idle wait processor time: pty %.4f s, tcp %.4f s (target below 0.05 s)\n", ptyCpu,
                tcpCpu);
    return 0;
}

// Moves the two cursors of the analog graph to the given samples, on the red line.
void PlaceCursors(int a, int b) {
    const auto& red = g_scope.traces.trace[0];
    SetGraphCursor(g_ui.scope.graph, 1, a, red[static_cast<std::size_t>(a)]);
    SetGraphCursor(g_ui.scope.graph, 2, b, red[static_cast<std::size_t>(b)]);
    FireEvent(g_ui.scope.graph, EVENT_VAL_CHANGED);
}

int Screens(Link& link, const QString& dir) {
    QDir().mkpath(dir);
    SimProcess sim;
    if (!sim.start()) return 1;
    PointLinkAtSim(link, sim.port());
    ConnectTcpServer(link);
    if (link.state.tcpConnected != 1) return 1;
    g_ui.mainp->resize(1100, 700);
    g_ui.mainp->show();
    SetActiveTabPage(g_ui.main.tab, 7);
    ShowChildPanel(g_ui.scopep);
    auto save = [&](const QString& name) {
        DelayWithEvents(0.2);
        const QString path = dir + QStringLiteral("/") + name + QStringLiteral(".png");
        g_ui.mainp->grab().save(path);
        std::printf("saved %s\n", qPrintable(path));
    };
    FireEvent(g_ui.scopeSet.getCycleTime, EVENT_COMMIT);
    // A slow scan rate spreads the 128 samples over several colour patches of the scene.
    SetSettings(0, 0, 40, 0);
    FireEvent(g_ui.scopeSet.scan, EVENT_COMMIT);
    PlaceCursors(20, 90);
    save(QStringLiteral("scope_rgb"));

    SetCtrlVal(g_ui.param.calcMode, 0);
    SetSettings(0, 0, 40, 1);
    FireEvent(g_ui.scopeSet.scan, EVENT_COMMIT);
    PlaceCursors(35, 60);
    save(QStringLiteral("scope_coordinates"));

    // Ctrl + left drag over the middle of the analog graph zooms into the dragged rectangle.
    QCustomPlot* graph = g_ui.scope.graph;
    const QRect area = graph->axisRect()->rect();
    const QPoint from = area.topLeft() + QPoint(area.width() / 4, area.height() / 4);
    const QPoint to = area.topLeft() + QPoint(area.width() * 3 / 4, area.height() * 3 / 4);
    QTest::mousePress(graph, Qt::LeftButton, Qt::ControlModifier, from);
    QTest::mouseMove(graph, (from + to) / 2);
    QTest::mouseMove(graph, to);
    QTest::mouseRelease(graph, Qt::LeftButton, Qt::ControlModifier, to);
    std::printf("zoomed to x %.1f..%.1f, y %.0f..%.0f\n", graph->xAxis->range().lower,
                graph->xAxis->range().upper, graph->yAxis->range().lower,
                graph->yAxis->range().upper);
    save(QStringLiteral("scope_zoomed"));

    SetCtrlVal(g_ui.scope.signal, 2);
    FireEvent(g_ui.scope.signal, EVENT_COMMIT);
    FireEvent(g_ui.scope.zoom11, EVENT_COMMIT);
    save(QStringLiteral("scope_green_only"));

    // A scan waiting for its trigger: the indicator shows, BREAK is the one usable command.
    SetSettings(1, kNeverLevel, 1, 0);
    QTimer::singleShot(300, [&] {
        save(QStringLiteral("scope_waiting"));
        FireEvent(g_ui.scopeSet.breakScan, EVENT_COMMIT);
    });
    FireEvent(g_ui.scopeSet.scan, EVENT_COMMIT);
    save(QStringLiteral("scope_after_break"));
    DisconnectTcpServer(link);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareWindowBench(KOLVEX_SIM_PATH);
    QApplication app(argc, argv);
    Link link;
    g_app.link = &link;  // the pages exchange over the window's link
    const int rounds = std::max(1, static_cast<int>(OptionNumber(argc, argv, "--rounds", 15)));
    const QString screensDir = OptionText(argc, argv, "--screens");
    ScriptedPopups quietPopups;  // a bench never waits for an operator
    SetLinkReportSink(link, &PrintLinkReport);
    if (LoadPanels() != 0) return 1;
    BindParameterCallbacks();
    BindScopeCallbacks();
    if (!screensDir.isEmpty()) return Screens(link, screensDir);
    g_ui.mainp->show();
    SetActiveTabPage(g_ui.main.tab, 7);
    ShowChildPanel(g_ui.scopep);
    return Bench(link, rounds);
}
