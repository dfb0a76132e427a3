// The recorder page: the record file, the record modes and their loops. Every loop sleeps in
// the event loop between frames, so STOP, the mode ring and closing the main window end it
// by clearing the shared running flag.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "AppState.h"
#include "Binders.h"
#include "Clock.h"
#include "Controls.h"
#include "Events.h"
#include "Link.h"
#include "Live.h"
#include "PanelControls.h"
#include "Panels.h"
#include "Popups.h"
#include "Recorder.h"
#include "RecorderFile.h"
#include "RecorderMath.h"
#include "RecorderSession.h"
#include "RunState.h"

namespace {

enum RecordMode : int {
    kModeFixedCount = 0,
    kModeContinuous = 1,
    kModeManual = 2,
    kModeTriggered = 3
};

constexpr std::uint32_t kRecordingRed = 0xFF0000;

constexpr const char* kAttention = "ATTENTION!";
constexpr const char* kInfo = "INFO!";
constexpr const char* kMsgNoFile = "No filename was selected! \nRecording will not be done! ";
constexpr const char* kMsgFileExists = "File already exist! \nDo you want to select existing file?";
constexpr const char* kMsgNotOpened =
    " Make sure, that the file is not opened by any other program. \n Otherwise it can not be "
    "saved.";
constexpr const char* kMsgRightFile = "Are you sure, that you have selected the right file name?";
constexpr const char* kMsgSaved = "File has been saved!";
constexpr const char* kMsgPathTooLong =
    "The path of the selected file is too long! \nRecording will not be done! ";

constexpr const char* kHelpStartRecord = "Start data record.";

// Frames recorded in the fixed-count and manual modes.
std::uint16_t g_recordCount = 0;

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

int SelectedRecordMode() {
    return GetCtrlValInt(g_ui.recorder.mode);
}

std::uint16_t NumberOfValues() {
    return static_cast<std::uint16_t>(GetCtrlValInt(g_ui.recorder.values));
}

// The sensor identification text as the operator typed it on the connection page.
std::string PanelId() {
    QWidget* field = g_ui.conn.sensorId ? g_ui.conn.sensorId : g_ui.recorder.sensorId;
    return field ? GetCtrlValText(field).toStdString() : std::string();
}

// Read-only ("indicator") state of a control: it shows its value but takes no input.
void SetIndicatorMode(QWidget* control, bool indicator) {
    if (!control) return;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        spin->setReadOnly(indicator);
        return;
    }
    control->setAttribute(Qt::WA_TransparentForMouseEvents, indicator);
    control->setFocusPolicy(indicator ? Qt::NoFocus : Qt::StrongFocus);
}

// A frame that is in g_dataFrame: the signal graph panel, the live displays and graphs.
void ShowRecordedFrame() {
    UpdateSignalGraphPanel();
    UpdateLiveDisplays();
    RefreshGraphs();
}

// How a recording ends: the save confirmation, or the warning when a line was lost (which
// ended the recording at once).
void ReportRecordingEnd(const RecordSession& session) {
    if (session.linesFailed > 0)
        MessagePopup(Q(kAttention), LinesNotWrittenText(session.path, session.linesFailed));
    else
        MessagePopup(Q(kInfo), Q(kMsgSaved));
}

// A recording starts only when its lines can be written; otherwise the operator is told and
// nothing else happens.
bool RecordFileReady() {
    if (RecordFileWritable(g_recordFilePath)) return true;
    MessagePopup(Q(kAttention), RecordFileNotWritableText(g_recordFilePath));
    return false;
}

// A new or empty record file gets its header before the first line.
bool RecordLinesStarted() {
    if (StartRecordLines(g_recordFilePath, kProgramTitle, PanelId())) return true;
    MessagePopup(Q(kAttention), HeaderNotWrittenText(g_recordFilePath));
    return false;
}

// Writes the line of a frame that came in and shows it.
RecordingSink RecordingSinkOf(RecordSession& session) {
    RecordingSink sink;
    sink.line = [&session,
                 parties = QPointer<FrameParties>(WindowFrameParties())](const DataFrame& frame) {
        g_dataFrame = frame;
        ShowLinkWorking();
        if (parties) parties->Frame(frame);
        ShowRecordedFrame();
        return AppendRecordLine(session, frame);
    };
    return sink;
}

void StartRecordFile(const QString& path, bool replace) {
    g_recordFilePath = path;
    SetCtrlVal(g_ui.recorder.filePath, path);
    if (!WriteRecordHeader(path, kProgramTitle, PanelId(), replace))
        MessagePopup(Q(kAttention), HeaderNotWrittenText(path));
}

