// The STATISTICS window while GO runs against the simulated sensor: it takes GO's frames as they
// come, and its figures are those kolvex-cli stats prints for a record file of the same frames
// classified with the same parameter set (read from the sensor's RAM).

#include <QLabel>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <vector>

#include "AppState.h"
#include "Live.h"
#include "ParameterControls.h"
#include "ParameterTransfer.h"
#include "RecorderFile.h"
#include "RunState.h"
#include "StatsWindow.h"
#include "Wiring.h"
#include "support/ScriptedPanelsFixture.h"
#include "support/SimLinkFixture.h"

namespace {

std::vector<DataFrame> g_seen;

// Runs kolvex-cli with args; its standard output, or a failure.
QString RunCli(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(KOLVEX_CLI_PATH), args);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(2000);
        ADD_FAILURE() << "kolvex-cli did not finish";
        return {};
    }
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class StatsDuringGo : public ScriptedPanelsFixture<SimLinkFixture> {
  protected:
    QTemporaryDir dir;

    void SetUp() override {
        ScriptedPanelsFixture<SimLinkFixture>::SetUp();
        if (HasFatalFailure()) return;
        BindParameterCallbacks();
        BindStatisticsCallbacks();
        WireSubsystems(link);
        // The frames GO read, to write the record file the command line gets.
        g_seen.clear();
        FrameParties* parties = WindowFrameParties();
        ASSERT_NE(parties, nullptr);
        parties->frameRead = {[](const DataFrame& frame) { g_seen.push_back(frame); }};
        parties->ended.clear();
    }

    void TearDown() override { ScriptedPanelsFixture<SimLinkFixture>::TearDown(); }

    // Runs GO until it has read `frames` frames.
    static void RunGo(std::size_t frames) {
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [frames] {
            if (g_seen.size() >= frames) g_run.goRunning = 0;
        });
        watch.start();
        RunGoLoop();
    }

    static QString Cell(int row, int column) {
        auto* table = StatisticsWindow()->findChild<QTableWidget*>(QStringLiteral("STATP.TABLE"));
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QString();
    }
};

TEST_F(StatsDuringGo, WindowShowsWhatTheCommandLineGivesForTheSameFrames) {
    // A noisy colour whose frames scatter around one point (some ten to twenty apart): row 0 is
    // taught there; row 1 lies far away and stays empty.
    ASSERT_TRUE(sim.start(SimProcess::Options{}));
    ASSERT_TRUE(sim.control(QStringLiteral("scene exact 1000,1200,900 noise=5")));
    PointLinkAtSim(link, sim.port());
    ConnectTcpServer(link);
    ASSERT_EQ(link.state.tcpConnected, 1);
    DataFrame first;
    ASSERT_EQ(ReadDataFrame(link, first), FrameRead::kFrame);
    ParameterBlock block;
    ASSERT_EQ(ReadParameterBlock(link, block, 0, false), 1);
    block.general[kPwEvalMode] = kEvalBestHit;
    block.general[kPwCalcMode] = kCalcXy2d;
    block.general[kPwDigOutmode] = kOutBinary;
    block.general[kPwMaxVecNo] = 2;
    block.general[kPwIntlim] = 0;
    const std::uint16_t row0[5] = {first.words[kDwXs], first.words[kDwYi], 40, first.words[kDwIntM],
                                   400};
    const std::uint16_t row1[5] = {100, 100, 10, 100, 10};
    for (int c = 0; c < 5; ++c) {
        block.row(0, kRwValue0 + c) = row0[c];
        block.row(1, kRwValue0 + c) = row1[c];
    }
    ASSERT_EQ(WriteParameterBlock(link, block, 0, false), 1);
    GetParameters();  // the window shows the sensor's set

    OpenStatisticsWindow();
    constexpr std::size_t kFrames = 80;
    RunGo(kFrames);
    const std::size_t frames = g_seen.size();
    ASSERT_GE(frames, kFrames);
    // The window is redrawn on its timer, not at once.
    auto* summary = StatisticsWindow()->findChild<QLabel*>(QStringLiteral("STATP.SUMMARY"));
    const QString heading = QStringLiteral("%1 frames,").arg(frames);
    EXPECT_TRUE(QTest::qWaitFor([&] { return summary->text().startsWith(heading); }, 10000))
        << summary->text().toStdString();
    DisconnectTcpServer(link);

    const QString record = dir.filePath(QStringLiteral("go.txt"));
    std::string text = RecordHeaderText("GO", "");
    for (const DataFrame& f : g_seen)
        text += RecordLineText(f, "12-14-2026", "03:00:00");
    ASSERT_TRUE(AppendToRecordFile(record, text));
    const QStringList csv =
        RunCli({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.port()),
                QStringLiteral("stats"), record, QStringLiteral("--from"), QStringLiteral("ram:0"),
                QStringLiteral("--format"), QStringLiteral("csv")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(csv.size(), 3);  // titles, row 0, row 1
    for (int r = 0; r < 2; ++r) {
        const QStringList fields = csv[r + 1].split(QLatin1Char(','));
        for (int c = 0; c < fields.size(); ++c)
            EXPECT_EQ(Cell(r, c), fields[c]) << "row " << r << " column " << c;
    }
    // Row 0 took frames: the figures compared above are not all empty.
    EXPECT_NE(Cell(0, 1), QStringLiteral("0"));
}

}  // namespace
