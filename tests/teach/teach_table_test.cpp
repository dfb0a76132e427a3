// The teach table on the real panels: the selection operations of its context menu, the
// teach-tolerance pair, TEACH DATA TO in every evaluation and calculation mode, the three
// resets and the help popups of the teach controls.

#include <qcustomplot.h>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include <string>
#include <vector>

#include "PanelControls.h"
#include "Popups.h"
#include "TableAttributes.h"
#include "teach_fixture.h"

namespace {

// Reads the background of the cell's existing item and packs it with RgbFromColor, so tests can
// compare cell colours against hex literals such as 0x123456.
std::uint32_t CellColour(QTableWidget* table, int row, int column) {
    return RgbFromColor(table->item(row, column)->background().color());
}

// Teach-table fixture that adds scripted popups: a test queues answers with AnswerPrompt or
// AnswerConfirm before it triggers an action, then inspects the recorded calls.
class TeachTable : public TeachUiTest {
  protected:
    // Records every popup shown and hands out the queued answers in order; clear() drops the
    // recorded calls so a later phase of a test can count its own popups.
    ScriptedPopups popups;
};

// The two tolerance actions act as a toggle: with teachTolerance at 1 only "off" is enabled, and
// each trigger flips the value and which of the pair is dimmed.
TEST_F(TeachTable, MenuHasItsItemsInOrderWithToleranceOnDimmed) {
    std::vector<std::string> texts;
    for (const QAction* a : g_teachTableMenu.menu->actions()) {
        texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Help", "-", "Set selection to",
                                               "Increment selection with", "Reset selection", "-",
                                               "Teach tolerance off", "Teach tolerance on"}));
    EXPECT_TRUE(g_teachTableMenu.toleranceOff->isEnabled());
    EXPECT_FALSE(g_teachTableMenu.toleranceOn->isEnabled());
    EXPECT_EQ(g_app.teachTolerance, 1);

    g_teachTableMenu.toleranceOff->trigger();
    EXPECT_EQ(g_app.teachTolerance, 0);
    EXPECT_FALSE(g_teachTableMenu.toleranceOff->isEnabled());
    EXPECT_TRUE(g_teachTableMenu.toleranceOn->isEnabled());
    g_teachTableMenu.toleranceOn->trigger();
    EXPECT_EQ(g_app.teachTolerance, 1);
    EXPECT_TRUE(g_teachTableMenu.toleranceOff->isEnabled());
}

// Select takes first row, first column, row count and column count, so rows 5 to 8 of column 0 are
// filled from the first cell's 100 with step 10, giving 100, 110, 120 and 130. Row 9 lies outside
// the selection and keeps the default 1.
TEST_F(TeachTable, IncrementFillsAColumnFromTheFirstCell) {
    SetTableCellVal(g_ui.teachTable, 5, 0, 100);
    Select(5, 0, 4, 1);
    popups.AnswerPrompt(QStringLiteral("10"));
    g_teachTableMenu.incrementSelection->trigger();

    // Exactly one prompt is expected, the one that asks for the step; the first cell's value is
    // read from the table, not asked for.
    ASSERT_EQ(popups.calls().size(), 1u);
    EXPECT_EQ(popups.calls()[0].title, QStringLiteral("VALUE!"));
    EXPECT_EQ(popups.calls()[0].text, QStringLiteral("Insert a cell value!"));
    for (int r = 5; r <= 8; ++r) {
        EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, r, 0), 100 + 10 * (r - 5)) << "row " << r;
    }
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 9, 0), 1);
    // The block follows the edit at once.
    EXPECT_EQ(g_parameterBlock.row(8, 0), 130);
}

// With two columns the fill runs row-major: row 2 holds 7 and 8, then row 3 continues with 9 and
// 10.
TEST_F(TeachTable, TwoColumnSelectionIsFilledRowByRow) {
    SetTableCellVal(g_ui.teachTable, 2, 1, 7);
    Select(2, 1, 2, 2);
    popups.AnswerPrompt(QStringLiteral("1"));
    g_teachTableMenu.incrementSelection->trigger();
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 2, 1), 7);
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 2, 2), 8);
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 3, 1), 9);
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 3, 2), 10);
}

