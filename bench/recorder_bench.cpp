// The data recorder against the simulated sensor, in one run:
//  1. triggered recording: over a pty paced at 115200 baud with the simulator triggering at
//     0.9 of the wire rate of 48-byte frames (216 per second), and over TCP loopback at 2000
//     triggers per second; lines in the record file divided by the frames the simulator sent
//     (target: 1.0 in both);
//  2. timed recording at the 0.25 s minimum interval (mode 0, 480 values, 2 minutes): the
//     smallest gap between two requests (target: at least the interval) and the mean period
//     error (target: below 1 ms), from the times the simulator received the requests.
//
// With --screens DIR it instead saves pictures of the recorder page in each mode and during a
// timed and a triggered recording (run it under Xvfb to see what an operator sees).
//
// Usage: recorder_bench [--seconds N] [--part pty|tcp|timed] [--screens DIR]

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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
#include "Recorder.h"
#include "RecorderFile.h"
#include "RunState.h"
#include "Wait.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"

#include "BenchSetup.h"

namespace {

constexpr double kPtyTriggerRate = 0.9 * 115200.0 / 10.0 / 48.0;  // 216 per second
constexpr double kTcpTriggerRate = 2000.0;
constexpr double kTimedInterval = 0.25;
constexpr int kTimedValues = 480;  // 2 minutes

// Record lines in the file (lines after the column titles).
long RecordLineCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = file.readAll();
    const int titles = text.indexOf("TEMP\r\n");
    if (titles < 0) return -1;
    return text.mid(titles + 6).count("\r\n");
}

long SentFrames(SimProcess& sim) {
    long n = 0;
    for (const QString& line : sim.traceLines())
        n += line.startsWith(QStringLiteral("FRM cmd=8"));
    return n;
}

bool StartRecordFile(const QString& path) {
    QFile::remove(path);
    g_recordFilePath = path;
    SetCtrlVal(g_ui.recorder.filePath, path);
    return WriteRecordHeader(path, kProgramTitle, GetCtrlValText(g_ui.conn.sensorId).toStdString(),
                             false);
}

// Mode 3 for the given seconds, then STOP; prints lines / frames sent.
bool Triggered(const char* name, SimProcess& sim, double rate, double seconds,
               const QString& path) {
    if (!StartRecordFile(path)) return false;
    char control[64];
    std::snprintf(control, sizeof control, "in0-period %.6f", 1000.0 / rate);
    if (!sim.control(QString::fromLatin1(control))) return false;
    SetCtrlVal(g_ui.recorder.mode, 3);
    FireEvent(g_ui.recorder.mode, EVENT_COMMIT);
    ScriptedPopups popups;
    popups.AnswerConfirm(1);
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, [] { FireEvent(g_ui.recorder.stop, EVENT_COMMIT); });
    stop.start(static_cast<int>(seconds * 1000));
    const double t0 = Timer();
    FireEvent(g_ui.recorder.startTrig, EVENT_COMMIT);
    const double took = Timer() - t0;
    sim.control(QStringLiteral("in0-period 0"));
    DelayWithEvents(0.2);  // the trace pipe catches up
    const long lines = RecordLineCount(path);
    const long sent = SentFrames(sim);
    bool failed = false;
    for (const PopupRecord& call : popups.calls())
        failed |= call.title == QStringLiteral("ATTENTION!") &&
                  call.text.contains(QStringLiteral("COULD NOT"));
    std::printf(
        "triggered %-4s %7.1f triggers/s for %5.1f s: %ld lines in the file / %ld frames sent "
        "= %.4f  (%.1f lines/s%s)\n",
        name, rate, took, lines, sent, sent > 0 ? double(lines) / double(sent) : 0.0,
        double(lines) / took, failed ? ", LINES LOST" : "");
    std::fflush(stdout);
    return true;
}

// The arrival times of the data-frame requests the simulator traced (it runs with
// --trace-times), from index `from` of its trace on.
std::vector<double> RequestTimes(SimProcess& sim, qsizetype from) {
    std::vector<double> times;
    const QStringList lines = sim.traceLines().mid(from);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith(QStringLiteral("REQ cmd=8 ")) &&
            lines[i + 1].startsWith(QStringLiteral("RQT ")))
            times.push_back(lines[i + 1].mid(4).toDouble());
    }
    return times;
}

// Mode 0, 480 values at 0.25 s: the gaps between the requests as the sensor received them.
// Each interval counts from the start of the request before it, so no gap may be shorter
// than the interval; the mean period error is what the wake-ups add.
bool Timed(SimProcess& sim, const QString& path) {
    if (!StartRecordFile(path)) return false;
    RecorderPageUi& r = g_ui.recorder;
    SetCtrlVal(r.mode, 0);
    FireEvent(r.mode, EVENT_COMMIT);
    SetCtrlVal(r.interval, kTimedInterval);
    SetCtrlVal(r.values, kTimedValues);
    ScriptedPopups popups;
    popups.AnswerConfirm(1);
    const qsizetype traced = sim.traceLines().size();
    FireEvent(r.start, EVENT_COMMIT);
    const long lines = RecordLineCount(path);
    const std::vector<double> times = RequestTimes(sim, traced);
    if (times.size() < 2) return false;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const double mean = (times.back() - times.front()) / double(times.size() - 1);
    std::printf(
        "timed     %d values at %.2f s: %ld lines, %zu requests; smallest gap %.3f ms (%s the "
        "interval); mean period %.4f ms (error %+.4f ms); median %.3f ms, longest %.3f ms\n",
        kTimedValues, kTimedInterval, lines, times.size(), sorted.front() * 1e3,
        sorted.front() >= kTimedInterval ? "at least" : "BELOW", mean * 1e3,
        (mean - kTimedInterval) * 1e3, sorted[sorted.size() / 2] * 1e3, sorted.back() * 1e3);
    std::fflush(stdout);
    return true;
}

