// Recorded-value teach to the full 60000 records against the simulated sensor:
//  1. the cost per frame of the recording loop (transaction, displays, one point per graph)
//     over the last 1000 records divided by that over the first 1000 (target: at most 1.2);
//  2. the same ratio for the panel's own work per frame (RecordOneFrame and the paint it
//     causes) without the link;
//  3. one full replot of the three graphs holding 60000 points each, as QCustomPlot times it
//     (target: under 16 ms for the three together).
// With --screens DIR it instead saves pictures of the teach page with coloured rows, TEACHP1
// with captured frames and TEACHP2 after a recording (run it under Xvfb to see what an operator
// sees).
//
// Usage: teach_record_bench [--records N] [--screens DIR]
// (--records stops both recordings at N records, at least 2000: a quick run that the targets
// do not apply to.)

#include <qcustomplot.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AppState.h"
#include "Clock.h"
#include "Controls.h"
#include "Events.h"
#include "GraphCursors.h"
#include "Link.h"
#include "Live.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "Popups.h"
#include "RunState.h"
#include "TableAttributes.h"
#include "Teach.h"
#include "Wait.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"

#include "BenchSetup.h"

namespace {

constexpr int kWindow = 1000;
int g_records = kMaxTeachRecords;  // where both recordings stop

bool ConnectTcp(Link& link, quint16 port) {
    PointLinkAtSim(link, port);
    ConnectTcpServer(link);
    return link.state.tcpConnected == 1;
}

int Counter() {
    return GetCtrlValInt(g_ui.tp2.counter);
}

void ResetRecording() {
    ScriptedPopups popups;
    popups.AnswerConfirm(1);
    FireEvent(g_ui.tp2.reset, EVENT_COMMIT);
    ProcessSystemEvents();
}

// Runs START to the full buffer (or to g_records, where the sampler stops it); returns the time
// at which each record count was first seen (index = count), sampled between frames.
std::vector<double> RecordToFull() {
    std::vector<double> seen(kMaxTeachRecords + 1, -1.0);
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&seen] {
        const int k = Counter();
        if (seen[static_cast<std::size_t>(k)] < 0) seen[static_cast<std::size_t>(k)] = Timer();
        if (k >= g_records) g_run.goRunning = 0;
    });
    seen[0] = Timer();
    sampler.start(0);
    FireEvent(g_ui.tp2.start, EVENT_COMMIT);
    const int reached = Counter();
    seen[static_cast<std::size_t>(reached)] = Timer();
    sampler.stop();
    // Fill counts the sampler missed with the next time seen.
    for (int k = reached - 1; k >= 0; --k) {
        if (seen[static_cast<std::size_t>(k)] < 0)
            seen[static_cast<std::size_t>(k)] = seen[static_cast<std::size_t>(k) + 1];
    }
    return seen;
}

double PerFrameMs(const std::vector<double>& t, int from) {
    return (t[static_cast<std::size_t>(from + kWindow)] - t[static_cast<std::size_t>(from)]) *
           1000.0 / kWindow;
}

// The panel's own work per record without the link: points spread over the plane.
std::vector<double> RecordOffline() {
    std::vector<double> t(kMaxTeachRecords + 1, 0.0);
    g_run.goRunning = 1;
    for (int k = 0; k < g_records; ++k) {
        t[static_cast<std::size_t>(k)] = Timer();
        g_dataFrame.words[kDwXs] = static_cast<std::uint16_t>(200 + (k * 37) % 3600);
        g_dataFrame.words[kDwYi] = static_cast<std::uint16_t>(200 + (k * 53) % 3600);
        g_dataFrame.words[kDwIntM] = static_cast<std::uint16_t>(200 + (k * 71) % 3600);
        RecordOneFrame();
        ProcessSystemEvents();  // the paints of this record
    }
    t[static_cast<std::size_t>(g_records)] = Timer();
    return t;
}

// One full replot of each graph (the points drawn anew after an axis change), in ms.
double FullReplotOnceMs() {
    double total = 0.0;
    for (QCustomPlot* plot : {g_ui.tp2.graphXy, g_ui.tp2.graphXInt, g_ui.tp2.graphYInt}) {
        const QCPRange r = plot->xAxis->range();
        plot->xAxis->setRange(r.lower, r.upper + 1.0);
        plot->replot(QCustomPlot::rpImmediateRefresh);
        total += plot->replotTime();
    }
    return total;
}