// Values are kept to 16 bits: 65530 + 10 = 65540, and 65540 − 65536 = 4 is what lands in row 1.
TEST_F(TeachTable, IncrementWrapsAtSixteenBits) {
    SetTableCellVal(g_ui.teachTable, 0, 0, 65530);
    Select(0, 0, 2, 1);
    popups.AnswerPrompt(QStringLiteral("10"));
    g_teachTableMenu.incrementSelection->trigger();
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 0, 0), 65530);
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 1, 0), 4);
}

// The selection spans column 4 and the colour column. The set writes 55 into column 4 of rows 0
// and 1, while the colour cell gets no text and keeps its 0x123456 background.
TEST_F(TeachTable, ColourColumnIsSkipped) {
    SetRowCellColours(0, 0x123456);
    Select(0, kTeachValueColumns - 1, 2, 2);  // ITO and the colour column
    popups.AnswerPrompt(QStringLiteral("55"));
    g_teachTableMenu.setSelection->trigger();
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 0, 4), 55);
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 1, 4), 55);
    EXPECT_EQ(GetTableCellValText(g_ui.teachTable, 0, kTeachColorColumn), QString());
    EXPECT_EQ(CellColour(g_ui.teachTable, 0, kTeachColorColumn), 0x123456u);

    // An increment that starts in the colour column does nothing, not even ask.
    popups.clear();
    // An increment whose first cell is the colour column has no start value to read, so it must
    // return before the step prompt.
    Select(0, kTeachColorColumn, 2, 1);
    g_teachTableMenu.incrementSelection->trigger();
    EXPECT_TRUE(popups.calls().empty());
}

// Rows 10 and 11, columns 0 to 2 are set; the leading space in " 42" is accepted, and columns 3
// and 4 keep the default 1.
TEST_F(TeachTable, SetAndResetSelection) {
    Select(10, 0, 2, 3);
    popups.AnswerPrompt(QStringLiteral(" 42"));
    g_teachTableMenu.setSelection->trigger();
    EXPECT_EQ(TeachRow(10), (std::array<int, 5>{42, 42, 42, 1, 1}));
    EXPECT_EQ(TeachRow(11), (std::array<int, 5>{42, 42, 42, 1, 1}));

    // Reset covers row 10, columns 1 to 4 only, needs no prompt and restores the default 1. Column
    // 0 of row 10 and all of row 11 keep 42.
    Select(10, 1, 1, 4);
    popups.clear();
    g_teachTableMenu.resetSelection->trigger();
    EXPECT_TRUE(popups.calls().empty());
    EXPECT_EQ(TeachRow(10), (std::array<int, 5>{42, 1, 1, 1, 1}));
    EXPECT_EQ(TeachRow(11), (std::array<int, 5>{42, 42, 42, 1, 1}));
}

// Text that is not a number, a cancelled prompt and an empty answer each leave the cell at 1.
// unusedAnswers being 0 shows that each of the three triggers did consume its prompt.
TEST_F(TeachTable, PromptsThatGiveNoNumberChangeNothing) {
    Select(0, 0, 1, 1);
    popups.AnswerPrompt(QStringLiteral("abc"));
    g_teachTableMenu.setSelection->trigger();
    popups.AnswerPrompt(QStringLiteral("5"), false);  // cancelled
    g_teachTableMenu.setSelection->trigger();
    popups.AnswerPrompt(QStringLiteral(""));
    g_teachTableMenu.incrementSelection->trigger();
    EXPECT_EQ(TeachRow(0), (std::array<int, 5>{1, 1, 1, 1, 1}));
    EXPECT_EQ(popups.unusedAnswers(), 0u);

    // Without a selection nothing is asked.
    popups.clear();
    // With no selection, neither set nor reset may open a prompt.
    g_ui.teachTable->clearSelection();
    g_teachTableMenu.setSelection->trigger();
    g_teachTableMenu.resetSelection->trigger();
    EXPECT_TRUE(popups.calls().empty());
}

