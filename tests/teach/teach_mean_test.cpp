// The mean-value teach panel on the real panels: captures, undo, reset, the means and largest
// distances, and teaching the mean with each tolerance choice.

#include <QPushButton>

#include "PanelControls.h"
#include "Popups.h"
#include "teach_fixture.h"

namespace {

// Every MeanTeach test starts from an empty capture table: counter 0, all value cells 0, both
// tolerance choices 0 and VALUE CTO and VALUE ITO 100, so each test sees only its own captures.
class MeanTeach : public TeachUiTest {
  protected:
    ScriptedPopups popups;

    void SetUp() override {
        TeachUiTest::SetUp();
        TeachPanel1Ui& t = g_ui.tp1;
        SetCtrlVal(t.counter, 0);
        for (int r = 0; r < kMeanFrameRows; ++r) {
            for (int c = 0; c < kMeanColumns; ++c)
                SetTableCellVal(t.values, r, c, 0);
        }
        SetCtrlVal(t.ctoWith, 0);
        SetCtrlVal(t.itoWith, 0);
        SetCtrlVal(t.valueCto, 100);
        SetCtrlVal(t.valueIto, 100);
        // Recomputed after the clearing so the mean row and the largest-distance controls start
        // from the zeroed table and not from the previous test's frames.
        ComputeMeanValues();
    }