// Median of nine full replots: the machine is shared, so a single replot may be descheduled.
double FullReplotMs() {
    std::vector<double> times;
    for (int i = 0; i < 9; ++i)
        times.push_back(FullReplotOnceMs());
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Save(const QString& dir, const QString& name) {
    DelayWithEvents(0.2);  // queued replots and paints
    const QString path = dir + QStringLiteral("/") + name + QStringLiteral(".png");
    g_ui.mainp->grab().save(path);
    std::printf("saved %s\n", qPrintable(path));
}

// GO until the simulator closes the connection on the n-th data-frame request.
void GoFrames(Link& link, SimProcess& sim, int n) {
    ConnectTcp(link, sim.port());
    sim.control(QStringLiteral("fault close@cmd=8@every=%1@count=1").arg(n));
    RunGoLoop();
    DisconnectTcpServer(link);
}

int Screens(Link& link, SimProcess& sim, const QString& dir) {
    ScriptedPopups popups;  // no dialog may stop the pictures
    SetCtrlVal(g_ui.param.maxVecNo, 6);
    ResetRowColourList();
    ShowRowColours();
    // Teach six colours with the automatic row colour, as an operator would.
    SetCtrlVal(g_ui.attr.colorMode, 1);
    SetCtrlVal(g_ui.teach.autoInc, 1);
    SetCtrlVal(g_ui.teach.rowNo, 0);
    const char* patches[] = {"3000,900,700",  "800,2600,900",  "700,1000,3000",
                             "2900,2700,600", "2000,700,2300", "2500,2500,2500"};
    for (const char* rgb : patches) {
        sim.control(QStringLiteral("scene exact %1 noise=3").arg(rgb));
        GoFrames(link, sim, 3);
        FireEvent(g_ui.teach.teachDataTo, EVENT_COMMIT);
    }
    SetCtrlVal(g_ui.attr.colorMode, 0);
    ApplyModeRules();
    SetActiveTabPage(g_ui.main.tab, kPageTeach);
    Save(dir, QStringLiteral("teach_page"));
    SetActiveTabPage(g_ui.main.tab, kPageGroupHold);
    Save(dir, QStringLiteral("group_hold_page"));

    // TEACHP1: capture frames of a noisy colour and teach their mean into row 6.
    SetActiveTabPage(g_ui.main.tab, kPageTeach);
    sim.control(QStringLiteral("scene exact 1500,1800,900 noise=12"));
    ShowChildPanel(g_ui.teachp1);
    ApplyTeachPanelCaptions();
    for (int i = 0; i < 12; ++i) {
        GoFrames(link, sim, 2);
        FireEvent(g_ui.tp1.capture, EVENT_COMMIT);
    }
    SetCtrlVal(g_ui.tp1.ctoWith, 2);
    SetCtrlVal(g_ui.tp1.valueCto, 20);
    FireEvent(g_ui.tp1.teach, EVENT_COMMIT);
    Save(dir, QStringLiteral("teachp1"));

    // TEACHP2: the default scene of moving patches, then a record picked with the cursor.
    sim.control(QStringLiteral("scene E8E8E8:400,C83020:300,30A040:300,2850C0:300 noise=20"));
    FireEvent(g_ui.teach.teachRecVal, EVENT_COMMIT);
    ResetRecording();
    ConnectTcp(link, sim.port());
    sim.control(QStringLiteral("fault close@cmd=8@every=1500@count=1"));
    FireEvent(g_ui.tp2.start, EVENT_COMMIT);
    DisconnectTcpServer(link);
    if (Counter() > 700) {
        const TeachRecord& r = g_teachRecords[700];
        SetGraphCursor(g_ui.tp2.graphXInt, 1, r.c1, r.ci);
        FireEvent(g_ui.tp2.graphXInt, EVENT_COMMIT);
    }
    Save(dir, QStringLiteral("teachp2"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareWindowBench(KOLVEX_SIM_PATH);
    QApplication app(argc, argv);
    Link link;
    g_app.link = &link;  // the pages exchange over the window's link
    const QString screensDir = OptionText(argc, argv, "--screens");
    g_records =
        std::clamp(static_cast<int>(OptionNumber(argc, argv, "--records", kMaxTeachRecords)),
                   2 * kWindow, kMaxTeachRecords);
    if (LoadPanels() != 0) return 1;
    BindParameterCallbacks();
    BindLiveCallbacks();
    BindTableAttributeCallbacks();
    BindTeachCallbacks();
    BuildTeachTableMenu();
    g_ui.mainp->resize(kMainWidth, kMainHeight);
    g_ui.mainp->show();
    ControlsToParameterBlock();

    SimProcess sim;
    SimProcess::Options options;
    if (!sim.start(options)) {
        std::fprintf(stderr, "teach_record_bench: the simulator did not start\n");
        return 1;
    }
    if (!screensDir.isEmpty()) return Screens(link, sim, screensDir);

    SetActiveTabPage(g_ui.main.tab, kPageTeach);
    FireEvent(g_ui.teach.teachRecVal, EVENT_COMMIT);
    ResetRecording();
    if (!ConnectTcp(link, sim.port())) return 1;
    const std::vector<double> linked = RecordToFull();
    DisconnectTcpServer(link);
    if (Counter() < g_records) {
        std::fprintf(stderr, "teach_record_bench: recording ended at %d records\n", Counter());
        return 1;
    }
    const double firstLinked = PerFrameMs(linked, 0);
    const double lastLinked = PerFrameMs(linked, g_records - kWindow);
    const double replot = FullReplotMs();

    ResetRecording();
    const std::vector<double> offline = RecordOffline();
    const double firstOffline = PerFrameMs(offline, 0);
    const double lastOffline = PerFrameMs(offline, g_records - kWindow);
    const double replotOffline = FullReplotMs();

    const double ratioLinked = lastLinked / firstLinked;
    const double ratioOffline = lastOffline / firstOffline;
    const double worstReplot = std::max(replot, replotOffline);
    std::printf(
        "recording against the simulator: %.3f ms per frame over the first %d records, %.3f ms "
        "over the last %d, ratio %.3f (target <= 1.2)\n",
        firstLinked, kWindow, lastLinked, kWindow, ratioLinked);
    std::printf("panel work without the link: %.4f ms per record first, %.4f ms last, ratio %.3f\n",
                firstOffline, lastOffline, ratioOffline);
    std::printf(
        "full replot of the three graphs with %d points each: %.2f ms (median of 9, the worse of "
        "two fillings; target < 16)\n",
        g_records, worstReplot);
    if (g_records < kMaxTeachRecords) {
        std::printf("a short run of %d records: the targets do not apply\n", g_records);
        return 0;
    }
    const bool ok = ratioLinked <= 1.2 && worstReplot < 16.0;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
