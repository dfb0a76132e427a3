// The teach table on the teach page: its context menu with the selection operations and the
// teach-tolerance pair, TEACH DATA TO, the resets of the teach, GROUP and HOLD tables, and the
// table of every control of the page with its help text.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>

#include "AppState.h"
#include "Binders.h"
#include "Controls.h"
#include "Events.h"
#include "Live.h"
#include "PanelControls.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterView.h"
#include "Popups.h"
#include "TableAttributes.h"
#include "Teach.h"
#include "TeachInternal.h"

// Shared by BuildTeachTableMenu, SetTeachTolerance and OpenTableMenu; the action pointers stay
// null until the menu is built, and SetTeachTolerance checks for that.
TeachTableMenu g_teachTableMenu;

namespace {

constexpr const char* kTableMenuHelp =
    "Change cell value with a left double click or with F2. \n\nSelect a range of cells by "
    "holding down the left mouse button and dragging the mouse over the cells to select. \n\n"
    "Set selection to: Set the selection to an adjustable value. \nIncrement selection with: "
    "Selected cells will be incremented with an adjustable value beginning with the first "
    "cell. \nReset selection: Reset the selected range.\nTeach tolerance off: Tolerance will "
    "not be changed. \nTeach tolerance on: Tolerance will be set automatically to a default "
    "value.";

// GROUP cells get this background when the table is reset.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// The selected rectangle of the teach table (0-based); empty when nothing is selected.
struct Selection {
    // -1 and 0 mark "no selection"; empty() tests all four fields, so a default-built Selection is
    // empty.
    int top = -1;
    int left = -1;
    int height = 0;
    int width = 0;
    bool empty() const { return top < 0 || left < 0 || height <= 0 || width <= 0; }
};

// Takes only the first selected range. Under the ContiguousSelection mode set by
// BuildTeachTableMenu, that range is the single selected rectangle. A table that is not built, or
// a table with no selection, gives an empty Selection.
Selection TeachTableSelection() {
    Selection s;
    QTableWidget* table = g_ui.teachTable;
    if (!table) return s;
    const QList<QTableWidgetSelectionRange> ranges = table->selectedRanges();
    if (ranges.isEmpty()) return s;
    const QTableWidgetSelectionRange& r = ranges.first();
    s.top = r.topRow();
    s.left = r.leftColumn();
    s.height = r.rowCount();
    s.width = r.columnCount();
    return s;
}

// Visits the selected value cells row by row; the colour column only displays and is skipped.
template <typename Visit>
void ForEachSelectedValueCell(const Selection& s, Visit visit) {
    for (int row = s.top; row < s.top + s.height; ++row) {
        for (int column = s.left; column < s.left + s.width; ++column) {
            // With five value columns, a selection over columns 3..6 visits only columns 3 and 4
            // of each row.
            if (column < kTeachValueColumns) visit(row, column);
        }
    }
}

// A value typed into the "VALUE!" prompt; empty when cancelled or not a number.
std::optional<long long> PromptCellValue() {
    // ScanCellValue decides whether the typed text is a number; a cancelled prompt gives no value.
    const PromptResult answer =
        PromptPopup(QStringLiteral("VALUE!"), QStringLiteral("Insert a cell value!"), 9);
    if (!answer.confirmed) return std::nullopt;
    return ScanCellValue(answer.text.toStdString());
}

// The block is taken from the controls first, so the regions and graphs redrawn next use the
// edited cells.
void TableEdited() {
    ControlsToParameterBlock();
    PlotTaughtRegions();
    RefreshGraphs();
}

bool ConfirmTableReset() {
    return ConfirmPopup(QStringLiteral("ATTENTION!"),
                        QStringLiteral("Do you really want to reset the table?")) == 1;
}

// Ignores a missing table or a row out of range, and creates the item when the cell has none. The
// signal blocker stops the table from emitting its change signals while only the colour changes.
void SetCellBackground(QTableWidget* table, int row, int column, std::uint32_t rgb) {
    if (!table || row < 0 || row >= table->rowCount()) return;
    const QSignalBlocker block(table);
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    item->setBackground(ColorFromRgb(rgb));
}

}  // namespace

