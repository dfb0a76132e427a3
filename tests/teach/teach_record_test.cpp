// The recorded-value teach panel against the simulated sensor over loopback TCP: recording,
// appending, the stop at 60000 records, selecting a record with a graph cursor, reset and
// TEACH. A recording is ended by the simulator closing the connection on a chosen data-frame
// request, so every run has a known number of records.

#include <qcustomplot.h>
#include <QPushButton>

#include "GraphCursors.h"
#include "Link.h"
#include "Popups.h"
#include "support/SimLinkFixture.h"
#include "teach_fixture.h"

namespace {

// Coordinates the simulator gives for an exact raw RGB with factor 1024 and no offsets:
// X = 4096 R / (R+G+B), Y = 4096 G / (R+G+B), INT = (R+G+B) / 3.
constexpr TeachRecord kSceneA{1321, 1585, 1033};  // 1000, 1200, 900
constexpr TeachRecord kSceneB{1321, 1585, 2066};  // 2000, 2400, 1800: same X/Y as A
constexpr TeachRecord kSceneC{512, 512, 1333};    // 500, 500, 3000

std::size_t LinkReportCount() {
    return CollectedLinkReports().size();
}

bool Same(const TeachRecord& a, const TeachRecord& b) {
    return a.c1 == b.c1 && a.c2 == b.c2 && a.ci == b.ci;
}

class RecordTeach : public TeachUiTest {
  protected:
    SimProcess sim;
    ScriptedPopups popups;

    void SetUp() override {
        TeachUiTest::SetUp();
        CollectedLinkReports().clear();
        SetLinkReportSink(link, &CollectLinkReport);
        link.settings = LinkSettings{};
        link.state = LinkState{};
        ASSERT_TRUE(sim.start());
        PointLinkAtSim(link, sim.port());
        popups.AnswerConfirm(1);
        ASSERT_TRUE(FireEvent(g_ui.teach.teachRecVal, EVENT_COMMIT));
        ASSERT_TRUE(FireEvent(g_ui.tp2.reset, EVENT_COMMIT));
        popups.clear();
    }

    void TearDown() override {
        DisconnectTcpServer(link);
        SetLinkReportSink(link, nullptr);
    }

    // Records with the scene's exact raw RGB until the simulator closes the connection on the
    // (records + 1)-th data-frame request.
    void Record(const char* rgb, int records) {
        ConnectTcpServer(link);
        ASSERT_EQ(link.state.tcpConnected, 1);
        ASSERT_TRUE(sim.control(QStringLiteral("scene exact %1 noise=0").arg(rgb)));
        ASSERT_TRUE(
            sim.control(QStringLiteral("fault close@cmd=8@every=%1@count=1").arg(records + 1)));
        const std::size_t reports = LinkReportCount();
        ASSERT_TRUE(FireEvent(g_ui.tp2.start, EVENT_COMMIT));
        EXPECT_EQ(g_run.goRunning, 0);
        EXPECT_GT(LinkReportCount(), reports);  // the closed connection ended it
        DisconnectTcpServer(link);
    }