void Save(const QString& dir, const char* name) {
    ProcessSystemEvents();
    g_ui.mainp->grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

// Starts a recording in mode with start, takes a picture after afterMs and stops it there.
void RecordWithPicture(const QString& dir, int mode, QWidget* start, int afterMs,
                       const char* picture, ScriptedPopups& popups) {
    SetCtrlVal(g_ui.recorder.mode, mode);
    FireEvent(g_ui.recorder.mode, EVENT_COMMIT);
    QTimer shot;
    shot.setSingleShot(true);
    QObject::connect(&shot, &QTimer::timeout, [&dir, picture] {
        Save(dir, picture);
        FireEvent(g_ui.recorder.stop, EVENT_COMMIT);
    });
    shot.start(afterMs);
    popups.AnswerConfirm(1);
    FireEvent(start, EVENT_COMMIT);
}

int Screens(Link& link, const QString& dir, const QString& recordPath) {
    SimProcess sim;
    if (!sim.start()) return 1;
    PointLinkAtSim(link, sim.port());
    ConnectTcpServer(link);
    if (link.state.tcpConnected != 1) return 1;
    SetCtrlVal(g_ui.conn.sensorId, "LINE 4 LEFT");
    SetCtrlVal(g_ui.recorder.sensorId, "LINE 4 LEFT");
    StartRecordFile(recordPath);
    FireEvent(g_ui.main.tab, EVENT_ACTIVE_TAB_CHANGE, kPageRecorder, 0);
    SetActiveTabPage(g_ui.main.tab, kPageRecorder);
    RecorderPageUi& r = g_ui.recorder;
    SetCtrlVal(r.interval, 0.25);
    SetCtrlVal(r.values, 40);
    const char* names[] = {"mode0-fixed.png", "mode1-continuous.png", "mode2-manual.png",
                           "mode3-triggered.png"};
    for (int mode = 0; mode < 4; ++mode) {
        SetCtrlVal(r.mode, mode);
        FireEvent(r.mode, EVENT_COMMIT);
        Save(dir, names[mode]);
    }
    ScriptedPopups popups;
    RecordWithPicture(dir, 0, r.start, 2600, "recording-mode0.png", popups);
    Save(dir, "after-mode0.png");
    sim.control(QStringLiteral("in0-period 50"));
    RecordWithPicture(dir, 3, r.startTrig, 1500, "recording-mode3.png", popups);
    QFile::copy(recordPath, dir + QStringLiteral("/RecordFile.dat"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareWindowBench(KOLVEX_SIM_PATH);
    QApplication app(argc, argv);
    Link link;
    g_app.link = &link;  // the pages exchange over the window's link
    const double seconds = OptionNumber(argc, argv, "--seconds", 30.0);
    const std::string part = OptionText(argc, argv, "--part").toStdString();
    const QString screensDir = OptionText(argc, argv, "--screens");
    const auto runs = [&part](const char* name) { return part.empty() || part == name; };
    ScriptedPopups quietPopups;
    if (LoadPanels() != 0) return 1;
    BindParameterCallbacks();
    BindLiveCallbacks();
    BindRecorderCallbacks();
    g_ui.mainp->show();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("RecordFile.dat"));
    if (!screensDir.isEmpty()) return Screens(link, screensDir, path);

    if (runs("pty")) {
        SimProcess sim;
        if (!StartPacedPtySim(sim, true)) return 1;
        link.settings.protocol = kProtocolRs232;
        link.settings.baudIndex = 4;
        link.settings.serialDevice = sim.ptyPath();
        OpenComPort(link);
        if (!ComPortIsOpen(link) || !Triggered("pty", sim, kPtyTriggerRate, seconds, path))
            return 1;
        CloseComPort(link);
    }
    if (runs("tcp") || runs("timed")) {
        SimProcess sim;
        SimProcess::Options options;
        options.trace = true;
        options.extraArgs << QStringLiteral("--trace-times");
        if (!sim.start(options)) return 1;
        PointLinkAtSim(link, sim.port());
        ConnectTcpServer(link);
        if (link.state.tcpConnected != 1) return 1;
        if (runs("tcp") && !Triggered("tcp", sim, kTcpTriggerRate, seconds, path)) return 1;
        if (runs("timed") && !Timed(sim, path)) return 1;
        DisconnectTcpServer(link);
    }
    return 0;
}