// ScanCellValue skips leading blanks, takes an optional sign, reads digits up to the first
// non-digit and gives nullopt when no digit follows. A run of forty nines must still produce some
// value rather than overflow.
TEST(ScanCellValue, ReadsLeadingInteger) {
    EXPECT_EQ(ScanCellValue("123"), 123);
    EXPECT_EQ(ScanCellValue("  -7"), -7);
    EXPECT_EQ(ScanCellValue("+12abc"), 12);
    EXPECT_EQ(ScanCellValue(""), std::nullopt);
    EXPECT_EQ(ScanCellValue("x1"), std::nullopt);
    EXPECT_EQ(ScanCellValue("-"), std::nullopt);
    EXPECT_TRUE(ScanCellValue(std::string(40, '9')).has_value());  // no overflow
}

// TEACH DATA TO with DATAP showing X 1234, Y 2345, INT 3456 and RED 100, GREEN 200, BLUE 300.
struct TeachCase {
    // Field order here is eval, calc, power, but SetModes takes calc first, then eval, then power.
    int evalMode;
    int calcMode;
    int powerMode;
    // Expected five teach cells: X, Y, CTO, INT and ITO in calculation modes 0 and 1, or X, Y,
    // INT, the single tolerance and the default 1 in modes 2 and 3.
    std::array<int, 5> row;
};

class TeachDataToRow : public TeachTable {
  protected:
    // Fills the DATAP fields so each expected row can be traced to these numbers: X, Y and INT go
    // into coordinate cells, and RED, GREEN and BLUE are read by the threshold modes.
    void SetUp() override {
        TeachTable::SetUp();
        SetCtrlVal(g_ui.data.x, 1234);
        SetCtrlVal(g_ui.data.y, 2345);
        SetCtrlVal(g_ui.data.intensity, 3456);
        SetCtrlVal(g_ui.data.red, 100);
        SetCtrlVal(g_ui.data.green, 200);
        SetCtrlVal(g_ui.data.blue, 300);
    }
};

class TeachDataTo : public TeachDataToRow, public ::testing::WithParamInterface<TeachCase> {};

// Row 10 is written, row 9 stays at its defaults, auto increment moves "No.:" on to 11, and each
// of the five words in the parameter block must equal the table cell.
TEST_P(TeachDataTo, WritesCoordinatesAndDefaultTolerances) {
    const TeachCase& c = GetParam();
    SetModes(c.calcMode, c.evalMode, c.powerMode);
    SetCtrlVal(g_ui.teach.rowNo, 10);
    SetCtrlVal(g_ui.teach.autoInc, 1);
    ASSERT_TRUE(FireEvent(g_ui.teach.teachDataTo, EVENT_COMMIT));
    EXPECT_EQ(TeachRow(10), c.row);
    EXPECT_EQ(TeachRow(9), (std::array<int, 5>{1, 1, 1, 1, 1}));
    EXPECT_EQ(GetCtrlValInt(g_ui.teach.rowNo), 11);
    for (int w = 0; w < 5; ++w) {
        EXPECT_EQ(g_parameterBlock.row(10, static_cast<std::size_t>(w)),
                  c.row[static_cast<std::size_t>(w)]);
    }
}