void ChooseRecordFile() {
    const QString directory = QFileInfo(g_recordFilePath).absolutePath();
    const FileSelection choice = FileSelectPopup(
        directory, Q(kRecordFileName), QStringLiteral("*.dat"), QStringLiteral("FILENAME!"), true);
    if (choice.result == kFileSelectCancelled || choice.path.isEmpty()) {
        MessagePopup(Q(kAttention), Q(kMsgNoFile));
        return;
    }
    if (choice.path.size() > kRecordPathMax) {
        MessagePopup(Q(kAttention), Q(kMsgPathTooLong));
        return;
    }
    if (choice.result == kFileSelectExisting) {
        if (ConfirmPopup(Q(kAttention), Q(kMsgFileExists)) != 1) return;
        MessagePopup(Q(kAttention), Q(kMsgNotOpened));
        StartRecordFile(choice.path, true);
        return;
    }
    StartRecordFile(choice.path, false);
}

// Modes 0 and 1: one data frame per interval until the count is reached (mode 0) or a party
// clears the running flag.
void TimedRecording() {
    RecorderPageUi& r = g_ui.recorder;
    if (!RecordFileReady()) return;
    if (ConfirmPopup(Q(kAttention), Q(kMsgRightFile)) != 1) return;
    MessagePopup(Q(kAttention), Q(kMsgNotOpened));
    if (!RecordLinesStarted()) return;
    for (QWidget* w : {static_cast<QWidget*>(r.interval), static_cast<QWidget*>(r.values),
                       static_cast<QWidget*>(r.start)})
        SetIndicatorMode(w, true);
    SetBackgroundColor(r.start, kRecordingRed);

    g_run.goRunning = 1;
    g_recordCount = 0;
    UpdateRecordTime();
    SetCtrlVal(r.frameCounter, 0.0);
    const double interval = GetCtrlValDouble(r.interval);
    const std::uint16_t values = NumberOfValues();
    const bool fixedCount = SelectedRecordMode() == kModeFixedCount;
    RecordSession session{g_recordFilePath};
    RecordingSink sink = RecordingSinkOf(session);
    sink.progress = [&r, values](std::uint32_t passes) {
        switch (SelectedRecordMode()) {
            case kModeFixedCount:
                g_recordCount = static_cast<std::uint16_t>(passes);
                SetCtrlVal(r.recordedValues, static_cast<int>(g_recordCount));
                SetCtrlVal(r.remaining, static_cast<int>(values) - static_cast<int>(g_recordCount));
                break;
            case kModeContinuous:
                SetCtrlVal(r.frameCounter, static_cast<double>(passes));
                break;
            default:
                break;
        }
    };
    // At least one frame is recorded, also when zero values were asked for.
    const std::uint32_t count = fixedCount ? std::max<std::uint32_t>(values, 1) : 0;
    RunTimedRecording(*g_app.link, interval, count, sink, g_run.goRunning);
    if (const FrameParties* parties = WindowFrameParties()) parties->End();

    ReportRecordingEnd(session);
    for (QWidget* w : {static_cast<QWidget*>(r.interval), static_cast<QWidget*>(r.values),
                       static_cast<QWidget*>(r.start)})
        SetIndicatorMode(w, false);
    SetBackgroundColor(r.start, kButtonGrey);
}

void RecordTriggeredFrames();

// Mode 3: the sensor sends a frame on every trigger event until STOP, the mode ring or a
// failure clears the running flag; the triggered output is switched off in every case.
void TriggeredRecording() {
    if (!RecordFileReady()) return;
    if (ConfirmPopup(Q(kAttention), Q(kMsgRightFile)) != 1) return;
    RunWithButtonsDimmed(&RecordTriggeredFrames);
}

// The triggered recording once the operator confirmed the file, with the buttons dimmed.
void RecordTriggeredFrames() {
    RecorderPageUi& r = g_ui.recorder;
    MessagePopup(Q(kAttention), Q(kMsgNotOpened));
    if (!RecordLinesStarted()) return;
    SetBackgroundColor(r.startTrig, kRecordingRed);

    RecordSession session{g_recordFilePath};
    RecordingSink sink = RecordingSinkOf(session);
    sink.progress = [&r](std::uint32_t lines) {
        SetCtrlVal(r.frameCounter, static_cast<double>(lines));
    };
    RunTriggeredRecording(*g_app.link, 0, sink, g_run.goRunning);
    if (const FrameParties* parties = WindowFrameParties()) parties->End();

    ReportRecordingEnd(session);
    SetBackgroundColor(r.startTrig, kButtonGrey);
}