    // Captures one frame with the given coordinates (RED, GREEN, BLUE 10, 20, 30).
    static void Capture(int c1, int c2, int ci) {
        // The capture handler reads the shared g_dataFrame, so the words must be written before
        // the event is fired.
        DataFrame& f = g_dataFrame;
        f.words[kDwRed] = 10;
        f.words[kDwGreen] = 20;
        f.words[kDwBlue] = 30;
        // The coordinates are stored as 16-bit words, so arguments above 65535 or below 0 would
        // wrap; every test here passes values within that range.
        f.words[kDwXs] = static_cast<std::uint16_t>(c1);
        f.words[kDwYi] = static_cast<std::uint16_t>(c2);
        f.words[kDwIntM] = static_cast<std::uint16_t>(ci);
        ASSERT_TRUE(FireEvent(g_ui.tp1.capture, EVENT_COMMIT));
    }
    static int Counter() { return GetCtrlValInt(g_ui.tp1.counter); }
    static int Mean(int column) { return GetTableCellValInt(g_ui.tp1.mean, 0, column); }
    static int Cell(int row, int column) {
        return GetTableCellValInt(g_ui.tp1.values, row, column);
    }
    static int MaxDistance() { return GetCtrlValInt(g_ui.tp1.maxDeltaXy); }
    static int MaxIntensity() { return GetCtrlValInt(g_ui.tp1.maxDeltaInt); }
};

// Value columns 0..2 hold RED, GREEN and BLUE, and columns 3..5 hold X, Y and INT, so the constant
// RED 10 and BLUE 30 come back as their own means.
TEST_F(MeanTeach, MeansAreTruncated) {
    Capture(100, 50, 500);
    Capture(101, 50, 500);
    Capture(103, 51, 501);
    EXPECT_EQ(Counter(), 3);
    EXPECT_EQ(Cell(2, 3), 103);
    EXPECT_EQ(Mean(3), 101);  // 304 / 3
    EXPECT_EQ(Mean(4), 50);   // 151 / 3
    EXPECT_EQ(Mean(0), 10);
    EXPECT_EQ(Mean(2), 30);
    EXPECT_EQ(g_meanRecord[3], 101);
}

// Frames (100, 100, 500) and (103, 104, 510): means (101, 102, 505).
struct DistanceCase {
    int calcMode;
    int colour;
    int intensity;
};
class MeanDistance : public MeanTeach, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(MeanDistance, LargestDistanceToTheMean) {
    SetModes(GetParam().calcMode, 0, 0);
    Capture(100, 100, 500);
    Capture(103, 104, 510);
    EXPECT_EQ(Mean(3), 101);
    EXPECT_EQ(Mean(4), 102);
    EXPECT_EQ(Mean(5), 505);
    EXPECT_EQ(MaxDistance(), GetParam().colour);
    EXPECT_EQ(MaxIntensity(), GetParam().intensity);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MeanDistance,
    ::testing::Values(DistanceCase{0, 2, 5},  // sqrt 5 = 2.24 and sqrt 8 = 2.83
                      DistanceCase{1, 2, 5},
                      DistanceCase{2, 5, 5},  // sqrt 30 = 5.48 and sqrt 33 = 5.74
                      DistanceCase{3, 5, 5}));

// kMeanFrameRows is 100 here. Once the counter reaches it, a capture replaces the last row (index
// 99) and the counter stays at 100, while row 98 keeps 200 + 98 = 298.
TEST_F(MeanTeach, CaptureWhenFullOverwritesTheLastRow) {
    for (int i = 0; i < kMeanFrameRows; ++i)
        Capture(200 + i, 0, 0);
    EXPECT_EQ(Counter(), 100);
    Capture(7, 0, 0);
    EXPECT_EQ(Counter(), 100);
    EXPECT_EQ(Cell(98, 3), 298);
    EXPECT_EQ(Cell(99, 3), 7);
}

// Undo zeroes the last captured row in every column, lowers the counter and recomputes the means
// from the frames that remain (100 alone). At counter 0 the means and distances read 0, but
// g_meanRecord keeps 100.
TEST_F(MeanTeach, UndoRemovesTheLastFrame) {
    Capture(100, 10, 10);
    Capture(200, 10, 10);
    ASSERT_TRUE(FireEvent(g_ui.tp1.undo, EVENT_COMMIT));
    EXPECT_EQ(Counter(), 1);
    EXPECT_EQ(Cell(1, 3), 0);
    EXPECT_EQ(Cell(1, 0), 0);
    EXPECT_EQ(Mean(3), 100);

    ASSERT_TRUE(FireEvent(g_ui.tp1.undo, EVENT_COMMIT));
    EXPECT_EQ(Counter(), 0);
    EXPECT_EQ(Mean(3), 0);
    EXPECT_EQ(MaxDistance(), 0);
    EXPECT_EQ(g_meanRecord[3], 100);  // the record keeps the last means
}

// Even at counter 0, undo clears row 0, so a hand-typed value there is removed.
TEST_F(MeanTeach, UndoAtZeroClearsRowOne) {
    SetTableCellVal(g_ui.tp1.values, 0, 3, 55);
    ASSERT_TRUE(FireEvent(g_ui.tp1.undo, EVENT_COMMIT));
    EXPECT_EQ(Counter(), 0);
    EXPECT_EQ(Cell(0, 3), 0);
}

// A hand edit with its change event counts like a capture: (100 + 110) / 2 = 105, and both frames
// lie 5 from that mean.
TEST_F(MeanTeach, HandEditedCellsCount) {
    Capture(100, 10, 10);
    Capture(100, 10, 10);
    SetTableCellVal(g_ui.tp1.values, 1, 3, 110);
    ASSERT_TRUE(FireEvent(g_ui.tp1.values, EVENT_VAL_CHANGED, 1, 3));
    EXPECT_EQ(Mean(3), 105);
    EXPECT_EQ(MaxDistance(), 5);
}

// Answering 0 leaves the frames in place. Both answers leave the button grey, and both presses
// ask, which is why two calls are recorded.
TEST_F(MeanTeach, ResetAsksAndRestoresTheButtonColour) {
    Capture(100, 10, 10);
    popups.AnswerConfirm(0);
    ASSERT_TRUE(FireEvent(g_ui.tp1.resetTable, EVENT_COMMIT));
    EXPECT_EQ(Counter(), 1);
    EXPECT_EQ(BackgroundColor(g_ui.tp1.resetTable), kButtonGrey);

    popups.AnswerConfirm(1);
    ASSERT_TRUE(FireEvent(g_ui.tp1.resetTable, EVENT_COMMIT));
    ASSERT_EQ(popups.calls().size(), 2u);
    EXPECT_EQ(popups.calls()[1].title, QStringLiteral("ATTENTION!"));
    EXPECT_EQ(popups.calls()[1].text, QStringLiteral("Do you really want to reset the table?"));
    EXPECT_EQ(Counter(), 0);
    EXPECT_EQ(Cell(0, 3), 0);
    EXPECT_EQ(Mean(3), 0);
    EXPECT_EQ(BackgroundColor(g_ui.tp1.resetTable), kButtonGrey);
}

// Teaching the mean of frames (100, 200, 500) and (130, 200, 520): means (115, 200, 510),
// colour distance 15 (18 in 3D), intensity distance 10; VALUE CTO 20, VALUE ITO 30; the row's own
// tolerances before teaching are 7 (cell 3) and 9 (cells 4 and 5).
struct TeachMeanCase {
    // ring goes into both CTO WITH and ITO WITH. As ChooseTolerance shows, 0 takes the VALUE
    // tolerance (20/30), 1 the largest distance (15/10), 2 their sum (35/40) and 3 the row's own
    // (7/9). row is the expected content of teach row 6.
    int calcMode;
    int evalMode;
    int ring;
    std::array<int, 5> row;
    bool frameOutside = false;  // the taught row would not hold a frame: asked, kept
};
class TeachMean : public MeanTeach, public ::testing::WithParamInterface<TeachMeanCase> {};

TEST_P(TeachMean, WritesMeansAndTheChosenTolerances) {
    const TeachMeanCase& c = GetParam();
    SetModes(c.calcMode, c.evalMode, 0);
    Capture(100, 200, 500);
    Capture(130, 200, 520);
    // In 3D, the distance sqrt(15^2 + 10^2) = 18.03 is truncated to 18.
    ASSERT_EQ(MaxDistance(), c.calcMode >= 2 ? 18 : 15);
    ASSERT_EQ(MaxIntensity(), 10);
    SetTableCellVal(g_ui.teachTable, 6, 2, 7);
    SetTableCellVal(g_ui.teachTable, 6, 3, 9);
    SetTableCellVal(g_ui.teachTable, 6, 4, 9);
    SetCtrlVal(g_ui.teach.rowNo, 6);
    SetCtrlVal(g_ui.tp1.ctoWith, c.ring);
    SetCtrlVal(g_ui.tp1.itoWith, c.ring);
    SetCtrlVal(g_ui.tp1.valueCto, 20);
    SetCtrlVal(g_ui.tp1.valueIto, 30);
    g_teachTableMenu.toleranceOff->trigger();  // not consulted here
    if (c.frameOutside) popups.AnswerConfirm(1);
    ASSERT_TRUE(FireEvent(g_ui.tp1.teach, EVENT_COMMIT));
    EXPECT_EQ(TeachRow(6), c.row);
    // The teach also writes the parameter block, not only the table.
    EXPECT_EQ(g_parameterBlock.row(6, 0), 115);
    ASSERT_EQ(popups.calls().size(), c.frameOutside ? 1u : 0u);
    if (c.frameOutside) {
        EXPECT_EQ(popups.calls()[0].title, QStringLiteral("ATTENTION!"));
    }
}

// In the 3D cases, column 2 holds INT and column 3 the CTO, for example 18 + 20 = 38 with ring 2,
// and column 4 keeps its 9. In the frameOutside cases the question is answered 1, so the row is
// still written.
INSTANTIATE_TEST_SUITE_P(Rings, TeachMean,
                         ::testing::Values(TeachMeanCase{0, 0, 0, {115, 200, 20, 510, 30}},
                                           TeachMeanCase{0, 0, 1, {115, 200, 15, 510, 10}},
                                           TeachMeanCase{0, 1, 2, {115, 200, 35, 510, 40}},
                                           // siTO 7 and MTO 9 hold neither frame.
                                           TeachMeanCase{1, 0, 3, {115, 200, 7, 510, 9}, true},
                                           TeachMeanCase{
                                               0, 2, 1, {115, 200, 40, 510, 10}},  // MIN DIST: 40
                                           // 3D: distance sqrt(15^2 + 10^2) = 18.03; cell 5 stays.
                                           TeachMeanCase{2, 0, 2, {115, 200, 510, 38, 9}},
                                           TeachMeanCase{3, 0, 3, {115, 200, 510, 9, 9}, true},
                                           TeachMeanCase{2, 2, 0, {115, 200, 510, 40, 9}}));

// With auto increment, row 62 advances to 63, but teaching row 63 leaves the number at 63. The XOR
// guarantees that g_currentColor differs from the row's colour, so an unchanged colour shows the
// teach did not apply it.
TEST_F(MeanTeach, TeachAdvancesTheRowAndKeepsTheRowColour) {
    Capture(100, 200, 500);
    SetCtrlVal(g_ui.teach.rowNo, 62);
    SetCtrlVal(g_ui.teach.autoInc, 1);
    SetCtrlVal(g_ui.attr.colorMode, 1);
    const std::uint32_t before =
        RgbFromColor(g_ui.teachTable->item(62, kTeachColorColumn)->background().color());
    g_currentColor = before ^ 0x808080;
    ASSERT_TRUE(FireEvent(g_ui.tp1.teach, EVENT_COMMIT));
    EXPECT_EQ(GetCtrlValInt(g_ui.teach.rowNo), 63);
    EXPECT_EQ(RgbFromColor(g_ui.teachTable->item(62, kTeachColorColumn)->background().color()),
              before);
    ASSERT_TRUE(FireEvent(g_ui.tp1.teach, EVENT_COMMIT));
    EXPECT_EQ(GetCtrlValInt(g_ui.teach.rowNo), 63);
    EXPECT_EQ(TeachRow(63)[0], 100);
}

// The row about to be taught is held against its own frames: (100, 200, 500) and (130, 200,
// 520) lie 15 from the mean (115, 200, 510) in the colour plane and 10 in intensity, so CTO 14
// holds neither, CTO 15 and ITO 10 hold both.
TEST_F(MeanTeach, SpreadFramesAreNamedBeforeTheRowIsWritten) {
    Capture(100, 200, 500);
    Capture(130, 200, 520);
    SetCtrlVal(g_ui.teach.rowNo, 6);
    SetCtrlVal(g_ui.teach.autoInc, 1);
    SetCtrlVal(g_ui.tp1.valueCto, 14);
    SetCtrlVal(g_ui.tp1.valueIto, 10);
    popups.AnswerConfirm(0);
    ASSERT_TRUE(FireEvent(g_ui.tp1.teach, EVENT_COMMIT));
    ASSERT_EQ(popups.calls().size(), 1u);
    EXPECT_EQ(popups.calls()[0].kind, PopupKind::Confirm);
    EXPECT_EQ(popups.calls()[0].title, QStringLiteral("ATTENTION!"));
    EXPECT_EQ(popups.calls()[0].text,
              QStringLiteral("2 OF 2 CAPTURED FRAMES LIE OUTSIDE THE TOLERANCE OF ROW 6. \n"
                             "CTO 15 AND ITO 10 WOULD HOLD THEM ALL. \n\n"
                             "Do you want to teach the row anyway?"));
    EXPECT_EQ(TeachRow(6), (std::array<int, 5>{1, 1, 1, 1, 1}));  // cancelled: nothing written
    EXPECT_EQ(GetCtrlValInt(g_ui.teach.rowNo), 6);

    popups.AnswerConfirm(1);
    ASSERT_TRUE(FireEvent(g_ui.tp1.teach, EVENT_COMMIT));
    EXPECT_EQ(TeachRow(6), (std::array<int, 5>{115, 200, 14, 510, 10}));
    EXPECT_EQ(GetCtrlValInt(g_ui.teach.rowNo), 7);

    SetCtrlVal(g_ui.tp1.valueCto, 15);  // holds both: no question
    ASSERT_TRUE(FireEvent(g_ui.tp1.teach, EVENT_COMMIT));
    EXPECT_EQ(popups.calls().size(), 2u);
    EXPECT_EQ(TeachRow(7), (std::array<int, 5>{115, 200, 15, 510, 10}));
}

// Close clears goRunning, which ends the capture loop, and swaps the teach panel for the data
// panel.
TEST_F(MeanTeach, CloseStopsTheLoopAndShowsTheDataPanel) {
    ShowChildPanel(g_ui.teachp1);
    g_run.goRunning = 1;
    ASSERT_TRUE(FireEvent(g_ui.tp1.close, EVENT_COMMIT));
    EXPECT_EQ(g_run.goRunning, 0);
    EXPECT_TRUE(g_ui.datap->isVisibleTo(g_ui.mainp));
    EXPECT_FALSE(g_ui.teachp1->isVisibleTo(g_ui.mainp));
}

// The arguments are the choice, the VALUE tolerance, the largest distance and the row's own
// tolerance. Choice 2 adds in 16 bits: 65535 + 2 = 65537 wraps to 1.
TEST(MeanMath, ToleranceChoice) {
    EXPECT_EQ(ChooseTolerance(0, 20, 15, 7), 20);
    EXPECT_EQ(ChooseTolerance(1, 20, 15, 7), 15);
    EXPECT_EQ(ChooseTolerance(2, 20, 15, 7), 35);
    EXPECT_EQ(ChooseTolerance(2, 65535, 2, 7), 1);  // 16-bit sum
    EXPECT_EQ(ChooseTolerance(3, 20, 15, 7), 7);
}

}  // namespace