// Power mode 1 (DYN) halves ITO only in calculation mode 0: 100 becomes 50 under FIRST HIT and 200
// becomes 100 under BEST HIT and MIN DIST. Calculation mode 1 always gives MTO 50.
INSTANTIATE_TEST_SUITE_P(
    EveryMode, TeachDataTo,
    ::testing::Values(
        // FIRST HIT and COL2: CTO 100, ITO 100 (50 with DYN), siTO 100, MTO 50, TOL 100.
        TeachCase{0, 0, 0, {1234, 2345, 100, 3456, 100}},
        TeachCase{0, 0, 1, {1234, 2345, 100, 3456, 50}},
        TeachCase{0, 1, 0, {1234, 2345, 100, 3456, 50}},
        TeachCase{0, 2, 0, {1234, 2345, 3456, 100, 1}},
        TeachCase{0, 3, 1, {1234, 2345, 3456, 100, 1}},
        TeachCase{3, 0, 0, {1234, 2345, 100, 3456, 100}},
        TeachCase{3, 1, 1, {1234, 2345, 100, 3456, 50}},
        TeachCase{3, 2, 0, {1234, 2345, 3456, 100, 1}},
        // BEST HIT: 200, ITO 200 (100 with DYN), MTO 50.
        TeachCase{1, 0, 0, {1234, 2345, 200, 3456, 200}},
        TeachCase{1, 0, 1, {1234, 2345, 200, 3456, 100}},
        TeachCase{1, 1, 0, {1234, 2345, 200, 3456, 50}},
        TeachCase{1, 2, 1, {1234, 2345, 3456, 200, 1}},
        TeachCase{1, 3, 0, {1234, 2345, 3456, 200, 1}},
        // MIN DIST: 40, ITO 200 (100 with DYN), MTO 50.
        TeachCase{2, 0, 0, {1234, 2345, 40, 3456, 200}},
        TeachCase{2, 0, 1, {1234, 2345, 40, 3456, 100}},
        TeachCase{2, 1, 1, {1234, 2345, 40, 3456, 50}},
        TeachCase{2, 2, 0, {1234, 2345, 3456, 40, 1}},
        TeachCase{2, 3, 0, {1234, 2345, 3456, 40, 1}}));

// With tolerance off only X, Y and INT are written: in calculation mode 0 cells 2 and 4 keep 1,
// and in mode 2 cells 3 and 4 keep 1. The second write targets row 1 through "No.:", since auto
// increment is not set here.
TEST_F(TeachDataToRow, ToleranceOffChangesOnlyTheCoordinates) {
    g_teachTableMenu.toleranceOff->trigger();
    SetModes(0, 1, 0);
    ASSERT_TRUE(FireEvent(g_ui.teach.teachDataTo, EVENT_COMMIT));
    EXPECT_EQ(TeachRow(0), (std::array<int, 5>{1234, 2345, 1, 3456, 1}));
    SetModes(2, 1, 0);
    SetCtrlVal(g_ui.teach.rowNo, 1);
    ASSERT_TRUE(FireEvent(g_ui.teach.teachDataTo, EVENT_COMMIT));
    EXPECT_EQ(TeachRow(1), (std::array<int, 5>{1234, 2345, 3456, 1, 1}));
}

// Row 63 is the last teach row, so auto increment cannot advance and "No.:" stays at 63. The
// fixture's default modes give the same row as the first mode case.
TEST_F(TeachDataToRow, LastRowStaysSelectedWithAutoIncrement) {
    SetCtrlVal(g_ui.teach.rowNo, 63);
    SetCtrlVal(g_ui.teach.autoInc, 1);
    ASSERT_TRUE(FireEvent(g_ui.teach.teachDataTo, EVENT_COMMIT));
    EXPECT_EQ(TeachRow(63), (std::array<int, 5>{1234, 2345, 100, 3456, 100}));
    EXPECT_EQ(GetCtrlValInt(g_ui.teach.rowNo), 63);
}

// Without auto increment "No.:" keeps whatever row it named.
TEST_F(TeachDataToRow, WithoutAutoIncrementTheRowNumberStays) {
    SetCtrlVal(g_ui.teach.rowNo, 4);
    ASSERT_TRUE(FireEvent(g_ui.teach.teachDataTo, EVENT_COMMIT));
    EXPECT_EQ(GetCtrlValInt(g_ui.teach.rowNo), 4);
}

