#pragma once
// Live measurement: the GO loop that polls the sensor for data frames, the current data frame,
// and the displays and graphs that show each frame. Works on the panels of g_ui.

#include <QObject>
#include <cstdint>
#include <functional>
#include <vector>

#include "AcquisitionPolicies.h"
#include "Commands.h"
#include "DataFrame.h"
#include "LiveMath.h"
#include "TeachClassify.h"

class QCPAxis;
class QCustomPlot;
class QWidget;

// The current measurement, overwritten in place by every good data-frame reply.
extern DataFrame g_dataFrame;
// max - min of the raw words 11..13 of the last frame shown (for the white calibration).
extern std::uint16_t g_rawSpread;
// Data frames shown since the program started (counts every frame the GO loop displayed).
extern std::uint32_t g_goFramesShown;
// Called after each frame the GO loop displayed, when set (measuring tools time the frames
// with it); the program leaves it unset.
extern void (*g_goFrameShownHook)();
// The parties besides the displays that take the frames GO and the recordings read: each good
// frame (not the repeat after an error reply) and the end of each run. The window holds one,
// a child of its main panel that the application's wiring makes and fills; a window without
// one shows its frames and keeps nothing else.
class FrameParties : public QObject {
  public:
    explicit FrameParties(QObject* owner);
    std::vector<std::function<void(const DataFrame& frame)>> frameRead;
    std::vector<std::function<void()>> ended;
    // GO's good frames alone, each with its number in the run (0 opens a run): the statistics
    // that follow GO.
    std::vector<std::function<void(const DataFrame& frame, std::uint64_t index)>> goFrame;

    void Frame(const DataFrame& frame) const;
    void GoFrame(const DataFrame& frame, std::uint64_t index) const;
    void End() const;
};
// The window's parties (the main panel's), nullptr when it has none.
FrameParties* WindowFrameParties();
// Strip-chart histories of the last 100 frames.
extern GraphHistory g_graphHistory;
// Bounds of the taught regions as the last PlotTaughtRegions computed them.
extern TaughtBounds g_graphBounds;
// Colour of the last frame (0xRRGGBB), for the automatic row colour.
extern std::uint32_t g_currentColor;

// Colour (0xRRGGBB) of teach row 0..63, the outline of its taught region. The table
// attributes install their row colour list here; until then the colour shown in the teach
// table's colour column is used.
using RowColorLookup = std::uint32_t (*)(int row);
extern RowColorLookup g_rowColorLookup;

// Sets the GO-running flag and polls data frames until a party clears it or a failure ends
// the run (see the policy's row in AcquisitionPolicies.h): a pending SEND, then a pending GET
// before each frame, then command 8; each good reply is shown. The transaction in progress
// always completes; the displays keep the last frame. CALCULATE runs it with its own row.
void RunGoLoop(const AcquisitionPolicy& policy = kGoAcquisition);

// The raw words 11..13 and their spread on the white calibration page; keeps g_rawSpread.
void ShowRawRgb();

// A good data frame came in: the link works, so a STATUS that still reads "TIMEOUT!" from an
// earlier failure shows the sensor's identification again (the firmware text of the last
// successful firmware read). Any other status (the identification, "TRY TO CONNECT!") stays.
// Every loop over data frames (GO, the recorder, the recorded-value teach, the white
// measurement) calls it after each good one.
void ShowLinkWorking();

// Every display, the colour indicator and the output LEDs from g_dataFrame, then
// PushGraphHistory.
void UpdateLiveDisplays();
void PushGraphHistory();
// Re-plots the strip charts from the histories and moves the 2D or 3D graphs (by the
// calculation mode control). Paints are queued: a burst of refreshes costs one paint.
void RefreshGraphs();
void Update2DGraphs();
void Update3DGraphs();
// Redraws the 64 taught regions (row colours, transparent fill) and the intensity band, and
// recomputes g_graphBounds. The only place where the taught regions change.
void PlotTaughtRegions();
void PlotSelectedIntensityBand();

// The rows of the teach table as shown (controls, not yet captured) whose regions overlap: the
// shared region of each pair filled in the graphs of the calculation mode (2D: the colour
// plane; 3D: the three projections), the value cells of each such row marked with the rows it
// overlaps in their tool tips, and the pairs listed under the table. Run by PlotTaughtRegions
// and after the mode rules, so the marking follows every edit.
void ShowTaughtOverlaps();
// Points of a replayed record file in the graphs of the calculation mode the table was
// prepared for, each in the colour of the row the replay gave it (grey without a row); a long
// file is thinned evenly. The table is kept: a replay's result holds only for the table that
// classified it, so ShowTaughtOverlaps takes the result away (ClearReplayResult) as soon as the
// table shown would classify differently (an edit, GET, a file load, a mode change).
void PlotReplayedPoints(const std::vector<ClassifiedPoint>& points,
                        const EvaluationTable& classifiedWith);
// Takes a replay's result away: its points in the graphs and its summary and table on the
// teach page.
void ClearReplayResult();

// Autoscaling of a chart's value axis, kept on the axis itself: the live displays switch it
// (left click manual, double click autoscale) and a mode change only rescales manual axes.
void SetAxisAutoscale(QCPAxis* axis, bool autoscale);
bool IsAxisAutoscaled(const QCPAxis* axis);
// The INT page's three strip charts, when their axes are manual, get the full range of the
// calculation mode: s, i, M 0..10000, 0..5000, 0..1200; X, Y, INT 0..4096 each.
void ApplyCoordinateChartRanges(bool siMode);

// GRAPHP: shows the graph of the selected signal (any unknown selection shows RED).
void ShowSelectedSignalGraph();
// GRAPHP per recorded sample: the seven displays and one segment per signal graph from the
// previous sample to this one; then the sample counter advances.
void UpdateSignalGraphPanel();
// Clears the seven graphs, sets the sample counter and both remembered sample numbers to 0
// and both remembered values of each signal to its current value.
void ResetSignalGraphPanel();
// Sample counter of the signal graphs (the recorder reads it).
int SignalGraphSampleCount();

// Asks for a repaint of plot. Repaints are gathered and done at most once per paint interval
// (about 40 per second), and only for plots that are on screen; a hidden plot is repainted
// when it is shown. So a burst of frames costs one paint, however fast the sensor answers.
void QueuePlotPaint(QCustomPlot* plot);

// Binds GO, STOP, every live display and graph, GRAPHP and the two big display panels.
void BindLiveCallbacks();