// Keeps the four cells and the list entry in step. rgb is cut to 24 bits, so 0xFF123456 is stored
// as 0x123456. Rows outside 0..63 change nothing.
void SetRowColourAutomatically(int row, std::uint32_t rgb) {
    if (row < 0 || row >= kRowColourCount) return;
    const auto colour = static_cast<std::int32_t>(rgb & 0xFFFFFFu);
    SetRowCellColours(row, colour);
    g_rowColours[static_cast<std::size_t>(row)] = colour;
}

int ControlValue(const QWidget* control) {
    return control ? GetCtrlValInt(control) : 0;
}

// A menu whose parent is the current teach table means the work is done. After the panels are
// discarded, the QPointer reads null and a new menu is built. Each build also turns the teach
// tolerance on.
void BuildTeachTableMenu() {
    QTableWidget* table = g_ui.teachTable;
    if (!table) return;
    TeachTableMenu& m = g_teachTableMenu;
    if (m.menu && m.menu->parent() == table) return;
    m.menu = new QMenu(table);
    m.menu->setObjectName(QStringLiteral("MAINP.Tab.Teach.TEACH_TABLE.Menu"));
    m.help = m.menu->addAction(QStringLiteral("Help"));
    m.menu->addSeparator();
    m.setSelection = m.menu->addAction(QStringLiteral("Set selection to"));
    m.incrementSelection = m.menu->addAction(QStringLiteral("Increment selection with"));
    m.resetSelection = m.menu->addAction(QStringLiteral("Reset selection"));
    m.menu->addSeparator();
    m.toleranceOff = m.menu->addAction(QStringLiteral("Teach tolerance off"));
    m.toleranceOn = m.menu->addAction(QStringLiteral("Teach tolerance on"));
    // The selection operations work on one rectangle.
    table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    SetTeachTolerance(true);

    QObject::connect(m.help, &QAction::triggered, [] {
        MessagePopup(QString::fromLatin1(kHelpPopupTitle), QString::fromLatin1(kTableMenuHelp));
    });
    QObject::connect(m.setSelection, &QAction::triggered, [] { SetSelectionTo(); });
    QObject::connect(m.incrementSelection, &QAction::triggered, [] { IncrementSelectionWith(); });
    QObject::connect(m.resetSelection, &QAction::triggered, [] { ResetSelection(); });
    QObject::connect(m.toleranceOff, &QAction::triggered, [] { SetTeachTolerance(false); });
    QObject::connect(m.toleranceOn, &QAction::triggered, [] { SetTeachTolerance(true); });
}

void SetSelectionTo() {
    const Selection s = TeachTableSelection();
    if (s.empty()) return;
    const std::optional<long long> typed = PromptCellValue();
    if (!typed) return;
    // The cells hold unsigned 16-bit values.
    const int value = static_cast<int>(std::clamp<long long>(*typed, 0, 65535));
    ForEachSelectedValueCell(
        s, [value](int row, int column) { SetTableCellVal(g_ui.teachTable, row, column, value); });
    TableEdited();
}

void IncrementSelectionWith() {
    const Selection s = TeachTableSelection();
    // The running value starts at the top-left selected cell of the shown block. A rectangle that
    // starts in the colour column has no value to start from and is left alone.
    if (s.empty() || s.left >= kTeachValueColumns) return;
    auto running = ShownParameters().Cell(static_cast<std::size_t>(s.top),
                                          kRwValue0 + static_cast<std::size_t>(s.left));
    const std::optional<long long> typed = PromptCellValue();
    if (!typed) return;
    // The increment is cut to 16 bits, and the sum wraps the same way. From 65530 with an
    // increment of 10, the next cell gets 4, and typing -1 counts down by one.
    const auto increment = static_cast<std::uint16_t>(*typed);
    // The first visited cell keeps the start value, and each later cell in row-by-row order gets
    // the previous value plus the increment. Start 100 with increment 5 over a 2 by 2 rectangle
    // gives 100, 105 / 110, 115.
    ForEachSelectedValueCell(s, [&running, increment](int row, int column) {
        SetTableCellVal(g_ui.teachTable, row, column, static_cast<int>(running));
        running = static_cast<std::uint16_t>(running + increment);
    });
    TableEdited();
}

void ResetSelection() {
    const Selection s = TeachTableSelection();
    if (s.empty()) return;
    ForEachSelectedValueCell(
        s, [](int row, int column) { SetTableCellVal(g_ui.teachTable, row, column, 1); });
    TableEdited();
}