// Threshold modes: the two thresholds go to cell 1 of rows 0 and 1 whatever "No.:" holds; the
// row named by "No.:" still gets the colour in automatic colour mode.
struct ThresholdCase {
    int evalMode;
    // Expected cell 1 of row 0: RED (100) in eval modes 4 and 5, GREEN (200) in mode 6.
    int out0;
    // Expected cell 1 of row 1: GREEN (200) in mode 4, BLUE (300) in modes 5 and 6.
    int out1;
};
class TeachDataToThreshold : public TeachDataToRow,
                             public ::testing::WithParamInterface<ThresholdCase> {};

// Row 7 keeps all its values and "No.:" stays 7 despite auto increment, yet automatic colour mode
// spreads the current colour to row 7 of the teach, attribute and group tables, to row 8 of the
// hold table and to g_rowColours[7].
TEST_P(TeachDataToThreshold, WritesRowsZeroAndOne) {
    const ThresholdCase& c = GetParam();
    SetModes(0, c.evalMode, 0);
    SetCtrlVal(g_ui.teach.rowNo, 7);
    SetCtrlVal(g_ui.teach.autoInc, 1);
    SetCtrlVal(g_ui.attr.colorMode, 1);
    g_currentColor = 0x406080;
    ASSERT_TRUE(FireEvent(g_ui.teach.teachDataTo, EVENT_COMMIT));
    EXPECT_EQ(TeachRow(0), (std::array<int, 5>{c.out0, 1, 1, 1, 1}));
    EXPECT_EQ(TeachRow(1), (std::array<int, 5>{c.out1, 1, 1, 1, 1}));
    EXPECT_EQ(TeachRow(7), (std::array<int, 5>{1, 1, 1, 1, 1}));
    EXPECT_EQ(GetCtrlValInt(g_ui.teach.rowNo), 7);
    EXPECT_EQ(CellColour(g_ui.teachTable, 7, kTeachColorColumn), 0x406080u);
    EXPECT_EQ(CellColour(g_ui.attr.table, 7, 1), 0x406080u);
    EXPECT_EQ(CellColour(g_ui.groupHold.groupTable, 7, 1), 0x406080u);
    EXPECT_EQ(CellColour(g_ui.groupHold.holdTable, 8, 1), 0x406080u);
    EXPECT_EQ(g_rowColours[7], 0x406080);
}

INSTANTIATE_TEST_SUITE_P(Thd, TeachDataToThreshold,
                         ::testing::Values(ThresholdCase{4, 100, 200}, ThresholdCase{5, 100, 300},
                                           ThresholdCase{6, 200, 300}));

// Colour mode is left at the fixture default, so the current colour 0x406080 must not replace row
// 0's 0x0000FF, either in the table cell or in g_rowColours.
TEST_F(TeachDataToRow, ManualColourModeLeavesTheRowColour) {
    SetRowCellColours(0, 0x0000FF);
    g_rowColours[0] = 0x0000FF;
    g_currentColor = 0x406080;
    ASSERT_TRUE(FireEvent(g_ui.teach.teachDataTo, EVENT_COMMIT));
    EXPECT_EQ(CellColour(g_ui.teachTable, 0, kTeachColorColumn), 0x0000FFu);
    EXPECT_EQ(g_rowColours[0], 0x0000FF);
}

// A confirm answer of 0 declines and leaves both the cell and "No.:" as they were. Answer 1
// restores every teach cell to 1 and "No.:" to 0, and must leave the group table untouched.
TEST_F(TeachTable, ResetTableAfterConfirmation) {
    SetTableCellVal(g_ui.teachTable, 3, 2, 77);
    SetTableCellVal(g_ui.groupHold.groupTable, 3, 0, 2);
    SetCtrlVal(g_ui.teach.rowNo, 12);

    popups.AnswerConfirm(0);
    ASSERT_TRUE(FireEvent(g_ui.teach.resetTable, EVENT_COMMIT));
    ASSERT_EQ(popups.calls().size(), 1u);
    EXPECT_EQ(popups.calls()[0].title, QStringLiteral("ATTENTION!"));
    EXPECT_EQ(popups.calls()[0].text, QStringLiteral("Do you really want to reset the table?"));
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 3, 2), 77);
    EXPECT_EQ(GetCtrlValInt(g_ui.teach.rowNo), 12);

    popups.AnswerConfirm(1);
    ASSERT_TRUE(FireEvent(g_ui.teach.resetTable, EVENT_COMMIT));
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 3, 2), 1);
    EXPECT_EQ(GetCtrlValInt(g_ui.teach.rowNo), 0);
    EXPECT_EQ(GetTableCellValInt(g_ui.groupHold.groupTable, 3, 0), 2);
}

