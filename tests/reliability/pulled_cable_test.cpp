// The pulled cable: the serial device vanishes while the program is busy with it (GO running,
// a timed recording, a scan waiting for its trigger). The loss is reported once, the event
// loop keeps serving the window while the program notices, nothing is written after the
// failure, and TRY TO CONNECT finds the device again once it is back under its name.
#include <qcustomplot.h>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <ostream>
#include <string>

#include "RecorderFile.h"
#include "Scope.h"
#include "Wait.h"
#include "reliability_fixture.h"

namespace {

constexpr const char* kPortErrorText =
    "TIMEOUT! \nCOMMUNICATION ERROR! \nCHECK POWER SUPPLY AND COM SETTINGS. \nTRY TO CONNECT "
    "AGAIN!";

enum class Busy { kGo, kRecording, kScanWait };

struct PullCase {
    const char* name;
    Busy busy;
    const char* message;  // what the log gets, once
};

void PrintTo(const PullCase& c, std::ostream* os) {
    *os << c.name;
}

class PulledCable : public ReliabilityFixture, public ::testing::WithParamInterface<PullCase> {
  protected:
    QString link;
    QString recordPath;

    void SetUp() override {
        ReliabilityFixture::SetUp();
        if (HasFatalFailure()) return;
        link = home.filePath(QStringLiteral("sensor-tty"));
        recordPath = home.filePath(QStringLiteral("Record.dat"));
        StartProgram(true, link);
    }

    // Presses the button that makes the program busy; pull() runs once, from inside the
    // event loop, when the operation is well under way.
    void RunBusy(Busy busy, const std::function<void()>& pull) {
        QTimer watch;
        watch.setInterval(2);
        bool pulled = false;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (pulled) return;
            bool due = false;
            switch (busy) {
                case Busy::kGo:
                    due = g_goFramesShown >= 2;
                    break;
                case Busy::kRecording:
                    due = GetCtrlValDouble(g_ui.recorder.frameCounter) >= 2.0;
                    break;
                case Busy::kScanWait:
                    due = g_scope.scanning == 1 && !IsCtrlDimmed(g_ui.scopeSet.breakScan);
                    break;
            }
            if (!due) return;
            pulled = true;
            pull();
        });
        watch.start();
        switch (busy) {
            case Busy::kGo:
                g_goFramesShown = 0;
                FireEvent(g_ui.main.go, EVENT_COMMIT);
                break;
            case Busy::kRecording:
                g_recordFilePath = recordPath;
                SetCtrlVal(g_ui.recorder.mode, 1);  // continuous, timed
                FireEvent(g_ui.recorder.mode, EVENT_COMMIT);
                SetCtrlVal(g_ui.recorder.interval, 0.25);
                popups->AnswerConfirm(1);  // the record file is the right one
                FireEvent(g_ui.recorder.start, EVENT_COMMIT);
                break;
            case Busy::kScanWait:
                SetCtrlVal(g_ui.scopeSet.triggerMode, 1);      // rising edge
                SetCtrlVal(g_ui.scopeSet.triggerLevel, 4095);  // never reached
                FireEvent(g_ui.scopeSet.scan, EVENT_COMMIT);
                break;
        }
        ASSERT_TRUE(pulled) << "the operation ended before the cable was pulled";
    }

    // What the operation has written so far: the record file, the frames shown, the plot.
    QString Written(Busy busy) const {
        switch (busy) {
            case Busy::kGo:
                return QString::number(g_goFramesShown) + QLatin1Char(' ') + LiveDisplays();
            case Busy::kRecording: {
                QFile file(recordPath);
                if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("no file");
                return QString::fromLatin1(file.readAll().toHex());
            }
            case Busy::kScanWait:
                return QString::number(g_ui.scope.graph->graphCount());
        }
        return {};
    }
};

TEST_P(PulledCable, IsReportedOnceAndTheDeviceIsFoundAgain) {
    const PullCase& c = GetParam();
    SetActiveTabPage(g_ui.main.tab, kPageParameters);
    ClearLog();

    QElapsedTimer sincePull;
    int ticksAfterPull = 0;
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticksAfterPull; });
    QString writtenAtPull;
    RunBusy(c.busy, [&] {
        writtenAtPull = Written(c.busy);
        sim.stop();
        sincePull.start();
        ticker.start();
    });
    if (HasFatalFailure()) return;
    const qint64 noticedAfterMs = sincePull.elapsed();
    ticker.stop();

    EXPECT_EQ(Log(), QString::fromLatin1(c.message) + QStringLiteral("\n\n"));
    EXPECT_EQ(g_run.goRunning, 0);
    EXPECT_EQ(g_app.link->state.linkOk, 0);
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllDimmed);
    EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), static_cast<int>(kPageConnection));
    // The serial wait of one exchange is bounded by 3 s for the header and 2 s for the read.
    EXPECT_LT(noticedAfterMs, 6000);
    // The window was served while the program waited: the ticker ran (no blocking call).
    if (noticedAfterMs >= 200) {
        EXPECT_GT(ticksAfterPull, 0);
    }

    // Nothing is written after the failure, also not later.
    const QString writtenAtFailure = Written(c.busy);
    // A scan has nothing on its way; a frame or record line already on the line when the
    // cable went may still arrive.
    if (c.busy == Busy::kScanWait) {
        EXPECT_EQ(writtenAtFailure, writtenAtPull);
    }
    if (c.busy == Busy::kRecording) {
        EXPECT_NE(writtenAtPull, QStringLiteral("no file")) << "the recording wrote nothing";
    }
    DelayWithEvents(0.6);
    EXPECT_EQ(Written(c.busy), writtenAtFailure);
    EXPECT_EQ(Log(), QString::fromLatin1(c.message) + QStringLiteral("\n\n"));

    // The device is plugged in again under its name.
    ASSERT_TRUE(StartSimulator(true, link));
    EXPECT_TRUE(Reconnect()) << Log().toStdString();
    EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), static_cast<int>(kPageConnection));
}

INSTANTIATE_TEST_SUITE_P(
    Pty, PulledCable,
    ::testing::Values(PullCase{"DuringGo", Busy::kGo, kTimeoutText},
                      PullCase{"DuringRecording", Busy::kRecording, kTimeoutText},
                      PullCase{"DuringScanWait", Busy::kScanWait, kPortErrorText}),
    [](const ::testing::TestParamInfo<PullCase>& info) { return std::string(info.param.name); });

}  // namespace