// Only the action that would change the state is enabled; the flag is set even before the menu
// exists.
void SetTeachTolerance(bool on) {
    g_app.teachTolerance = on ? 1 : 0;
    if (g_teachTableMenu.toleranceOff) g_teachTableMenu.toleranceOff->setEnabled(on);
    if (g_teachTableMenu.toleranceOn) g_teachTableMenu.toleranceOn->setEnabled(!on);
}

void TeachCurrentValuesToRow(int row, int calcMode, int evalMode, int powerMode) {
    QTableWidget* table = g_ui.teachTable;
    const DataFrame& f = g_dataFrame;
    // An out-of-range row is clamped instead of refused: -3 writes row 0, and 70 writes the last
    // row.
    row = std::clamp(row, 0, kTeachRowCount - 1);
    // Eval modes below 4 write a point row; every higher mode writes thresholds.
    if (evalMode < 4) {
        const TeachDefaults d = DefaultTeachTolerances(evalMode, calcMode, powerMode);
        SetTableCellVal(table, row, 0, static_cast<int>(f.words[kDwXs]));
        SetTableCellVal(table, row, 1, static_cast<int>(f.words[kDwYi]));
        // The intensity goes into the cell that DefaultTeachTolerances picks for the mode. The
        // tolerances are written only while teach tolerance is on, so otherwise the row keeps its
        // earlier tolerances.
        SetTableCellVal(table, row, d.intensityCell, static_cast<int>(f.words[kDwIntM]));
        if (g_app.teachTolerance) {
            SetTableCellVal(table, row, d.colourTolCell, static_cast<int>(d.colourTol));
            SetTableCellVal(table, row, d.secondTolCell, static_cast<int>(d.secondTol));
        }
        // Auto increment stops at the last row instead of wrapping to 0.
        if (ControlValue(g_ui.teach.autoInc) == 1 && row < kTeachRowCount - 1) {
            SetCtrlVal(g_ui.teach.rowNo, row + 1);
        }
    } else {
        // Threshold modes: row 0 holds the threshold of OUT0, row 1 that of OUT1.
        std::size_t out0 = kDwRed;
        std::size_t out1 = kDwGreen;
        // Mode 5 uses RED and BLUE, mode 6 uses GREEN and BLUE, and any other threshold mode uses
        // RED and GREEN.
        if (evalMode == 5) out1 = kDwBlue;
        if (evalMode == 6) {
            out0 = kDwGreen;
            out1 = kDwBlue;
        }
        SetTableCellVal(table, 0, 0, static_cast<int>(f.words[out0]));
        SetTableCellVal(table, 1, 0, static_cast<int>(f.words[out1]));
    }
    // The colour goes to the clamped row, even in threshold modes where that row's cells were not
    // written.
    if (ControlValue(g_ui.attr.colorMode) == 1) SetRowColourAutomatically(row, g_currentColor);
}

// Asks nothing, since the page's button goes through ResetTeachTableAfterAsking. Row colours and
// the teach tolerance are left alone.
void ResetTeachTable() {
    SetCtrlVal(g_ui.teach.rowNo, 0);
    for (int row = 0; row < kTeachRowCount; ++row) {
        for (int column = 0; column < kTeachValueColumns; ++column) {
            SetTableCellVal(g_ui.teachTable, row, column, 1);
        }
    }
    // The graphs keep one pool of region items; redrawing them from the reset rows (all at
    // (1, 1) with radius 1) leaves nothing to see, which is what deleting them would show.
    PlotTaughtRegions();
}

