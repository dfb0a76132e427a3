// The window's GO keeps its frames in the history: every good frame, not the repeat after an
// error reply, one session per GO run, under the sensor's address.

#include <qcustomplot.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "HistoryWindow.h"
#include "support/TextFiles.h"

#include "Controls.h"
#include "HistoryStore.h"
#include "Link.h"
#include "WindowHistory.h"
#include "live/live_fixture.h"
#include "support/LinkReports.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"

namespace {

class GoHistory : public LiveUiTest {
  protected:
    SimProcess sim;
    QTemporaryDir dir;

    void SetUp() override {
        LiveUiTest::SetUp();  // wires the subsystems as the program does
        ASSERT_TRUE(dir.isValid());
        CollectedLinkReports().clear();
        SetLinkReportSink(link, &CollectLinkReport);
        link.settings = LinkSettings{};
        ShortenLinkWaits(link);
        link.state = LinkState{};
        SimProcess::Options options;
        options.faults = {QStringLiteral("error1@cmd=8@every=4@count=1")};
        ASSERT_TRUE(sim.start(options));
        ASSERT_TRUE(sim.control(QStringLiteral("scene exact 1000,1200,900 noise=0")));
        PointLinkAtSim(link, sim.port());
        ConnectTcpServer(link);
        ASSERT_EQ(link.state.tcpConnected, 1);
    }