// Mode 2: the current values as they stand, with the present date and time. Only a line that
// reached the file is counted and drawn on the signal graphs; one that did not is reported as
// a recording reports its lost lines.
void RecordManually() {
    RecordSession session{g_recordFilePath};
    if (!StartRecordLines(session.path, kProgramTitle, PanelId()) ||
        !AppendRecordLine(session, g_dataFrame)) {
        MessagePopup(Q(kAttention), LinesNotWrittenText(session.path, 1));
        return;
    }
    UpdateSignalGraphPanel();
    ++g_recordCount;
    SetCtrlVal(g_ui.recorder.recordedValues, static_cast<int>(g_recordCount));
}

// The timed modes start on a new signal graph.
void StartTimedRecording() {
    ResetSignalGraphPanel();
    TimedRecording();
}

void StopRecording() {
    g_run.goRunning = 0;
}

void RecordOneFrameManually() {
    SetCtrlDimmed(g_ui.recorder.manual, true);
    RecordManually();
    SetCtrlDimmed(g_ui.recorder.manual, false);
}

// A new record mode ends any recording and starts its count and signal graph afresh.
void ChangeRecordMode() {
    g_run.goRunning = 0;
    const int mode = SelectedRecordMode();
    if (mode == kModeManual) {
        SetCtrlVal(g_ui.recorder.recordedValues, 0);
        g_recordCount = 0;
    }
    if (mode == kModeFixedCount) UpdateRecordTime();
    ResetSignalGraphPanel();
    ApplyRecordMode();
}

}  // namespace

void ApplyRecordMode() {
    const RecorderPageUi& r = g_ui.recorder;
    const int mode = SelectedRecordMode();
    const bool fixed = mode == kModeFixedCount;
    const bool continuous = mode == kModeContinuous;
    const bool manual = mode == kModeManual;
    const bool triggered = mode == kModeTriggered;
    SetCtrlVisible(r.interval, fixed || continuous);
    SetCtrlVisible(r.values, fixed);
    for (QWidget* w : {static_cast<QWidget*>(r.recordTimeHeading), static_cast<QWidget*>(r.days),
                       static_cast<QWidget*>(r.hours), static_cast<QWidget*>(r.minutes),
                       static_cast<QWidget*>(r.seconds)})
        SetCtrlVisible(w, fixed);
    SetCtrlVisible(r.recordedValues, fixed || manual);
    SetCtrlVisible(r.remaining, fixed);
    SetCtrlVisible(r.frameCounter, continuous || triggered);
    SetCtrlVisible(r.start, fixed || continuous);
    SetCtrlVisible(r.stop, fixed || continuous || triggered);
    SetCtrlVisible(r.startTrig, triggered);
    SetCtrlVisible(r.manual, manual);
}

void UpdateRecordTime() {
    const RecorderPageUi& r = g_ui.recorder;
    double interval = GetCtrlValDouble(r.interval);
    const std::uint16_t values = NumberOfValues();
    SetCtrlVal(r.recordedValues, 0);
    SetCtrlVal(r.remaining, static_cast<int>(values));
    if (!(interval >= kMinRecordInterval)) {
        interval = kMinRecordInterval;
        SetCtrlVal(r.interval, interval);
    }
    const RecordTime t = SplitRecordTime(interval, values);
    SetCtrlVal(r.days, t.days);
    SetCtrlVal(r.hours, t.hours);
    SetCtrlVal(r.minutes, t.minutes);
    SetCtrlVal(r.seconds, t.seconds);
}

void RecorderPageShown() {
    ApplyRecordMode();
    if (SelectedRecordMode() == kModeFixedCount) UpdateRecordTime();
}

void BindRecorderCallbacks() {
    QWidget* panel = g_ui.mainp;
    const RecorderPageUi& r = g_ui.recorder;
    BindPage(
        panel,
        {
            CommandRow(r.selectFile, "Select a record file for data save. ", &ChooseRecordFile),
            HelpRow(r.filePath, "Shows the path of the record file. "),
            CommandRow(r.mode, "Select how to record data frame. ", &ChangeRecordMode),
            CommandRow(
                r.interval,
                "Choose a interval in secondes for recording. \nMinimum interval is 0,25 second.",
                &UpdateRecordTime),
            CommandRow(r.values, "Choose how many data frames should be recorded. ",
                       &UpdateRecordTime),
            HelpRow({r.days, r.hours, r.minutes, r.seconds},
                    "Displays the time for recording \nwhen all VALUES will be recorded."),
            HelpRow(r.recordedValues, "Displays how many values are already recorded."),
            HelpRow(r.remaining, "Displays how many values remain to be recorded."),
            CommandRow(r.start, kHelpStartRecord, WithButtonsDimmed<&StartTimedRecording>),
            CommandRow(r.stop, "Stop data record.", &StopRecording),
            CommandRow(r.startTrig, kHelpStartRecord, &TriggeredRecording),
            CommandRow(r.manual, "Record one frame manually \nand append to existing file. ",
                       &RecordOneFrameManually),
        });
}