namespace {

// Opens at the mouse position; before the menu is built, a right click does nothing.
void OpenTableMenu() {
    if (g_teachTableMenu.menu) g_teachTableMenu.menu->popup(QCursor::pos());
}

void ResetTeachTableAfterAsking() {
    if (ConfirmTableReset()) ResetTeachTable();
}

void ResetGroupTable() {
    if (!ConfirmTableReset()) return;
    QTableWidget* table = g_ui.groupHold.groupTable;
    for (int row = 0; row < kTeachRowCount; ++row) {
        SetTableCellVal(table, row, 0, 0);
        // The cell is written first and then whitened; the whitening runs with the table's signals
        // blocked.
        SetCellBackground(table, row, 0, kWhite);  // also clears the marking of invalid groups
    }
}

void ResetHoldTable() {
    if (!ConfirmTableReset()) return;
    const int value = ControlValue(g_ui.groupHold.resetHoldValue);
    // The loop writes kTeachRowCount + 1 HOLD rows, starting at row 0, and each gets the value of
    // the reset edit box.
    for (int row = 0; row <= kTeachRowCount; ++row) {
        SetTableCellVal(g_ui.groupHold.holdTable, row, 0, value);  // row 0 is HOLD FAIL
    }
}

// Copies the DATAP controls into g_dataFrame before teaching, so a value the operator typed over
// replaces the measured one. RED, GREEN and BLUE serve the threshold modes, while X, Y and
// intensity serve point rows.
void TeachShownValues() {
    // Teach exactly what the operator sees.
    const DataPanelUi& d = g_ui.data;
    DataFrame& f = g_dataFrame;
    f.words[kDwRed] = static_cast<std::uint16_t>(ControlValue(d.red));
    f.words[kDwGreen] = static_cast<std::uint16_t>(ControlValue(d.green));
    f.words[kDwBlue] = static_cast<std::uint16_t>(ControlValue(d.blue));
    f.words[kDwXs] = static_cast<std::uint16_t>(ControlValue(d.x));
    f.words[kDwYi] = static_cast<std::uint16_t>(ControlValue(d.y));
    f.words[kDwIntM] = static_cast<std::uint16_t>(ControlValue(d.intensity));
    TeachValuesToSelectedRow();
}

}  // namespace

// The mode words come from the shown parameters, so the row is taught with the modes on screen
// whether sent or not; the block is then taken from the controls before the regions are redrawn.
void TeachValuesToSelectedRow() {
    TeachCurrentValuesToRow(ControlValue(g_ui.teach.rowNo), ShownWord(kPwCalcMode),
                            ShownWord(kPwEvalMode), ShownWord(kPwPowerMode));
    ControlsToParameterBlock();
    PlotTaughtRegions();
}

void BindTeachPage() {
    const TeachPageUi& t = g_ui.teach;
    BindPage(
        g_ui.main.pages[kPageTeach],
        {
            // The table has its own right-click menu: no help popup.
            CommandRow(g_ui.teachTable, nullptr, &TableEdited, EVENT_VAL_CHANGED),
            CommandRow(g_ui.teachTable, nullptr, &OpenTableMenu, EVENT_RIGHT_CLICK),
            CommandRow(t.rowNo,
                       "Select the current number of a row in the TEACH TABLE for TEACH DATA TO.",
                       &PlotSelectedIntensityBand),
            HelpRow(t.autoInc, "Auto increment of Edit Field No.:"),
            CommandRow(t.teachDataTo,
                       "Current measured values (X,Y,INT respectively s,i,M) are assigned \nto the "
                       "TEACH TABLE row selected in the No.: function field.",
                       &TeachShownValues),
            CommandRow(t.resetTable, "Reset the TEACH TABLE. \nAll cells are set to 1.",
                       &ResetTeachTableAfterAsking),
            CommandRow(t.teachMeanVal, "Opens a panel to teach mean values. ", &OpenMeanTeachPanel),
            CommandRow(t.teachRecVal,
                       "Opens a panel to teach, with help \nfrom a graph, recorded values. ",
                       &OpenRecordTeachPanel),
            CommandRow(
                t.replay,
                "Select a record file. \nEvery recorded line is classified again with the TEACH "
                "TABLE as it is shown now. \nThe table below lists for every row how many lines it "
                "had when recorded (BEFORE) \nand how many it gets now (AFTER); the 2D and 3D "
                "graphs show the lines \nin the colour of their new row.",
                &ReplayRecordFile),
            CommandRow(t.replayClear, "Remove the replayed lines from the table and graphs.",
                       &ClearReplay),
            HelpRow(t.replayTable,
                    "Lines of the record file per row: \nBEFORE as recorded, AFTER with the TEACH "
                    "TABLE shown."),
        });

    // The GROUP and HOLD resets sit on the group/hold page but ask the same confirmation as the
    // teach table reset.
    BindPage(
        g_ui.main.pages[kPageGroupHold],
        {
            CommandRow(g_ui.groupHold.resetGroup,
                       "Reset the GROUP TABLE. \nAll cells are set to 0.", &ResetGroupTable),
            CommandRow(g_ui.groupHold.resetHold,
                       "Reset the HOLD TABLE. \nAll cells are set the value \nin the Edit Box.",
                       &ResetHoldTable),
        });
}