    static int Counter() { return GetCtrlValInt(g_ui.tp2.counter); }
    static TeachRecord Shown() {
        return {static_cast<double>(GetCtrlValInt(g_ui.tp2.c1)),
                static_cast<double>(GetCtrlValInt(g_ui.tp2.c2)),
                static_cast<double>(GetCtrlValInt(g_ui.tp2.ci))};
    }
    static RecordPoint Cursor(QCustomPlot* plot) {
        RecordPoint p;
        GetGraphCursor(plot, 1, &p.x, &p.y);
        return p;
    }
    static int PointsIn(QCustomPlot* plot) {
        int n = 0;
        for (int i = 0; i < plot->plottableCount(); ++i) {
            if (auto* curve = qobject_cast<QCPCurve*>(plot->plottable(i))) n += curve->dataCount();
        }
        return n;
    }
    // Cursor 1 of every graph sits on the record's pair in that graph.
    static void ExpectCursorsOn(const TeachRecord& r) {
        const QCustomPlot* graphs[3] = {g_ui.tp2.graphXy, g_ui.tp2.graphXInt, g_ui.tp2.graphYInt};
        for (int g = 0; g < 3; ++g) {
            RecordPoint c;
            GetGraphCursor(graphs[g], 1, &c.x, &c.y);
            const RecordPoint want = RecordPointInGraph(r, g);
            EXPECT_EQ(c.x, want.x) << "graph " << g;
            EXPECT_EQ(c.y, want.y) << "graph " << g;
        }
    }
    // Moves cursor 1 of graph g as the operator would and lets the graph's callback run.
    static void PickInGraph(int g, double x, double y) {
        QCustomPlot* graphs[3] = {g_ui.tp2.graphXy, g_ui.tp2.graphXInt, g_ui.tp2.graphYInt};
        SetGraphCursor(graphs[g], 1, x, y);
        ASSERT_TRUE(FireEvent(graphs[g], EVENT_COMMIT));
    }
};

TEST_F(RecordTeach, RecordsShowsAndPlotsEveryFrame) {
    Record("500,500,3000", 3);
    EXPECT_EQ(Counter(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(Same(g_teachRecords[k], kSceneC)) << k;
    EXPECT_TRUE(Same(Shown(), kSceneC));
    ExpectCursorsOn(kSceneC);
    EXPECT_EQ(PointsIn(g_ui.tp2.graphXy), 3);
    EXPECT_EQ(PointsIn(g_ui.tp2.graphYInt), 3);
    EXPECT_FALSE(IsCtrlDimmed(g_ui.tp2.start));  // undimmed after the loop
}

TEST_F(RecordTeach, SecondStartAppendsAndCursorPicksTheFirstMatch) {
    Record("500,500,3000", 2);
    Record("1000,1200,900", 2);
    Record("2000,2400,1800", 2);
    ASSERT_EQ(Counter(), 6);
    EXPECT_TRUE(Same(g_teachRecords[1], kSceneC));
    EXPECT_TRUE(Same(g_teachRecords[2], kSceneA));
    EXPECT_TRUE(Same(g_teachRecords[4], kSceneB));
    EXPECT_EQ(PointsIn(g_ui.tp2.graphXInt), 6);

    // A and B share X/Y: the X/Y graph picks the earlier record, the X/INT graph tells them
    // apart; either way all three cursors follow.
    PickInGraph(0, kSceneB.c1, kSceneB.c2);
    EXPECT_TRUE(Same(Shown(), kSceneA));
    ExpectCursorsOn(kSceneA);
    PickInGraph(2, kSceneB.c2, kSceneB.ci);
    EXPECT_TRUE(Same(Shown(), kSceneB));
    ExpectCursorsOn(kSceneB);
}

TEST_F(RecordTeach, CursorMatchingNoRecordSelectsRecordZero) {
    Record("500,500,3000", 1);
    Record("1000,1200,900", 1);
    PickInGraph(1, kSceneA.c1 + 0.5, kSceneA.ci);
    EXPECT_TRUE(Same(Shown(), kSceneC));
    ExpectCursorsOn(kSceneC);
}

TEST_F(RecordTeach, AfterResetOldRecordsAreNotSelectable) {
    Record("1000,1200,900", 2);
    Record("500,500,3000", 2);
    popups.AnswerConfirm(1);
    ASSERT_TRUE(FireEvent(g_ui.tp2.reset, EVENT_COMMIT));
    EXPECT_EQ(Counter(), 0);
    EXPECT_EQ(PointsIn(g_ui.tp2.graphXy), 0);
    Record("2000,2400,1800", 1);
    EXPECT_EQ(Counter(), 1);
    EXPECT_TRUE(Same(g_teachRecords[0], kSceneB));
    EXPECT_TRUE(Same(g_teachRecords[2], kSceneC));  // still in the buffer, beyond the counter
    PickInGraph(0, kSceneC.c1, kSceneC.c2);
    EXPECT_TRUE(Same(Shown(), kSceneB));
}

TEST_F(RecordTeach, ResetAsksFirst) {
    Record("500,500,3000", 2);
    popups.AnswerConfirm(0);
    ASSERT_TRUE(FireEvent(g_ui.tp2.reset, EVENT_COMMIT));
    ASSERT_EQ(popups.calls().size(), 1u);
    EXPECT_EQ(popups.calls()[0].title, QStringLiteral("ATTENTION!"));
    EXPECT_EQ(popups.calls()[0].text, QStringLiteral("Do you really want to reset the table?"));
    EXPECT_EQ(Counter(), 2);
    EXPECT_EQ(PointsIn(g_ui.tp2.graphXy), 2);
}

TEST_F(RecordTeach, StopsByItselfAt60000Records) {
    SetCtrlVal(g_ui.tp2.counter, kMaxTeachRecords - 2);
    ConnectTcpServer(link);
    ASSERT_TRUE(sim.control(QStringLiteral("scene exact 1000,1200,900 noise=0")));
    const std::size_t reports = LinkReportCount();
    ASSERT_TRUE(FireEvent(g_ui.tp2.start, EVENT_COMMIT));
    EXPECT_EQ(LinkReportCount(), reports);  // no failure ended it
    EXPECT_EQ(Counter(), kMaxTeachRecords);
    EXPECT_EQ(g_run.goRunning, 0);
    EXPECT_TRUE(Same(g_teachRecords[kMaxTeachRecords - 1], kSceneA));
    EXPECT_EQ(PointsIn(g_ui.tp2.graphXy), 2);

    // A start with a full buffer takes one frame and stores nothing.
    ASSERT_TRUE(FireEvent(g_ui.tp2.start, EVENT_COMMIT));
    EXPECT_EQ(Counter(), kMaxTeachRecords);
    EXPECT_EQ(PointsIn(g_ui.tp2.graphXy), 2);
}

TEST_F(RecordTeach, CloseEndsTheRecordingAndShowsTheDataPanel) {
    ConnectTcpServer(link);
    ASSERT_TRUE(sim.control(QStringLiteral("scene exact 1000,1200,900 noise=0")));
    // The close button is pressed while the third data-frame reply is held back.
    ASSERT_TRUE(sim.control(QStringLiteral("fault delay-header:200@cmd=8@every=3@count=1")));
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&press] {
        if (GetCtrlValInt(g_ui.tp2.counter) >= 2) {
            press.stop();
            FireEvent(g_ui.tp2.close, EVENT_COMMIT);
        }
    });
    press.start(0);
    ASSERT_TRUE(FireEvent(g_ui.tp2.start, EVENT_COMMIT));
    EXPECT_EQ(g_run.goRunning, 0);
    EXPECT_EQ(Counter(), 3);  // the transaction in progress completes
    EXPECT_TRUE(g_ui.datap->isVisibleTo(g_ui.mainp));
    EXPECT_EQ(LinkReportCount(), 0u);
}

TEST_F(RecordTeach, TeachTakesTheShownValues) {
    // s i M 2D with BEST HIT: siTO 200, MTO 50.
    SetModes(1, 1, 0);
    SetCtrlVal(g_ui.tp2.c1, 5100);
    SetCtrlVal(g_ui.tp2.c2, 2600);
    SetCtrlVal(g_ui.tp2.ci, 700);
    g_dataFrame.words[kDwRed] = 11;
    SetCtrlVal(g_ui.teach.rowNo, 9);
    ASSERT_TRUE(FireEvent(g_ui.tp2.teach, EVENT_COMMIT));
    EXPECT_EQ(TeachRow(9), (std::array<int, 5>{5100, 2600, 200, 700, 50}));
    EXPECT_EQ(g_dataFrame.words[kDwRed], 11);
    EXPECT_EQ(g_parameterBlock.row(9, 3), 700);
}

TEST(RecordSearch, FirstExactMatchOrZero) {
    const TeachRecord records[] = {{1, 2, 3}, {4, 5, 6}, {4, 5, 7}, {9, 5, 7}};
    EXPECT_EQ(FindRecordAtPoint(records, 4, 0, 4, 5), 1);
    EXPECT_EQ(FindRecordAtPoint(records, 4, 1, 4, 7), 2);
    EXPECT_EQ(FindRecordAtPoint(records, 4, 2, 5, 7), 2);
    EXPECT_EQ(FindRecordAtPoint(records, 4, 0, 4, 5.0001), 0);
    EXPECT_EQ(FindRecordAtPoint(records, 3, 0, 9, 5), 0);  // beyond the count
}

}  // namespace
