// TEACHP1, the mean-value teach panel: up to 100 captured frames, their means and largest
// distances, and teaching the mean into the selected teach row. While it is open it runs the GO
// loop itself, so the live values keep coming.

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <vector>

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
#include "RunState.h"
#include "Teach.h"
#include "TeachInternal.h"
#include "Wait.h"

// Each capture copies six words of the current data frame (R, G, B, then the three coordinate
// words) into the next row of the values grid. Each capture, undo, reset or hand edit then
// recomputes the means into g_meanRecord and the largest distances from them. The counter control
// is the shared state: only grid rows below it take part, and later rows are ignored. Teaching
// builds the row's cells from the shown means and the chosen tolerances, checks them against the
// captured frames, and only then writes the teach table and the parameter block.
MeanRow g_meanRecord = {};

namespace {

// Shown on the reset button while the confirm popup is open.
constexpr std::uint32_t kResetMarkColor = 0xFF0000;
// Replaces the chosen colour tolerance in the taught row whenever the evaluation mode is
// kEvalMinDist.
constexpr std::uint16_t kMinDistColourTol = 40;

// The captured rows as ComputeMeanValues last read them from the values grid.
MeanRow g_capturedRows[kMeanFrameRows] = {};

// Clamped so that a counter typed out of range never indexes past the grid or the captured rows.
int MeanCounter() {
    return std::clamp(ControlValue(g_ui.tp1.counter), 0, kMeanFrameRows);
}

// Sets only the displays; g_meanRecord is left as it is.
void SetMeanDisplays(const MeanRow mean, std::uint16_t maxDistance, std::uint16_t maxIntensity) {
    const TeachPanel1Ui& t = g_ui.tp1;
    for (int c = 0; c < kMeanColumns; ++c)
        SetTableCellVal(t.mean, 0, c, static_cast<int>(mean[c]));
    SetCtrlVal(t.maxDeltaXy, static_cast<int>(maxDistance));
    SetCtrlVal(t.maxDeltaInt, static_cast<int>(maxIntensity));
}

// Values are cut to 16 bits; entries from row n on keep whatever an earlier read left there.
void ReadCapturedRows(int n) {
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < kMeanColumns; ++c) {
            g_capturedRows[r][c] =
                static_cast<std::uint16_t>(GetTableCellValInt(g_ui.tp1.values, r, c));
        }
    }
}

// The captured frames as the evaluation reads them, for the check before a row is taught.
std::vector<Measurement> CapturedFrames() {
    // The column order is the one CaptureMeanFrame writes: R, G, B, then the three coordinate
    // words. The last coordinate also serves as the intensity.
    const int n = MeanCounter();
    ReadCapturedRows(n);
    std::vector<Measurement> frames(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        const MeanRow& row = g_capturedRows[r];
        Measurement& m = frames[static_cast<std::size_t>(r)];
        m.rgb = {row[0], row[1], row[2]};
        m.coords = {row[3], row[4], row[5]};
        m.intensity = row[5];
    }
    return frames;
}

// Without a grid this does nothing.
void MakeActiveRow(int row) {
    QTableWidget* grid = g_ui.tp1.values;
    if (!grid) return;
    grid->setCurrentCell(row, 0);
    grid->scrollToItem(grid->item(row, 0));
}

}  // namespace

// The counter names the row to fill. For example, at 3 the counter becomes 4 and row 3 is written.
// When the counter already equals kMeanFrameRows, it stays there and the last row is overwritten.
void CaptureMeanFrame() {
    int k = MeanCounter();
    if (k > kMeanFrameRows - 1) k = kMeanFrameRows - 1;  // a full grid overwrites its last row
    ++k;
    SetCtrlVal(g_ui.tp1.counter, k);
    const int row = k - 1;
    MakeActiveRow(row);
    // Same order as the grid columns, which CapturedFrames relies on.
    const std::size_t words[kMeanColumns] = {kDwRed, kDwGreen, kDwBlue, kDwXs, kDwYi, kDwIntM};
    for (int c = 0; c < kMeanColumns; ++c) {
        SetTableCellVal(g_ui.tp1.values, row, c, static_cast<int>(g_dataFrame.words[words[c]]));
    }
    // Rereads the grid, so the new row counts at once.
    ComputeMeanValues();
}