    void TearDown() override {
        CloseWindowHistory();
        DisconnectTcpServer(link);
        SetLinkReportSink(link, nullptr);
    }
};

TEST_F(GoHistory, GoodFramesOfEachRunAreKeptAsOneSession) {
    OpenWindowHistory(dir.path());
    // Frames 1..3 good, the 4th request gets an error reply: GO shows the 3rd frame's words
    // once more and ends.
    RunGoLoop();
    ASSERT_EQ(g_run.goRunning, 0);
    // The fault is spent: a second run, stopped after its first frame.
    g_goFrameShownHook = [] { g_run.goRunning = 0; };
    RunGoLoop();
    g_goFrameShownHook = nullptr;
    CloseWindowHistory();

    HistoryStore store;
    ASSERT_TRUE(store.Open(dir.path()));
    const std::vector<HistorySession> sessions = store.Sessions();
    ASSERT_EQ(sessions.size(), 2u);
    const std::string sensor = "127.0.0.1:" + std::to_string(sim.port());
    EXPECT_EQ(sessions[0].sensor, sensor);
    EXPECT_EQ(sessions[0].frames, 3);
    EXPECT_EQ(sessions[1].sensor, sensor);
    EXPECT_EQ(sessions[1].frames, 1);
    std::vector<HistoryFrame> frames;
    ASSERT_TRUE(store.ReadRange(INT64_MIN / 2, INT64_MAX / 2, sensor,
                                [&](const std::string&, const HistoryFrame* f, std::size_t n) {
                                    frames.insert(frames.end(), f, f + n);
                                    return true;
                                }));
    ASSERT_EQ(frames.size(), 4u);
    for (const HistoryFrame& f : frames) {
        EXPECT_EQ(f.frame.words[kDwRawRed], 1000);
        EXPECT_EQ(f.frame.words[kDwRawGreen], 1200);
        EXPECT_EQ(f.frame.words[kDwRawBlue], 900);
    }
}

TEST_F(GoHistory, CtrlHOnTheMainPanelOpensTheHistoryWindowOnce) {
    OpenWindowHistory(dir.path());
    g_ui.mainp->show();
    QApplication::setActiveWindow(g_ui.mainp);
    ASSERT_TRUE(QTest::qWaitForWindowActive(g_ui.mainp));
    QTest::keyClick(g_ui.mainp, Qt::Key_H, Qt::ControlModifier);
    QTest::keyClick(g_ui.mainp, Qt::Key_H, Qt::ControlModifier);
    const QList<QWidget*> windows = g_ui.mainp->findChildren<QWidget*>(QStringLiteral("HISTORYP"));
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_TRUE(windows[0]->isWindow());
    CloseWindowHistory();
    EXPECT_TRUE(g_ui.mainp->findChildren<QWidget*>(QStringLiteral("HISTORYP")).isEmpty());
}

TEST_F(GoHistory, NothingIsKeptUntilTheProgramOpensTheHistory) {
    g_goFrameShownHook = [] { g_run.goRunning = 0; };
    RunGoLoop();
    g_goFrameShownHook = nullptr;
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// 2023-11-14T22:13:20.000Z
constexpr std::int64_t kT0 = 1700000000000;

// The window over a store with 600 frames of "line 1", 100 ms apart: RED = 1000 + i, GREEN
// 2000 - i, BLUE i % 7, delta C -1 for even i.
class HistoryWindowTest : public LiveUiTest {
  protected:
    QTemporaryDir dir;
    HistoryStore store;

    void SetUp() override {
        LiveUiTest::SetUp();
        ASSERT_TRUE(store.Open(dir.path()));
        ASSERT_TRUE(store.SetRetention({0, 0}));
        for (int i = 0; i < 600; ++i) {
            DataFrame f;
            f.words[kDwRed] = static_cast<std::uint16_t>(1000 + i);
            f.words[kDwGreen] = static_cast<std::uint16_t>(2000 - i);
            f.words[kDwBlue] = static_cast<std::uint16_t>(i % 7);
            f.words[kDwDeltaC] = i % 2 == 0 ? 0xFFFF : 3;
            store.Append("line 1", kT0 + 100 * i, 0.1 * i, f);
        }
        ASSERT_TRUE(store.Commit());
    }
};

TEST_F(HistoryWindowTest, ChartsShowTheEnvelopeOfTheRangeAndFollowAZoom) {
    HistoryWindow window(store);
    window.show();
    window.ShowRange(kT0, kT0 + 60000);  // all 600 frames
    const QCustomPlot* rgb = window.findChild<QCustomPlot*>(QStringLiteral("HISTORYP.RGB"));
    ASSERT_NE(rgb, nullptr);
    // Graphs: RED min, RED max, GREEN min, GREEN max, ...; over the range RED runs 1000..1599.
    double lowest = 1e9, highest = -1e9;
    for (auto it = rgb->graph(0)->data()->constBegin(); it != rgb->graph(0)->data()->constEnd();
         ++it)
        lowest = std::min(lowest, it->value);
    for (auto it = rgb->graph(1)->data()->constBegin(); it != rgb->graph(1)->data()->constEnd();
         ++it)
        highest = std::max(highest, it->value);
    EXPECT_EQ(lowest, 1000.0);
    EXPECT_EQ(highest, 1599.0);
    // A zoom (the wheel sets the axis range) fetches the envelope of the new range: frames
    // 100..199 only.
    const_cast<QCustomPlot*>(rgb)->xAxis->setRange((kT0 + 10000) / 1000.0, (kT0 + 20000) / 1000.0);
    EXPECT_EQ(window.fromMs(), kT0 + 10000);
    EXPECT_EQ(window.toMs(), kT0 + 20000);
    lowest = 1e9;
    highest = -1e9;
    for (auto it = rgb->graph(0)->data()->constBegin(); it != rgb->graph(0)->data()->constEnd();
         ++it)
        lowest = std::min(lowest, it->value);
    for (auto it = rgb->graph(1)->data()->constBegin(); it != rgb->graph(1)->data()->constEnd();
         ++it)
        highest = std::max(highest, it->value);
    EXPECT_EQ(lowest, 1100.0);
    EXPECT_EQ(highest, 1199.0);
    // The other chart moved with it.
    const QCustomPlot* xy = window.findChild<QCustomPlot*>(QStringLiteral("HISTORYP.XYINT"));
    EXPECT_DOUBLE_EQ(xy->xAxis->range().lower, (kT0 + 10000) / 1000.0);
}

TEST_F(HistoryWindowTest, CursorShowsTheNearestFrame) {
    HistoryWindow window(store);
    window.ShowRange(kT0, kT0 + 60000);
    // 12.34 s in: frame 123 (at 12.3 s) is the nearest.
    ASSERT_TRUE(window.PlaceCursor(kT0 + 12340));
    const QString text = window.CursorText();
    EXPECT_TRUE(text.contains(QStringLiteral("RED 1123  GREEN 1877  BLUE 4 ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("delta C 3 "))) << text.toStdString();
    EXPECT_TRUE(text.contains(
        QDateTime::fromMSecsSinceEpoch(kT0 + 12300).toString(QStringLiteral("HH:mm:ss.300"))))
        << text.toStdString();
    EXPECT_FALSE(window.PlaceCursor(kT0 + 3600000));  // nothing near
}

TEST_F(HistoryWindowTest, ExportWritesTheRangeShown) {
    HistoryWindow window(store);
    window.show();
    window.ShowRange(kT0 + 1000, kT0 + 1300);  // frames 10, 11, 12
    ASSERT_TRUE(window.ExportTo(dir.filePath(QStringLiteral("r.csv")), QStringLiteral("csv")));
    const std::string csv = ReadAll(dir.filePath(QStringLiteral("r.csv")));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4) << csv;
    EXPECT_NE(csv.find("\n2023-11-14T22:13:21.000Z,line 1,1010,1990,3,0,0,0,-1,"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\n2023-11-14T22:13:21.200Z,line 1,1012,1988,5,0,0,0,-1,"),
              std::string::npos)
        << csv;
    ASSERT_TRUE(window.ExportTo(dir.filePath(QStringLiteral("r.dat")), QStringLiteral("record")));
    const std::string record = ReadAll(dir.filePath(QStringLiteral("r.dat")));
    EXPECT_EQ(record.rfind("\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\n", 0), 0u);
    EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 4 + 3);
    ASSERT_TRUE(window.ExportTo(dir.filePath(QStringLiteral("r.png")), QStringLiteral("png")));
    EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("r.png"))).isNull());
    ASSERT_TRUE(window.ExportTo(dir.filePath(QStringLiteral("r.pdf")), QStringLiteral("pdf")));
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("r.pdf"))).rfind("%PDF", 0), 0u);
    // A file that cannot be written is said, and nothing is left half-written.
    EXPECT_FALSE(
        window.ExportTo(dir.filePath(QStringLiteral("no/such/r.csv")), QStringLiteral("csv")));
}

