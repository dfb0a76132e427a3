// The scope page and SCOPEP: controls to settings and back, the scan with its indicator, the
// plots of the trace store, the cursor readout and the printed report.

#include <qcustomplot.h>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextCursor>

#include "AppState.h"
#include "Binders.h"
#include "Controls.h"
#include "Events.h"
#include "GraphCursors.h"
#include "Link.h"
#include "PanelControls.h"
#include "PanelImage.h"
#include "Panels.h"
#include "ParameterView.h"
#include "Popups.h"
#include "Report.h"
#include "Scope.h"
#include "ScopeFile.h"
#include "ScopeWire.h"

namespace {

// Trace i of the store is drawn in colour i: red for trace 0, green for trace 1, blue for trace 2.
constexpr std::uint32_t kTraceColors[3] = {0xFF0000, 0x00FF00, 0x0000FF};
constexpr std::uint32_t kDigitalColor = 0x808080;
// Pen width for every line that AddLine draws, analog and digital.
constexpr int kThickLine = 2;

constexpr const char* kMsgNoPicture =
    "THE PICTURE OF THE SCOPE PANEL COULD NOT BE MADE! \nMake sure, that the folder for "
    "temporary files exists and can be written. \nNothing was printed.";
constexpr const char* kMsgPrintOk = "Print successful!";
constexpr const char* kMsgPrintError = "Print error ";

// Shows value with the given number of decimal places (the places first: a spin box rounds
// its value to them).
void ShowDouble(QDoubleSpinBox* display, double value, int decimals) {
    if (!display) return;
    display->setDecimals(decimals);
    SetCtrlVal(display, value);
}

// The scan frequency is derived from the cycle time. Each value gets decimal places chosen from
// the cycle time.
void ShowCycleTime(double cycleMs) {
    ScopePageUi& s = g_ui.scopeSet;
    ShowDouble(s.cycleTime, cycleMs, CycleTimeDecimals(cycleMs));
    ShowDouble(s.scanFreq, ScanFrequency(cycleMs), ScanFrequencyDecimals(cycleMs));
}

// The trigger level is used only by the two edge modes, so it is dimmed in every other mode.
// Pre-trigger is dimmed only for single shot.
void ApplyTriggerModeDimming() {
    ScopePageUi& s = g_ui.scopeSet;
    const int mode = GetCtrlValInt(s.triggerMode);
    const bool edge = mode == kTriggerRisingEdge || mode == kTriggerFallingEdge;
    SetCtrlDimmed(s.triggerLevel, !edge);
    SetCtrlDimmed(s.preTrig, mode == kTriggerSingleShot);
}

// Sample indices 0..kTraceSamples-1 as X. SetScopeAxes sets the analog X axis to 0..kTraceSamples.
QVector<double> SamplePositions() {
    QVector<double> x(static_cast<qsizetype>(kTraceSamples));
    for (std::size_t j = 0; j < kTraceSamples; ++j)
        x[static_cast<qsizetype>(j)] = static_cast<double>(j);
    return x;
}

QVector<double> Values(const std::array<std::uint16_t, kTraceSamples>& samples) {
    QVector<double> y(static_cast<qsizetype>(kTraceSamples));
    for (std::size_t j = 0; j < kTraceSamples; ++j)
        y[static_cast<qsizetype>(j)] = samples[j];
    return y;
}

// Each call adds a new graph, so callers clear the plot first or lines pile up. Digital lines use
// step-left so each level holds until the next sample.
void AddLine(QCustomPlot* plot, const std::array<std::uint16_t, kTraceSamples>& samples,
             std::uint32_t rgb, bool steps) {
    QCPGraph* graph = plot->addGraph();
    graph->setPen(QPen(ColorFromRgb(rgb), kThickLine));
    graph->setLineStyle(steps ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
    graph->setData(SamplePositions(), Values(samples), true);
}

// Keeps the comment box within the bytes the report reads of it.
void LimitCommentLength() {
    QPlainTextEdit* box = g_ui.scopeSet.comment;
    // The limit is in UTF-8 bytes, not characters: text in two-byte characters reaches it after
    // about 511 of them.
    const QByteArray utf8 = box->toPlainText().toUtf8();
    if (static_cast<std::size_t>(utf8.size()) <= kScopeCommentMaxBytes) return;
    const std::string clipped = ClipUtf8(utf8.toStdString(), kScopeCommentMaxBytes);
    // Signals are blocked while the clipped text is set, so setPlainText does not raise
    // textChanged and re-enter this handler.
    const QSignalBlocker block(box);
    box->setPlainText(QString::fromStdString(clipped));
    // The cursor goes to the end of the clipped text, where typing would go on.
    box->moveCursor(QTextCursor::End);
}

// The scan settings as the scope page shows them, in the order the report lists them.
std::vector<ScopeReportSetting> ShownScanSettings() {
    const ScopePageUi& s = g_ui.scopeSet;
    std::vector<ScopeReportSetting> settings;
    for (QWidget* control :
         std::initializer_list<QWidget*>{s.triggerMode, s.triggerLevel, s.preTrig, s.scanRate,
                                         s.recSignal, s.cycleTime, s.scanFreq}) {
        QString shown;
        // Rings give the entry they show, spin boxes their displayed text. Any other control would
        // give an empty value.
        if (auto* ring = qobject_cast<QComboBox*>(control))
            shown = ring->currentText();
        else if (auto* number = qobject_cast<QAbstractSpinBox*>(control))
            shown = number->text();
        settings.push_back({Caption(control).toStdString(), shown.toStdString()});
    }
    return settings;
}

void RunScan() {
    // Settings and their shown texts are taken before the scan. The report then lists what was
    // sent, even if controls change during the wait.
    const DodidSettings settings = ReadDodidSettings();
    std::vector<ScopeReportSetting> shown = ShownScanSettings();
    // When the start request fails nothing more happens: break stays as it was, and the plots and
    // traceSettings are untouched.
    if (SendScanStart(*g_app.link, settings) != 1) return;
    SetCtrlDimmed(g_ui.scopeSet.breakScan, false);
    // ReceiveScanTraces keeps waiting only while this flag stays 1. BreakScan and StopScopeScan
    // clear it.
    g_scope.scanning = 1;
    const ScanResult result =
        ReceiveScanTraces(*g_app.link, settings, g_scope.traces, &g_scope.scanning);
    // On a stopped or failed scan, traceSettings and the plots are left as they were.
    if (result != ScanResult::kComplete) return;
    g_scope.traceSettings = std::move(shown);
    PlotAnalogTraces(0);
    PlotDigitalTraces();
}

// The report from the scope page, the sensor identification and a picture of SCOPEP, printed
// on the printer the operator chooses. It lists the settings of the traces on the graph; before
// the first scan, those the page shows.
void PrintScopeReport() {
    // The panel picture lives in a folder of its own that goes away with this call.
    QTemporaryDir pictureDir;
    const QString picture = pictureDir.filePath(QStringLiteral("ScopePanel.png"));
    // Without a panel picture no report is built or printed.
    if (!pictureDir.isValid() || !SavePanelDisplayToFile(g_ui.scopep, picture)) {
        MessagePopup(QStringLiteral("ERROR"), QString::fromLatin1(kMsgNoPicture));
        return;
    }
    const std::string id = GetCtrlValText(g_ui.conn.sensorId).toStdString();
    const std::string comment = g_ui.scopeSet.comment->toPlainText().toStdString();
    const ScopeReportContent content = BuildScopeReportContent(
        id, comment, g_scope.traceSettings.empty() ? ShownScanSettings() : g_scope.traceSettings);

    Report report;
    for (int field = 0; field < 3; ++field)
        Report_SetHeaderFooter(report, field, QString::fromStdString(content.headerFooter[field]));
    Report_SetBold(report, false);
    Report_SetTextColor(report, ColorFromRgb(0x000000));
    for (const ScopeReportItem& item : content.items) {
        // The font is set for every item, so the 20-point title and 10-point lines each get their
        // own size.
        Report_SetFont(report, QString::fromStdString(content.fontFamily), item.pointSize);
        switch (item.kind) {
            case ScopeReportItem::kLine:
                Report_AppendLine(report, QString::fromStdString(item.text));
                break;
            case ScopeReportItem::kEmptyLine:
                Report_NewLine(report);
                break;
            case ScopeReportItem::kPanelImage:
                Report_AppendImageFile(report, picture, QString::fromStdString(item.text));
                break;
        }
    }

    QPrinter printer(QPrinter::HighResolution);
    // A cancelled print dialog ends here, without a message.
    if (!PrintDialogPopup(&printer)) return;
    // A result of 0 from Report_Print is taken as success; any other value shows the error
    // message.
    const bool printed = Report_Print(report, printer) == 0;
    MessagePopup(QStringLiteral("Info!"),
                 QString::fromLatin1(printed ? kMsgPrintOk : kMsgPrintError));
}

void GetCycleTime() {
    // A failed request gives 0.0, which is stored, shown and used by the cursor readout like a
    // measured value.
    g_scope.cycleTime = MeasureCycleTime(*g_app.link);
    ShowCycleTime(g_scope.cycleTime);
    RefreshCursorReadout();
}

void Scan() {
    // The axes are set before the scan, so the Y range fits the signal being recorded.
    SetScopeAxes();
    SetCtrlVisible(g_ui.scope.scanIndicator, true);
    ShowChildPanel(g_ui.scopep);
    RunScan();
    // The panels may have gone while the scan waited (the program is ending).
    if (g_ui.scope.scanIndicator) SetCtrlVisible(g_ui.scope.scanIndicator, false);
}

void BreakScan() {
    SendScanBreak(*g_app.link);
    // The break request goes out first; clearing the flag then makes the waiting scan return
    // kStopped at its next look.
    g_scope.scanning = 0;
}

void ShowDataPanel() {
    ShowChildPanel(g_ui.datap);
}

void PlotSelectedSignal() {
    // The ring's value picks the traces: 0 draws all three, 1..3 draw only that trace.
    PlotAnalogTraces(GetCtrlValInt(g_ui.scope.signal));
}

void ClearComment() {
    SetCtrlVal(g_ui.scopeSet.comment, QString());
}

// The SCOPEP panel callback handles no event and always returns 0.
int CBF_SCOPEP(QWidget*, int, void*, int, int) {
    return 0;
}

}  // namespace

DodidSettings ReadDodidSettings() {
    const ScopePageUi& s = g_ui.scopeSet;
    auto word = [](const QWidget* control) {
        // Each control's value is cast to a 16-bit word before it goes into the settings sent with
        // the scan.
        return static_cast<std::uint16_t>(GetCtrlValInt(control));
    };
    DodidSettings settings;
    settings.triggerMode = word(s.triggerMode);
    settings.preTrigger = word(s.preTrig);
    settings.triggerLevel = word(s.triggerLevel);
    settings.scanRate = word(s.scanRate);
    settings.recSignal = word(s.recSignal);
    return settings;
}

void SetScopeAxes() {
    QCustomPlot* graph = g_ui.scope.graph;
    if (!graph) return;
    // The Y maximum depends on the recorded signal chosen on the page and on the shown
    // calculation-mode word.
    const double yMax = ScopeYMaximum(
        static_cast<std::uint16_t>(GetCtrlValInt(g_ui.scopeSet.recSignal)), ShownWord(kPwCalcMode));
    graph->xAxis->setRange(0.0, static_cast<double>(kTraceSamples));
    graph->yAxis->setRange(0.0, yMax);
    graph->replot(QCustomPlot::rpQueuedReplot);
    RefreshCursorReadout();
}

void RefreshCursorReadout() {
    const ScopePanelUi& p = g_ui.scope;
    if (!p.graph) return;
    const auto scanRate = static_cast<std::uint16_t>(GetCtrlValInt(g_ui.scopeSet.scanRate));
    ScopeCursors cursors;
    // Both cursors are read from the analog graph. The digital graph takes only their X, with Y
    // set to 0.
    GetGraphCursor(p.graph, 1, &cursors.x1, &cursors.y1);
    GetGraphCursor(p.graph, 2, &cursors.x2, &cursors.y2);
    SetGraphCursor(p.digitalGraph, 1, cursors.x1, 0.0);
    SetGraphCursor(p.digitalGraph, 2, cursors.x2, 0.0);
    // The digital graph shows the samples the analog graph shows: it follows its zoom.
    p.digitalGraph->xAxis->setRange(p.graph->xAxis->range());
    p.digitalGraph->replot(QCustomPlot::rpQueuedReplot);
    // Delta X comes from the cursor positions, the stored cycle time and the scan rate on the
    // page.
    const CursorReadout readout = ComputeCursorReadout(cursors, g_scope.cycleTime, scanRate);
    ShowDouble(p.deltaX, readout.deltaX, readout.deltaXDecimals);
    SetCtrlVal(p.deltaY, readout.deltaY);
}

void PlotAnalogTraces(int signal) {
    QCustomPlot* graph = g_ui.scope.graph;
    if (!graph) return;
    graph->clearGraphs();
    for (int i = 0; i < 3; ++i) {
        // Example: signal 2 draws only trace 1, in green; signal 0 draws traces 0, 1 and 2.
        if (signal == 0 || signal == i + 1)
            AddLine(graph, g_scope.traces.trace[static_cast<std::size_t>(i)], kTraceColors[i],
                    false);
    }
    graph->replot(QCustomPlot::rpQueuedReplot);
}

void PlotDigitalTraces() {
    QCustomPlot* graph = g_ui.scope.digitalGraph;
    if (!graph) return;
    graph->clearGraphs();
    // Both digital arrays are drawn in the same grey as step lines.
    AddLine(graph, g_scope.traces.digitalUpper, kDigitalColor, true);
    AddLine(graph, g_scope.traces.digitalLower, kDigitalColor, true);
    graph->replot(QCustomPlot::rpQueuedReplot);
}

void StopScopeScan() {
    // Only the flag is cleared: no break request is sent, unlike BreakScan.
    g_scope.scanning = 0;
}

void BindScopeCallbacks() {
    ScopePageUi& s = g_ui.scopeSet;
    // The page is taken as the parent widget of the scan button.
    QWidget* page = s.scan->parentWidget();
    BindPage(
        page,
        {
            CommandRow(s.getCycleTime,
                       "Get cycle time from sensor. \nDon't interrupt the sensor for 8 seconds "
                       "\nthen press the button.",
                       WithButtonsDimmed<&GetCycleTime>),
            HelpRow(s.scanFreq,
                    "Sensor scanfrequency. \nDon't interrupt the sensor for 8 seconds \nthen press "
                    "the button."),
            CommandRow(
                s.triggerMode,
                "Select trigger mode! \nSINGLE SHOT: Data recording starts after pushing SCAN. "
                "\nRISING EDGE: Data recording starts when blue line goes higher than TRIGGER "
                "LEVEL. \nFALLING EDGE: Data recording starts when blue line goes lower than "
                "TRIGGER LEVEL. \nINTERNAL C-No.0: Data recording starts when color number 0 is "
                "detected. \nEXTERNAL IN0: Data recording starts when IN0 goes high.",
                &ApplyTriggerModeDimming),
            HelpRow(s.recSignal, "Select the signal which should be recorded."),
            HelpRow(s.preTrig,
                    "Number of recorded values \nwhich are stored before trigger occured."),
            HelpRow(s.triggerLevel, "Record starts when blue line passes TRIGGER LEVEL."),
            CommandRow(s.scanRate, "Record a value every SCAN RATE scan.", &RefreshCursorReadout),
            CommandRow(s.scan, "Start data recording and display the result in the graph.",
                       WithButtonsDimmed<&Scan>),
            CommandRow(s.breakScan, "Break data recording.", WithButtonsDimmed<&BreakScan>),
            CommandRow(s.print, "Print settings,scope graph and comment.", &PrintScopeReport),
            CommandRow(s.comment, nullptr, &ClearComment, EVENT_RIGHT_DOUBLE_CLICK),
        });

    // The limit runs on every text change, typing and pasting included.
    QObject::connect(s.comment, &QPlainTextEdit::textChanged, s.comment, &LimitCommentLength);

    ScopePanelUi& p = g_ui.scope;
    BindPage(
        g_ui.scopep,
        {
            CommandRow(p.close, kHelpCloseChildPanel, &ShowDataPanel),
            CommandRow(p.signal, "Select a signal which should be displayed in the graph.",
                       &PlotSelectedSignal),
            CommandRow(p.graph,
                       "Displays record results.\nRed line is RED or X or s. \nGreen line is GREEN "
                       "or Y or i. \nBlue line is BLUE or INT or M. \n\nUpdate display deltaX and "
                       "deltaY by moving the cursors. \nZoom in: <Ctrl>+Left Mouse Button (drag to "
                       "select).\nZoom out: Press ZOOM 1:1.",
                       &RefreshCursorReadout, EVENT_VAL_CHANGED),
            CommandRow(p.graph, nullptr, &RefreshCursorReadout, EVENT_ZOOM),
            HelpRow(p.deltaX,
                    "Show delta X in [ms]. \nThe calculation is based on the cycle time shown\nin "
                    "the display [ms] and the value of ScanRate."),
            HelpRow(p.deltaY, "Show delta Y in [digit]."),
            CommandRow(
                p.zoom11,
                "Zoom in: <Ctrl>+Left Mouse Button (drag to select).\nZoom out: Press ZOOM 1:1.",
                &SetScopeAxes),
        });

    // The panel callback is bound after the control rows of SCOPEP.
    BindPanel(g_ui.scopep, CBF_SCOPEP);

    // The trigger-level and pre-trigger controls follow the mode the ring shows from the start.
    ApplyTriggerModeDimming();
    // The page shows whatever cycle time g_scope holds when the callbacks are bound.
    ShowCycleTime(g_scope.cycleTime);
}