// The row dropped is the one at the new counter, the last captured row. At 0 the counter stays 0
// and row 0 is cleared.
void UndoMeanFrame() {
    int k = MeanCounter();
    if (k > 0) --k;
    SetCtrlVal(g_ui.tp1.counter, k);
    // Selects a row a few places above the cut so that earlier rows stay in view. For example, k =
    // 10 selects row 4, and any k up to 6 selects row 0.
    MakeActiveRow(std::max(k - 5, 1) - 1);
    for (int c = 0; c < kMeanColumns; ++c)
        SetTableCellVal(g_ui.tp1.values, k, c, 0);
    ComputeMeanValues();
}

// The red mark is drawn and events are processed before the modal popup, so the mark shows while
// the question is open. The grey comes back whatever the answer is.
void ResetMeanPanel() {
    TeachPanel1Ui& t = g_ui.tp1;
    SetBackgroundColor(t.resetTable, kResetMarkColor);
    ProcessSystemEvents();
    // Only answer 1 clears the grid; g_meanRecord keeps its last means.
    if (ConfirmPopup(QStringLiteral("ATTENTION!"),
                     QStringLiteral("Do you really want to reset the table?")) == 1) {
        SetCtrlVal(t.counter, 0);
        for (int r = 0; r < kMeanFrameRows; ++r) {
            for (int c = 0; c < kMeanColumns; ++c)
                SetTableCellVal(t.values, r, c, 0);
        }
        MakeActiveRow(0);
        const MeanRow zero = {};
        SetMeanDisplays(zero, 0, 0);
    }
    SetBackgroundColor(t.resetTable, kButtonGrey);
}

void ComputeMeanValues() {
    const int n = MeanCounter();
    if (n == 0) {
        const MeanRow zero = {};
        SetMeanDisplays(zero, 0, 0);  // the mean record keeps the last means
        return;
    }
    ReadCapturedRows(n);
    // Writes the means straight into g_meanRecord, which the distance step below reads.
    ComputeColumnMeans(g_capturedRows, n, g_meanRecord);
    for (int c = 0; c < kMeanColumns; ++c) {
        SetTableCellVal(g_ui.tp1.mean, 0, c, static_cast<int>(g_meanRecord[c]));
    }
    ComputeMaxDistances();
}

void ComputeMaxDistances() {
    const int n = MeanCounter();
    ReadCapturedRows(n);
    // The distances are measured from g_meanRecord, so ComputeColumnMeans must run first; how they
    // are measured depends on the shown calculation mode.
    const MeanDistances d =
        ComputeMeanDistances(g_capturedRows, n, g_meanRecord, ShownWord(kPwCalcMode));
    SetCtrlVal(g_ui.tp1.maxDeltaXy, static_cast<int>(d.colour));
    SetCtrlVal(g_ui.tp1.maxDeltaInt, static_cast<int>(d.intensity));
}