// Six frames 1 s apart of "line 2", frame k at first coordinate 500 + 100 k, second 800 - 50 k.
class HistoryPlaneTest : public LiveUiTest {
  protected:
    QTemporaryDir dir;
    HistoryStore store;

    void SetUp() override {
        LiveUiTest::SetUp();
        ASSERT_TRUE(store.Open(dir.path()));
        ASSERT_TRUE(store.SetRetention({0, 0}));
        for (int k = 0; k < 6; ++k) {
            DataFrame f;
            f.words[kDwRed] = 3000;  // not a coordinate: never drawn in the plane
            f.words[kDwXs] = static_cast<std::uint16_t>(500 + 100 * k);
            f.words[kDwYi] = static_cast<std::uint16_t>(800 - 50 * k);
            store.Append("line 2", kT0 + 1000 * k, k, f);
        }
        ASSERT_TRUE(store.Commit());
    }
};

TEST_F(HistoryPlaneTest, FramesOfTheRangeAtTheirCoordinatesWithTheTaughtCircles) {
    HistoryWindow window(store);
    window.resize(1200, 700);
    window.show();
    // s/i mode; row 1 taught at (2000, 1500), siTO 100, in 0x102030.
    HistoryPlaneView view;
    view.calcMode = 1;
    view.rows[0] = {2000, 1500, 100, 900, 50};
    view.colours[0] = 0x102030;
    window.SetPlaneView([view] { return view; });
    window.ShowRange(kT0 + 1000, kT0 + 4000);  // frames 1, 2, 3

    const QCustomPlot* plane = window.findChild<QCustomPlot*>(QStringLiteral("HISTORYP.PLANE"));
    ASSERT_NE(plane, nullptr);
    std::vector<std::pair<double, double>> points;
    for (auto it = plane->graph(0)->data()->constBegin(); it != plane->graph(0)->data()->constEnd();
         ++it)
        points.emplace_back(it->key, it->value);
    std::sort(points.begin(), points.end());
    const std::vector<std::pair<double, double>> expected = {{600, 750}, {700, 700}, {800, 650}};
    EXPECT_EQ(points, expected);
    EXPECT_EQ(plane->xAxis->label(), QStringLiteral("s"));
    EXPECT_EQ(plane->yAxis->label(), QStringLiteral("i"));

    // The circle of row 1, in its row colour.
    QList<QCPItemEllipse*> circles;
    for (int i = 0; i < plane->itemCount(); ++i)
        if (auto* e = qobject_cast<QCPItemEllipse*>(plane->item(i))) circles.push_back(e);
    ASSERT_EQ(circles.size(), 64);
    EXPECT_EQ(circles[0]->topLeft->coords(), QPointF(1900, 1600));
    EXPECT_EQ(circles[0]->bottomRight->coords(), QPointF(2100, 1400));
    EXPECT_EQ(circles[0]->pen().color(), QColor(0x10, 0x20, 0x30));

    // Span rule over the taught bounds (1900..2100, 1400..1600) and the frames (600..800,
    // 650..750): spans 1500 and 950 about 1350 and 1125, half 750, so at least 575..2125 and
    // 350..1900 (the narrower way widens for square pixels) about those centres.
    const QCPRange x = plane->xAxis->range(), y = plane->yAxis->range();
    EXPECT_DOUBLE_EQ(x.center(), 1350.0);
    EXPECT_DOUBLE_EQ(y.center(), 1125.0);
    EXPECT_LE(x.lower, 575.0);
    EXPECT_GE(x.upper, 2125.0);
    EXPECT_LE(y.lower, 350.0);
    EXPECT_GE(y.upper, 1900.0);
    EXPECT_TRUE(x.size() == 1550.0 || y.size() == 1550.0);

    // The X/Y modes name the axes so; a range without frames leaves the plane empty.
    view.calcMode = 0;
    window.SetPlaneView([view] { return view; });
    window.ShowRange(kT0 + 6000, kT0 + 9000);
    EXPECT_EQ(plane->graph(0)->dataCount(), 0);
    EXPECT_EQ(plane->xAxis->label(), QStringLiteral("X"));
    EXPECT_EQ(plane->yAxis->label(), QStringLiteral("Y"));
}

// The window's HISTORY window takes its plane's mode and circles from what the panels show.
TEST_F(HistoryPlaneTest, WindowsPlaneFollowsTheShownModeAndTeachTable) {
    SetCtrlVal(g_ui.param.calcMode, 1);
    for (int c = 0; c < 3; ++c)
        SetTableCellVal(g_ui.teachTable, 0, c, std::array<int, 3>{2000, 1500, 100}[c]);
    OpenWindowHistory(dir.path());
    ShowHistoryWindow();
    const QCustomPlot* plane =
        g_ui.mainp->findChild<QCustomPlot*>(QStringLiteral("HISTORYP.PLANE"));
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->xAxis->label(), QStringLiteral("s"));
    EXPECT_EQ(plane->yAxis->label(), QStringLiteral("i"));
    const auto* circle = qobject_cast<QCPItemEllipse*>(plane->item(0));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->topLeft->coords(), QPointF(1900, 1600));
    EXPECT_EQ(circle->bottomRight->coords(), QPointF(2100, 1400));
    CloseWindowHistory();
    SetCtrlVal(g_ui.param.calcMode, 0);
}

}  // namespace