// Declining keeps row 63's value. Confirming sets every group value to 0 and resets the marked
// background to white, and the question is the same one the teach table asks.
TEST_F(TeachTable, ResetGroupTableClearsValuesAndMarks) {
    QTableWidget* groups = g_ui.groupHold.groupTable;
    SetTableCellVal(groups, 0, 0, 1);
    SetTableCellVal(groups, 63, 0, 2);
    groups->item(63, 0)->setBackground(ColorFromRgb(0xFF0000));
    popups.AnswerConfirm(0);
    ASSERT_TRUE(FireEvent(g_ui.groupHold.resetGroup, EVENT_COMMIT));
    EXPECT_EQ(GetTableCellValInt(groups, 63, 0), 2);

    popups.AnswerConfirm(1);
    ASSERT_TRUE(FireEvent(g_ui.groupHold.resetGroup, EVENT_COMMIT));
    for (int r = 0; r < kTeachRowCount; ++r)
        EXPECT_EQ(GetTableCellValInt(groups, r, 0), 0);
    EXPECT_EQ(CellColour(groups, 63, 0), 0xFFFFFFu);
    EXPECT_EQ(popups.calls().back().text, QStringLiteral("Do you really want to reset the table?"));
}

// The hold table has one row more than the teach table, so rows 0 through kTeachRowCount inclusive
// all take the edit field's value of 20.
TEST_F(TeachTable, ResetHoldTableWritesTheEditValueIncludingHoldFail) {
    QTableWidget* holds = g_ui.groupHold.holdTable;
    SetCtrlVal(g_ui.groupHold.resetHoldValue, 20);
    popups.AnswerConfirm(1);
    ASSERT_TRUE(FireEvent(g_ui.groupHold.resetHold, EVENT_COMMIT));
    for (int r = 0; r <= kTeachRowCount; ++r)
        EXPECT_EQ(GetTableCellValInt(holds, r, 0), 20);
}

// Right click on each teach control: its help under "INFO!" (first line as listed for the
// program's help popups) and nothing else.
struct HelpCase {
    // Called inside the loop, so each widget pointer is read from g_ui after the fixture has built
    // the panels.
    QWidget* (*control)();
    // Compared with the popup text up to its first newline only.
    const char* firstLine;
};