void TeachMeanValuesToRow() {
    const TeachPanel1Ui& t = g_ui.tp1;
    QTableWidget* table = g_ui.teachTable;
    // Both modes are taken from the shown parameters, not from the sensor.
    const int calcMode = ShownWord(kPwCalcMode);
    const int evalMode = ShownWord(kPwEvalMode);
    const auto meanCell = [mean = t.mean](int c) {
        return static_cast<std::uint16_t>(GetTableCellValInt(mean, 0, c));
    };
    // The target row comes from the ROW No. control, clamped to the table.
    const int n = std::clamp(ControlValue(g_ui.teach.rowNo), 0, kTeachRowCount - 1);
    // At calculation mode 2 or higher, the row holds three coordinates and one colour tolerance.
    // Below that, it holds two coordinates, a colour tolerance, the intensity and an intensity
    // tolerance.
    const bool threeD = calcMode >= 2;
    // The row's current cell in the shown parameters, which ChooseTolerance gets next to the
    // option, the entered value and the measured maximum distance.
    const auto cell = [n](int c) {
        return ShownParameters().Cell(static_cast<std::size_t>(n),
                                      kRwValue0 + static_cast<std::size_t>(c));
    };
    const std::uint16_t colourTol = ChooseTolerance(
        ControlValue(t.ctoWith), static_cast<std::uint16_t>(ControlValue(t.valueCto)),
        static_cast<std::uint16_t>(ControlValue(t.maxDeltaXy)), cell(threeD ? 3 : 2));
    const std::uint16_t intensityTol = ChooseTolerance(
        ControlValue(t.itoWith), static_cast<std::uint16_t>(ControlValue(t.valueIto)),
        static_cast<std::uint16_t>(ControlValue(t.maxDeltaInt)), cell(threeD ? 3 : 4));
    const int colour = evalMode == kEvalMinDist ? kMinDistColourTol : colourTol;
    // The mean values are read back from the mean table as shown. In 3D the fifth value is the
    // row's current cell, so it is checked unchanged.
    const auto taught =
        threeD
            ? std::array<std::uint16_t, kTeachValuesPerRow>{meanCell(3), meanCell(4), meanCell(5),
                                                            static_cast<std::uint16_t>(colour),
                                                            cell(4)}
            : std::array<std::uint16_t, kTeachValuesPerRow>{meanCell(3), meanCell(4),
                                                            static_cast<std::uint16_t>(colour),
                                                            meanCell(5), intensityTol};
    // Nothing is written when the check refuses.
    if (!ConfirmTaughtRowHoldsFrames(n, taught, CapturedFrames(), calcMode, evalMode, false))
        return;

    SetTableCellVal(table, n, 0, static_cast<int>(meanCell(3)));
    SetTableCellVal(table, n, 1, static_cast<int>(meanCell(4)));
    if (threeD) {
        SetTableCellVal(table, n, 2, static_cast<int>(meanCell(5)));
        SetTableCellVal(table, n, 3, colour);
    } else {
        SetTableCellVal(table, n, 2, colour);
        SetTableCellVal(table, n, 3, static_cast<int>(meanCell(5)));
        SetTableCellVal(table, n, 4, static_cast<int>(intensityTol));
    }
    // Auto increment moves ROW No. on, but never past the last row.
    if (ControlValue(g_ui.teach.autoInc) == 1 && n < kTeachRowCount - 1) {
        SetCtrlVal(g_ui.teach.rowNo, n + 1);
    }
    // The parameter block is updated from the controls before the regions are plotted, so the plot
    // shows the new row.
    ControlsToParameterBlock();
    PlotTaughtRegions();
}

void OpenMeanTeachPanel() {
    ShowChildPanel(g_ui.teachp1);
    ApplyTeachPanelCaptions();
    // When GO is not running, the panel starts the GO loop itself under dimmed buttons; the call
    // returns when that loop ends.
    if (g_run.goRunning) return;  // the running loop keeps feeding the panel
    RunWithButtonsDimmed([] {
        PlotTaughtRegions();
        RunGoLoop();
    });
}

namespace {

// The panel callback takes no action and returns 0.
int CBF_TEACHP1(QWidget*, int, void*, int, int) {
    return 0;
}

}  // namespace

void CloseTeachPanel() {
    // Clearing goRunning ends the loop started in OpenMeanTeachPanel as well.
    g_run.goRunning = 0;  // also ends a running recording of TEACHP2
    ShowChildPanel(g_ui.datap);
}

void BindMeanTeachPanel() {
    const TeachPanel1Ui& p = g_ui.tp1;
    BindPanel(g_ui.teachp1, CBF_TEACHP1);
    BindPage(
        g_ui.teachp1,
        {
            CommandRow(
                p.capture,
                "Get frame of R,G,B,X,Y,INT \nrespectively R,G,B,s,i,M \nand assign to table. ",
                &CaptureMeanFrame),
            CommandRow(p.undo, "Remove the last frame from table. ", &UndoMeanFrame),
            CommandRow(p.resetTable, "Set all table cells to 0.", &ResetMeanPanel),
            CommandRow(p.teach,
                       "Mean values are assigned to the \nTEACH TABLE row selected \nin the ROW "
                       "No.: function field.",
                       &TeachMeanValuesToRow),
            CommandRow(p.close, kHelpCloseChildPanel, &CloseTeachPanel),
            // Hand-edited cells count.
            CommandRow(p.values, "Table to list the captured values. ", &ComputeMeanValues,
                       EVENT_VAL_CHANGED),
            HelpRow(p.mean, "Table to list the mean values. "),
            HelpRow(p.counter, "Displays the amount of captured frames. "),
            HelpRow(p.maxDeltaXy, "Displays the maximum distance to the mean values."),
            HelpRow(p.maxDeltaInt, "Displays the maximum intensity distance to mean value."),
            HelpRow({p.ctoWith, p.itoWith},
                    "Choose to which value the tolerance \nshould be set in the TEACH TABLE."),
            HelpRow(p.valueCto, "Select CTO respectively siTO respectively TOL. "),
            HelpRow(p.valueIto, "Select ITO respectively MTO. "),
        });
}