// Each right click must produce exactly one popup, titled "INFO!", whose first line matches the
// case; firing the event must also succeed.
TEST_F(TeachTable, RightClickShowsHelpOnly) {
    const HelpCase cases[] = {
        {[]() -> QWidget* { return g_ui.teach.rowNo; },
         "Select the current number of a row in the TEACH TABLE for TEACH DATA TO."},
        {[]() -> QWidget* { return g_ui.teach.autoInc; }, "Auto increment of Edit Field No.:"},
        {[]() -> QWidget* { return g_ui.teach.resetTable; }, "Reset the TEACH TABLE. "},
        {[]() -> QWidget* { return g_ui.teach.teachDataTo; },
         "Current measured values (X,Y,INT respectively s,i,M) are assigned "},
        {[]() -> QWidget* { return g_ui.groupHold.resetGroup; }, "Reset the GROUP TABLE. "},
        {[]() -> QWidget* { return g_ui.groupHold.resetHold; }, "Reset the HOLD TABLE. "},
        {[]() -> QWidget* { return g_ui.teach.teachMeanVal; },
         "Opens a panel to teach mean values. "},
        {[]() -> QWidget* { return g_ui.teach.teachRecVal; }, "Opens a panel to teach, with help "},
        {[]() -> QWidget* { return g_ui.tp1.capture; }, "Get frame of R,G,B,X,Y,INT "},
        {[]() -> QWidget* { return g_ui.tp1.undo; }, "Remove the last frame from table. "},
        {[]() -> QWidget* { return g_ui.tp1.resetTable; }, "Set all table cells to 0."},
        {[]() -> QWidget* { return g_ui.tp1.teach; }, "Mean values are assigned to the "},
        {[]() -> QWidget* { return g_ui.tp1.values; }, "Table to list the captured values. "},
        {[]() -> QWidget* { return g_ui.tp1.mean; }, "Table to list the mean values. "},
        {[]() -> QWidget* { return g_ui.tp1.counter; }, "Displays the amount of captured frames. "},
        {[]() -> QWidget* { return g_ui.tp1.maxDeltaXy; },
         "Displays the maximum distance to the mean values."},
        {[]() -> QWidget* { return g_ui.tp1.maxDeltaInt; },
         "Displays the maximum intensity distance to mean value."},
        {[]() -> QWidget* { return g_ui.tp1.ctoWith; }, "Choose to which value the tolerance "},
        {[]() -> QWidget* { return g_ui.tp1.itoWith; }, "Choose to which value the tolerance "},
        {[]() -> QWidget* { return g_ui.tp1.valueCto; },
         "Select CTO respectively siTO respectively TOL. "},
        {[]() -> QWidget* { return g_ui.tp1.valueIto; }, "Select ITO respectively MTO. "},
        {[]() -> QWidget* { return g_ui.tp1.close; }, "Close PANEL and return to MAIN PANEL. "},
        {[]() -> QWidget* { return g_ui.tp2.close; }, "Close PANEL and return to MAIN PANEL. "},
        {[]() -> QWidget* { return g_ui.tp2.start; }, "Start recording of values "},
        {[]() -> QWidget* { return g_ui.tp2.reset; }, "Reset graphs and counter."},
        {[]() -> QWidget* { return g_ui.tp2.teach; }, "Teach cursor position to the "},
        {[]() -> QWidget* { return g_ui.tp2.graphXy; }, "Display for recorded values. "},
        {[]() -> QWidget* { return g_ui.tp2.graphXInt; }, "Display for recorded values. "},
        {[]() -> QWidget* { return g_ui.tp2.graphYInt; }, "Display for recorded values. "},
        {[]() -> QWidget* { return g_ui.tp2.counter; }, "Displays the amount of recorded values. "},
    };
    // DATAP is shown first so the checks after the loop can tell whether a right click on a close,
    // start or teach control opened another panel or started a run.
    QWidget* const shown = g_ui.datap;
    ShowChildPanel(shown);
    for (const HelpCase& c : cases) {
        popups.clear();
        QWidget* control = c.control();
        ASSERT_TRUE(FireEvent(control, EVENT_RIGHT_CLICK)) << c.firstLine;
        ASSERT_EQ(popups.calls().size(), 1u) << c.firstLine;
        EXPECT_EQ(popups.calls()[0].title, QStringLiteral("INFO!"));
        EXPECT_EQ(popups.calls()[0].text.section(QLatin1Char('\n'), 0, 0),
                  QString::fromLatin1(c.firstLine));
    }
    EXPECT_TRUE(g_ui.datap->isVisibleTo(g_ui.mainp));  // no panel was opened
    EXPECT_EQ(g_run.goRunning, 0);

    popups.clear();
    // The context menu's Help uses the same "INFO!" popup; only the start and end of its text are
    // checked.
    g_teachTableMenu.help->trigger();
    ASSERT_EQ(popups.calls().size(), 1u);
    EXPECT_EQ(popups.calls()[0].title, QStringLiteral("INFO!"));
    EXPECT_TRUE(popups.calls()[0].text.startsWith(
        QStringLiteral("Change cell value with a left double click or with F2. \n\n")));
    EXPECT_TRUE(popups.calls()[0].text.endsWith(QStringLiteral(
        "Teach tolerance on: Tolerance will be set automatically to a default value.")));
}

}  // namespace
