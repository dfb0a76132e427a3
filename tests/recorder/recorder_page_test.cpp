// The recorder page on the real panels: the controls of each mode, the record time, the
// choice of the record file, and the four ways of recording against the simulated sensor.

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "Controls.h"
#include "Events.h"
#include "Link.h"
#include "Live.h"
#include "PanelControls.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "Recorder.h"
#include "RecorderFile.h"
#include "RunState.h"
#include "support/ScriptedPanelsFixture.h"
#include "support/SimLinkFixture.h"
#include "support/SimTrace.h"
#include "support/TextFiles.h"

namespace {

using Strings = std::vector<std::string>;
using Words4 = std::array<int, 4>;

// The last header line. RecordLines starts reading lines right after it, so it must match the
// written titles byte for byte.
constexpr const char* kTitles =
    "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tdelta C\tCOLOR\tGROUP\tTRIGGER\tTEMP\r\n";
// Popup titles and texts are compared verbatim, so their spaces, line breaks and punctuation must
// stay exactly as the page shows them.
const QString kAttention = QStringLiteral("ATTENTION!");
const QString kInfo = QStringLiteral("INFO!");
const QString kSaved = QStringLiteral("File has been saved!");
const QString kNotOpened = QStringLiteral(
    " Make sure, that the file is not opened by any other program. \n Otherwise it can not be "
    "saved.");
const QString kRightFile =
    QStringLiteral("Are you sure, that you have selected the right file name?");

// The record lines of a file: everything after the column titles (or the whole file when it
// has no header), split at CR LF.
Strings RecordLines(const std::string& text) {
    Strings lines;
    std::size_t at = text.find(kTitles);
    // Without titles the whole text counts as lines. With titles, reading skips past their full
    // length, CR LF included.
    at = at == std::string::npos ? 0 : at + std::string(kTitles).size();
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            // A last piece without CR LF gets a marker appended. Line counts still include it, but
            // the shape check in LineWords and any exact comparison fail on it.
            lines.push_back(text.substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// RED, GREEN, BLUE and X of a record line (after date and time); checks the line's shape.
Words4 LineWords(const std::string& line) {
    // Expected shape: dd-dd-dddd, a tab, hh:mm:ss, then exactly 11 tab-separated integers. Only
    // the integers may be negative, which is needed for delta C.
    static const QRegularExpression shape(
        QStringLiteral("^\\d\\d-\\d\\d-\\d{4}\\t\\d\\d:\\d\\d:\\d\\d(\\t-?\\d+){11}$"));
    const QString text = QString::fromStdString(line);
    EXPECT_TRUE(shape.match(text).hasMatch()) << line;
    const QStringList fields = text.split(QLatin1Char('\t'));
    Words4 w{};
    // Fields 2 to 5 hold RED, GREEN, BLUE and X. The bound keeps a short line from reading past
    // its fields, and a word that is not there stays 0.
    for (int i = 0; i < 4 && i + 2 < fields.size(); ++i)
        w[static_cast<std::size_t>(i)] = fields[i + 2].toInt();
    return w;
}

std::vector<Words4> FileWords(const QString& path) {
    std::vector<Words4> words;
    for (const std::string& line : RecordLines(ReadAll(path)))
        words.push_back(LineWords(line));
    return words;
}

// Runs the real panels against the simulated link. Each test gets a fresh record file path in its
// own temporary folder, and that file does not exist until something writes it.
class Recorder : public ScriptedPanelsFixture<SimLinkFixture> {
  protected:
    QTemporaryDir dir;
    QString recordPath;
    std::vector<std::unique_ptr<QTimer>> watches;

    void SetUp() override {
        ScriptedPanelsFixture<SimLinkFixture>::SetUp();
        // Nothing is bound when the base setup has already failed.
        if (HasFatalFailure()) return;
        BindParameterCallbacks();
        BindLiveCallbacks();
        BindRecorderCallbacks();
        recordPath = dir.filePath(QStringLiteral("RecordFile.dat"));
        // The global record path points into the temporary folder, so no test writes outside it.
        g_recordFilePath = recordPath;
        g_dataFrame = DataFrame{};
        // An empty sensor id gives headers without the PANEL ID line. Tests that want that line
        // set the id themselves.
        SetCtrlVal(g_ui.conn.sensorId, "");
    }

    void TearDown() override {
        // The watch timers go before the base teardown, so no step runs against panels being torn
        // down.
        watches.clear();
        ScriptedPanelsFixture<SimLinkFixture>::TearDown();
    }

    // Runs step on every pass of the event loop while a recording runs.
    void Watch(std::function<void()> step) {
        // A 1 ms timer fires whenever the event loop runs, including inside a recording started by
        // FireEvent. The step itself must therefore check that a recording runs. The timer lives
        // in watches until they are cleared.
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(1);
        QObject::connect(timer.get(), &QTimer::timeout, std::move(step));
        timer->start();
        watches.push_back(std::move(timer));
    }

    static void SelectMode(int mode) {
        SetCtrlVal(g_ui.recorder.mode, mode);
        // Setting the ring alone changes nothing on the page. The commit event runs the mode
        // callback that shows and hides the controls.
        FireEvent(g_ui.recorder.mode, EVENT_COMMIT);
    }

    // A timed recording of `values` frames a quarter of a second apart, its question answered
    // with YES; returns when it has ended.
    void RecordTimed(int values) {
        SelectMode(0);
        SetCtrlVal(g_ui.recorder.interval, 0.25);
        SetCtrlVal(g_ui.recorder.values, values);
        // The YES answer is queued before START, because the question comes from inside the start
        // callback. FireEvent returns only after the recording has ended.
        popups->AnswerConfirm(1);
        FireEvent(g_ui.recorder.start, EVENT_COMMIT);
    }

    // The first four data words of every frame with the trace tag ("REP cmd=8", "FRM cmd=8").
    std::vector<Words4> TracedWords(const QString& tag) { return TracedFrameWords<int>(sim, tag); }

    // The buttons' state as a recording runs, taken once from inside the loop.
    struct Running {
        // seen stays false until Snapshot has run inside the loop. Tests assert it before trusting
        // the other values.
        bool seen = false;
        std::uint32_t startColor = 0, startTrigColor = 0;
        bool intervalReadOnly = false, valuesReadOnly = false;
        bool goDimmed = false, startTrigDimmed = false, stopDimmed = true;
    };
    static Running Snapshot() {
        const RecorderPageUi& r = g_ui.recorder;
        return {true,
                BackgroundColor(r.start),
                BackgroundColor(r.startTrig),
                r.interval->isReadOnly(),
                r.values->isReadOnly(),
                IsCtrlDimmed(g_ui.main.go),
                IsCtrlDimmed(r.startTrig),
                IsCtrlDimmed(r.stop)};
    }
};

// ---- the page alone -------------------------------------------------------------------

TEST_F(Recorder, EachModeShowsItsControlsAndHidesTheOthers) {
    const RecorderPageUi& r = g_ui.recorder;
    // The order here fixes the column order of the table below.
    const std::vector<QWidget*> controls = {
        r.interval, r.values,  r.recordTimeHeading, r.days,      r.hours,
        r.minutes,  r.seconds, r.recordedValues,    r.remaining, r.frameCounter,
        r.start,    r.stop,    r.startTrig,         r.manual};
    // Columns as above: interval, values, the record-time heading and its four displays,
    // recorded, remaining, frame counter, START, STOP, START TRIG, MANUAL.
    const std::vector<std::vector<int>> shown = {
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0},
        {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0},
    };
    // The modes are visited in an order where each follows a different mode and mode 0 comes
    // twice. This shows that what is visible depends only on the chosen mode.
    for (int mode : {3, 0, 2, 1, 0}) {
        SelectMode(mode);
        for (std::size_t i = 0; i < controls.size(); ++i)
            EXPECT_EQ(!controls[i]->isHidden(), shown[static_cast<std::size_t>(mode)][i] == 1)
                << "mode " << mode << ", control " << controls[i]->objectName().toStdString();
        // The file choice and its path stay visible in every mode.
        EXPECT_FALSE(r.selectFile->isHidden());
        EXPECT_FALSE(r.filePath->isHidden());
    }
    // Opening the page applies the mode set on the ring, whatever was shown before.
    SetCtrlVal(r.mode, 2);
    RecorderPageShown();
    EXPECT_FALSE(r.manual->isHidden());
    EXPECT_TRUE(r.start->isHidden());
}

TEST_F(Recorder, RecordTimeFollowsIntervalAndValues) {
    const RecorderPageUi& r = g_ui.recorder;
    struct Case {
        double interval;
        int values;
        double shownInterval;
        int days, hours, minutes;
        double seconds;
    } cases[] = {
        {0.1, 1000, 0.25, 0, 0, 4, 10.0},  // raised to the minimum, and shown raised
        {0.25, 1000, 0.25, 0, 0, 4, 10.0},
        {3600.0, 48, 3600.0, 2, 0, 0, 0.0},
        {2.5, 100, 2.5, 0, 0, 4, 10.0},
    };
    for (const Case& c : cases) {
        SetCtrlVal(r.recordedValues, 9);
        SetCtrlVal(r.interval, c.interval);
        SetCtrlVal(r.values, c.values);
        // Only the interval is committed, yet the values field set just before it is read as well.
        FireEvent(r.interval, EVENT_COMMIT);
        EXPECT_DOUBLE_EQ(GetCtrlValDouble(r.interval), c.shownInterval) << c.interval;
        EXPECT_EQ(GetCtrlValInt(r.days), c.days) << c.interval;
        EXPECT_EQ(GetCtrlValInt(r.hours), c.hours) << c.interval;
        EXPECT_EQ(GetCtrlValInt(r.minutes), c.minutes) << c.interval;
        EXPECT_DOUBLE_EQ(GetCtrlValDouble(r.seconds), c.seconds) << c.interval;
        EXPECT_EQ(GetCtrlValInt(r.recordedValues), 0);
        EXPECT_EQ(GetCtrlValInt(r.remaining), c.values);
    }
    // The number of values and the page opening in mode 0 recompute it the same way.
    SetCtrlVal(r.values, 10);
    // The last case left the interval at 2.5, so 2.5 s x 10 = 25 s, with no minutes.
    FireEvent(r.values, EVENT_COMMIT);
    EXPECT_EQ(GetCtrlValInt(r.minutes), 0);
    EXPECT_DOUBLE_EQ(GetCtrlValDouble(r.seconds), 25.0);
    SetCtrlVal(r.mode, 0);
    SetCtrlVal(r.interval, 0.0);
    // Opening the page in mode 0 raises the interval 0.0 to 0.25, which gives 0.25 s x 10 = 2.5 s.
    RecorderPageShown();
    EXPECT_DOUBLE_EQ(GetCtrlValDouble(r.interval), 0.25);
    EXPECT_DOUBLE_EQ(GetCtrlValDouble(r.seconds), 2.5);
}

TEST_F(Recorder, HelpTextsOnRightClick) {
    const RecorderPageUi& r = g_ui.recorder;
    const std::vector<std::pair<QWidget*, const char*>> helps = {
        {r.selectFile, "Select a record file for data save. "},
        {r.filePath, "Shows the path of the record file. "},
        {r.start, "Start data record."},
        {r.stop, "Stop data record."},
        {r.startTrig, "Start data record."},
        {r.manual, "Record one frame manually \nand append to existing file. "},
        {r.mode, "Select how to record data frame. "},
        {r.interval,
         "Choose a interval in secondes for recording. \nMinimum interval is 0,25 second."},
        {r.values, "Choose how many data frames should be recorded. "},
        {r.seconds, "Displays the time for recording \nwhen all VALUES will be recorded."},
        {r.recordedValues, "Displays how many values are already recorded."},
        {r.remaining, "Displays how many values remain to be recorded."},
    };
    for (const auto& [control, text] : helps) {
        // Clearing before each right-click leaves exactly one INFO popup to compare, trailing
        // spaces included.
        popups->clear();
        ASSERT_TRUE(FireEvent(control, EVENT_RIGHT_CLICK)) << text;
        EXPECT_EQ(PopupTexts(kInfo), QStringList{QString::fromUtf8(text)});
    }
}

// ---- choosing the record file ----------------------------------------------------------

TEST_F(Recorder, CancelledChoiceKeepsTheFileAndWritesNothing) {
    popups->AnswerFile({}, kFileSelectCancelled);
    FireEvent(g_ui.recorder.selectFile, EVENT_COMMIT);
    // Two popups: the file dialog, titled FILENAME! and opened in the folder of the current record
    // file, and then the warning.
    ASSERT_EQ(popups->calls().size(), 2u);
    EXPECT_EQ(popups->calls()[0].title, QStringLiteral("FILENAME!"));
    EXPECT_EQ(popups->calls()[0].directory, dir.path());
    EXPECT_EQ(
        PopupTexts(kAttention),
        QStringList{QStringLiteral("No filename was selected! \nRecording will not be done! ")});
    EXPECT_EQ(g_recordFilePath, recordPath);
    // The path stays as it was, and no file is created by a cancelled choice.
    EXPECT_FALSE(QFile::exists(recordPath));
}

TEST_F(Recorder, ExistingFileKeptOnNoReplacedByAHeaderOnYes) {
    const QString chosen = dir.filePath(QStringLiteral("old.dat"));
    {
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier lines\r\n");
    }
    SetCtrlVal(g_ui.conn.sensorId, "LINE 4");
    const QString question =
        QStringLiteral("File already exist! \nDo you want to select existing file?");

    popups->AnswerFile(chosen, kFileSelectExisting);
    // NO on the question keeps the earlier record path and leaves the chosen file's lines
    // untouched.
    popups->AnswerConfirm(0);
    FireEvent(g_ui.recorder.selectFile, EVENT_COMMIT);
    EXPECT_EQ(PopupTexts(kAttention), QStringList{question});
    EXPECT_EQ(g_recordFilePath, recordPath);
    EXPECT_EQ(ReadAll(chosen), "earlier lines\r\n");

    popups->clear();
    popups->AnswerFile(chosen, kFileSelectExisting);
    // YES switches to the chosen file and replaces its content with a header. The header carries
    // PANEL ID from the sensor id, and the reminder about other programs follows.
    popups->AnswerConfirm(1);
    FireEvent(g_ui.recorder.selectFile, EVENT_COMMIT);
    EXPECT_EQ(PopupTexts(kAttention), (QStringList{question, kNotOpened}));
    EXPECT_EQ(g_recordFilePath, chosen);
    EXPECT_EQ(GetCtrlValText(g_ui.recorder.filePath), chosen);
    EXPECT_EQ(ReadAll(chosen),
              std::string("\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\nPANEL ID: LINE 4\r\n\r\n") +
                  kTitles);
}

TEST_F(Recorder, NewFileGetsTheHeaderOrAWarningWhenItCannotBeWritten) {
    const QString chosen = dir.filePath(QStringLiteral("new.dat"));
    popups->AnswerFile(chosen, kFileSelectNew);
    FireEvent(g_ui.recorder.selectFile, EVENT_COMMIT);
    // A new file raises no question and no warning. It gets a header without PANEL ID, because the
    // sensor id is empty here.
    EXPECT_TRUE(PopupTexts(kAttention).isEmpty());
    EXPECT_EQ(g_recordFilePath, chosen);
    EXPECT_EQ(ReadAll(chosen),
              std::string("\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\n\r\n") + kTitles);

    // A folder that went away between the dialog and the write.
    const QString lost = dir.filePath(QStringLiteral("gone/new.dat"));
    popups->clear();
    popups->AnswerFile(lost, kFileSelectNew);
    FireEvent(g_ui.recorder.selectFile, EVENT_COMMIT);
    const QStringList warnings = PopupTexts(kAttention);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("THE HEADER COULD NOT BE WRITTEN")));
    EXPECT_TRUE(warnings[0].contains(lost));
    // The path field shows the chosen file even though its header could not be written.
    EXPECT_EQ(GetCtrlValText(g_ui.recorder.filePath), lost);
}

// ---- manual recording ------------------------------------------------------------------

TEST_F(Recorder, ManualRecordsTheCurrentValuesWithoutASensor) {
    SelectMode(2);
    // Word 6 is 0xFFFF and is written as -1. Word 11 (9) is past word 10 and is not written.
    g_dataFrame = DataFrame{{1000, 1200, 900, 3301, 3502, 3100, 0xFFFF, 255, 255, 0, 35, 9}};
    const QString before = DateStr() + QLatin1Char('\t') + TimeStr();
    FireEvent(g_ui.recorder.manual, EVENT_COMMIT);
    FireEvent(g_ui.recorder.manual, EVENT_COMMIT);
    const QString after = DateStr() + QLatin1Char('\t') + TimeStr();
    EXPECT_EQ(GetCtrlValInt(g_ui.recorder.recordedValues), 2);
    EXPECT_FALSE(IsCtrlDimmed(g_ui.recorder.manual));
    // A manual line that reaches the file raises no popup and leaves MANUAL enabled.
    EXPECT_TRUE(popups->calls().empty());
    const std::string tail = "\t1000\t1200\t900\t3301\t3502\t3100\t-1\t255\t255\t0\t35\r\n";
    // The date and time are taken before and after the two clicks. If the second changed in
    // between, the exact lines cannot be predicted, so only their count is checked.
    if (before == after) {
        const std::string line = before.toStdString() + tail;
        EXPECT_EQ(
            ReadAll(recordPath),
            std::string("\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\n\r\n") + kTitles + line + line);
    } else {
        EXPECT_EQ(RecordLines(ReadAll(recordPath)).size(), 2u);
    }
    // Changing to mode 2 again starts the count anew.
    SelectMode(2);
    // Committing mode 2 again resets the count to 0, and the next line counts from there.
    EXPECT_EQ(GetCtrlValInt(g_ui.recorder.recordedValues), 0);
    FireEvent(g_ui.recorder.manual, EVENT_COMMIT);
    EXPECT_EQ(GetCtrlValInt(g_ui.recorder.recordedValues), 1);
}

TEST_F(Recorder, ManualRecordIntoAMissingFolderSaysSo) {
    g_recordFilePath = dir.filePath(QStringLiteral("gone/r.dat"));
    FireEvent(g_ui.recorder.manual, EVENT_COMMIT);
    const QStringList warnings = PopupTexts(kAttention);
    ASSERT_EQ(warnings.size(), 1);
    // The warning names the count of failed lines and the path, so a user can tell which file
    // failed.
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("1 LINE COULD NOT BE WRITTEN")));
    EXPECT_TRUE(warnings[0].contains(g_recordFilePath));
}

// A manual line that does not reach the file is neither counted nor drawn on the signal
// graphs: a record file in a folder that is gone (no header either), and a record file path
// that names a folder (it has a size, so only the line fails).
TEST_F(Recorder, ManualLineThatCannotBeWrittenIsNotCounted) {
    SelectMode(2);
    FireEvent(g_ui.recorder.manual, EVENT_COMMIT);
    // One good line first, to give the count and graph sample number that the failures must leave
    // alone.
    ASSERT_EQ(GetCtrlValInt(g_ui.recorder.recordedValues), 1);
    const int samples = SignalGraphSampleCount();
    // An existing folder used as the record path: it has a size, so no header is attempted and
    // only the line fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    for (const QString& path :
         {dir.filePath(QStringLiteral("gone/r.dat")), dir.filePath(QStringLiteral("folder"))}) {
        g_recordFilePath = path;
        FireEvent(g_ui.recorder.manual, EVENT_COMMIT);
        EXPECT_EQ(GetCtrlValInt(g_ui.recorder.recordedValues), 1) << path.toStdString();
        EXPECT_EQ(SignalGraphSampleCount(), samples) << path.toStdString();
        EXPECT_FALSE(IsCtrlDimmed(g_ui.recorder.manual));
        const QStringList warnings = PopupTexts(kAttention);
        ASSERT_FALSE(warnings.isEmpty());
        EXPECT_TRUE(warnings.back().startsWith(QStringLiteral("1 LINE COULD NOT BE WRITTEN")));
        EXPECT_TRUE(warnings.back().contains(path));
    }
    // One warning per failed click, and the record file still holds the one good line.
    EXPECT_EQ(PopupTexts(kAttention).size(), 2);
    EXPECT_EQ(RecordLines(ReadAll(recordPath)).size(), 1u);
    // Written lines count on from where they were.
    g_recordFilePath = recordPath;
    // After the failures, the count and the graph continue from where they were.
    FireEvent(g_ui.recorder.manual, EVENT_COMMIT);
    EXPECT_EQ(GetCtrlValInt(g_ui.recorder.recordedValues), 2);
    EXPECT_EQ(SignalGraphSampleCount(), samples + 1);
}

// ---- against the simulator -----------------------------------------------------------

TEST_F(Recorder, ManualDuringGoRecordsTheLatestFrame) {
    StartSim();
    SelectMode(2);
    DataFrame recorded;
    int passes = 0;
    Watch([&] {
        // Waits for GO to run and for 20 passes, so that frames have been read. It then copies the
        // latest frame, records it by hand and stops GO, which lets FireEvent on GO return.
        if (g_run.goRunning != 1 || ++passes < 20) return;
        recorded = g_dataFrame;
        FireEvent(g_ui.recorder.manual, EVENT_COMMIT);
        FireEvent(g_ui.main.stop, EVENT_COMMIT);
    });
    FireEvent(g_ui.main.go, EVENT_COMMIT);
    const Strings lines = RecordLines(ReadAll(recordPath));
    ASSERT_EQ(lines.size(), 1u);
    // A non-zero RED shows that the frame came from the sensor and not from the cleared frame of
    // SetUp.
    EXPECT_NE(recorded.words[kDwRed], 0);
    EXPECT_EQ(LineWords(lines[0]),
              (Words4{recorded.words[0], recorded.words[1], recorded.words[2], recorded.words[3]}));
}

// Every frame a timed recording writes is handed on as it came (the window keeps it in the
// history), and the end of the recording is said once.
TEST_F(Recorder, RecordedFramesAreHandedOnAndTheRunEnded) {
    StartSim();
    // These are static so that the callbacks, which capture nothing, can reach them.
    static std::vector<DataFrame> handed;
    static int ended = 0;
    handed.clear();
    ended = 0;
    FrameParties* parties = WindowFrameParties();
    // A FrameParties is made when the window has none; the one used is deleted after the
    // recording.
    if (!parties) parties = new FrameParties(g_ui.mainp);
    parties->frameRead = {[](const DataFrame& frame) { handed.push_back(frame); }};
    parties->ended = {[] { ++ended; }};
    RecordTimed(3);
    delete parties;
    const Strings lines = RecordLines(ReadAll(recordPath));
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(ended, 1);
    for (std::size_t i = 0; i < 3; ++i) {
        // Columns 2.. of the line are words 0..10 of the frame.
        const QStringList columns = QString::fromStdString(lines[i]).split(QLatin1Char('\t'));
        ASSERT_EQ(columns.size(), 13) << lines[i];
        for (int w = 0; w < 11; ++w) {
            // delta C is compared as the signed value the line holds, and the other words as they
            // came.
            const int value = w == kDwDeltaC ? handed[i].deltaC() : handed[i].words[w];
            EXPECT_EQ(columns[2 + w].trimmed().toInt(), value) << lines[i] << " word " << w;
        }
    }
}

TEST_F(Recorder, FixedCountRecordsThatManyFramesAndStops) {
    StartSim();
    const RecorderPageUi& r = g_ui.recorder;
    SetCtrlVal(g_ui.conn.sensorId, "CELL 2");
    popups->AnswerFile(recordPath, kFileSelectNew);
    // Choosing the path as a new file writes a header with PANEL ID CELL 2 before the recording
    // starts.
    FireEvent(r.selectFile, EVENT_COMMIT);
    SelectMode(0);
    SetCtrlVal(r.interval, 0.25);
    SetCtrlVal(r.values, 3);
    popups->clear();
    popups->AnswerConfirm(1);
    Running during;
    Watch([&] {
        if (g_run.goRunning == 1 && !during.seen) during = Snapshot();
    });
    FireEvent(r.start, EVENT_COMMIT);

    // One data-frame request per value, and none after the third.
    EXPECT_EQ(Requests(), (Strings{"cmd=8 par=0 len=0", "cmd=8 par=0 len=0", "cmd=8 par=0 len=0"}));
    const std::string text = ReadAll(recordPath);
    const std::string header =
        std::string("\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\nPANEL ID: CELL 2\r\n\r\n") + kTitles;
    EXPECT_EQ(text.substr(0, header.size()), header);
    // The file's words match the replies that the simulator traced, in order.
    EXPECT_EQ(FileWords(recordPath), TracedWords(QStringLiteral("REP cmd=8")));
    EXPECT_EQ(GetCtrlValInt(r.recordedValues), 3);
    EXPECT_EQ(GetCtrlValInt(r.remaining), 0);
    EXPECT_EQ(SignalGraphSampleCount(), 3);

    // Three popups in order: the question, the reminder, and the saved notice.
    ASSERT_EQ(popups->calls().size(), 3u);
    EXPECT_EQ(popups->calls()[0].text, kRightFile);
    EXPECT_EQ(popups->calls()[1].text, kNotOpened);
    EXPECT_EQ(popups->calls()[2].title, kInfo);
    EXPECT_EQ(popups->calls()[2].text, kSaved);

    ASSERT_TRUE(during.seen);
    // While running, START is red, the interval and the values are read-only, GO is dimmed and
    // STOP is enabled. After the end, START is grey again and the controls are editable.
    EXPECT_EQ(during.startColor, 0xFF0000u);
    EXPECT_TRUE(during.intervalReadOnly);
    EXPECT_TRUE(during.valuesReadOnly);
    EXPECT_TRUE(during.goDimmed);
    EXPECT_FALSE(during.stopDimmed);
    EXPECT_EQ(BackgroundColor(r.start), 0xE0E0E0u);
    EXPECT_FALSE(r.interval->isReadOnly());
    EXPECT_FALSE(IsCtrlDimmed(r.start));
    EXPECT_FALSE(IsCtrlDimmed(g_ui.main.go));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(Recorder, NoOnTheQuestionRecordsNothing) {
    StartSim();
    SelectMode(0);
    popups->AnswerConfirm(0);
    FireEvent(g_ui.recorder.start, EVENT_COMMIT);
    // NO stops everything before a request or a header: no file exists, and START stays enabled.
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(PopupTexts(kAttention), QStringList{kRightFile});
    EXPECT_FALSE(QFile::exists(recordPath));
    EXPECT_FALSE(IsCtrlDimmed(g_ui.recorder.start));
}

TEST_F(Recorder, ContinuousRunsUntilStopAndTheModeRingEndsItToo) {
    StartSim();
    const RecorderPageUi& r = g_ui.recorder;
    SelectMode(1);
    SetCtrlVal(r.interval, 0.25);
    // Ends the run once by STOP and once by moving the ring to manual mode, each after the second
    // frame.
    for (bool byModeRing : {false, true}) {
        popups->clear();
        popups->AnswerConfirm(1);
        Watch([&] {
            if (g_run.goRunning != 1 || GetCtrlValDouble(r.frameCounter) < 2.0) return;
            if (byModeRing) {
                SetCtrlVal(r.mode, 2);
                FireEvent(r.mode, EVENT_COMMIT);
            } else {
                FireEvent(r.stop, EVENT_COMMIT);
            }
        });
        // The file is removed before each run, so the file holds only the lines of that run.
        QFile::remove(recordPath);
        FireEvent(r.start, EVENT_COMMIT);
        // The watch goes with its run, so the next run does not also see the old step.
        watches.clear();
        const Strings requests = Requests();
        // Exactly two requests: the stop acts before a third one is sent.
        EXPECT_EQ(requests, Strings(2, "cmd=8 par=0 len=0")) << byModeRing;
        EXPECT_EQ(GetCtrlValDouble(r.frameCounter), 2.0);
        EXPECT_EQ(RecordLines(ReadAll(recordPath)).size(), 2u);
        EXPECT_EQ(PopupTexts(kInfo), QStringList{kSaved});
    }
    // The ring left the page in manual mode.
    EXPECT_FALSE(r.manual->isHidden());
    EXPECT_TRUE(r.start->isHidden());
}

TEST_F(Recorder, FailedRequestStillCountsAndEndsTheRecording) {
    // The first data-frame reply is corrupted once.
    StartSim({QStringLiteral("bad-data-crc@cmd=8@count=1")});
    const RecorderPageUi& r = g_ui.recorder;
    RecordTimed(5);
    EXPECT_EQ(Requests(), Strings{"cmd=8 par=0 len=0"});
    // The failed request is counted as recorded (1 of 5, 4 remaining) and ends the recording, but
    // it writes no line.
    EXPECT_EQ(GetCtrlValInt(r.recordedValues), 1);
    EXPECT_EQ(GetCtrlValInt(r.remaining), 4);
    EXPECT_EQ(Reports().size(), 1u);
    EXPECT_EQ(PopupTexts(kInfo), QStringList{kSaved});
    // The new file got its header; the failed request wrote no line.
    EXPECT_EQ(ReadAll(recordPath),
              std::string("\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\n\r\n") + kTitles);
}

// A disconnect in the middle of a timed recording is one report, not the close and then a
// time-out of the same exchange.
TEST_F(Recorder, ServerCloseDuringARecordingIsReportedOnce) {
    // The simulator closes the connection on the first data-frame request.
    StartSim({QStringLiteral("close@cmd=8@count=1")});
    const RecorderPageUi& r = g_ui.recorder;
    RecordTimed(5);
    EXPECT_EQ(Reports(), std::vector<std::string>{"SERVER HAS CLOSED CONNECTION!"});
    // One value counted, four remaining, as with any failed request.
    EXPECT_EQ(GetCtrlValInt(r.remaining), 4);
}

// A record file that cannot be written stops a recording before anything is asked of the
// sensor, in every mode that requests frames.
TEST_F(Recorder, RecordFileThatCannotBeWrittenStartsNothing) {
    StartSim();
    const RecorderPageUi& r = g_ui.recorder;
    g_recordFilePath = dir.filePath(QStringLiteral("not-there/RecordFile.dat"));
    SetCtrlVal(r.interval, 0.25);
    SetCtrlVal(r.values, 3);
    // Modes 0, 1 and 3 request frames, and mode 3 starts from START TRIG. Each one warns once,
    // before the question, and restores the controls.
    for (int mode : {0, 1, 3}) {
        popups->clear();
        SelectMode(mode);
        FireEvent(mode == 3 ? r.startTrig : r.start, EVENT_COMMIT);
        EXPECT_TRUE(Requests().empty()) << mode;
        const QStringList warnings = PopupTexts(kAttention);
        ASSERT_EQ(warnings.size(), 1) << mode;  // not even the question
        EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("THE RECORD FILE CAN NOT BE WRITTEN")));
        EXPECT_TRUE(warnings[0].contains(g_recordFilePath));
        EXPECT_FALSE(IsCtrlDimmed(r.start));
        EXPECT_FALSE(r.interval->isReadOnly());
        EXPECT_FALSE(IsCtrlDimmed(g_ui.main.go));
        EXPECT_EQ(g_run.goRunning, 0);
    }
    // The failed check created neither the file nor its folder.
    EXPECT_FALSE(QFile::exists(g_recordFilePath));
}

// A line that cannot be written during a recording ends it at once, with the count message.
TEST_F(Recorder, LineThatCannotBeWrittenEndsTheRecordingAtOnce) {
    StartSim();
    const RecorderPageUi& r = g_ui.recorder;
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    // The record file sits in a subfolder that the watch removes after the first line.
    g_recordFilePath = dir.filePath(QStringLiteral("sub/RecordFile.dat"));
    SelectMode(1);
    SetCtrlVal(r.interval, 0.25);
    popups->AnswerConfirm(1);
    // The folder goes away once the first line is in.
    Watch([&] {
        // The first line is in when the counter reaches 1. From then on the folder and the file
        // are gone.
        if (GetCtrlValDouble(r.frameCounter) >= 1.0) QDir(dir.filePath("sub")).removeRecursively();
    });
    FireEvent(r.start, EVENT_COMMIT);
    // The second request's line fails, and no third request follows.
    EXPECT_EQ(Requests(), Strings(2, "cmd=8 par=0 len=0"));
    EXPECT_EQ(g_run.goRunning, 0);
    // The saved notice is not shown for a recording that lost a line.
    EXPECT_TRUE(PopupTexts(kInfo).isEmpty());
    const QStringList warnings = PopupTexts(kAttention);
    ASSERT_EQ(warnings.size(), 3);  // the question, the reminder, the outcome
    EXPECT_TRUE(warnings[2].startsWith(QStringLiteral("1 LINE COULD NOT BE WRITTEN")));
    EXPECT_TRUE(warnings[2].contains(g_recordFilePath));
    EXPECT_FALSE(r.interval->isReadOnly());
}

// Lines never stand without their titles: a missing or empty record file gets the header
// before the first line, whichever way the line comes; a file with lines gets none.
TEST_F(Recorder, HeaderBeforeTheFirstLineOfANewOrEmptyFile) {
    StartSim();
    const RecorderPageUi& r = g_ui.recorder;
    SetCtrlVal(g_ui.conn.sensorId, "LINE 4");
    const std::string header =
        std::string("\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\nPANEL ID: LINE 4\r\n\r\n") + kTitles;
    SetCtrlVal(r.interval, 0.25);
    SetCtrlVal(r.values, 1);
    for (bool empty : {false, true}) {
        // The first pass has no file and the second an empty one. Both must get exactly one
        // header.
        QFile::remove(recordPath);
        if (empty) WriteAll(recordPath.toStdString(), "");
        SelectMode(0);
        popups->AnswerConfirm(1);
        FireEvent(r.start, EVENT_COMMIT);
        // A manual line after the timed one appends below it. The file already has lines, so no
        // second header is written.
        SelectMode(2);
        FireEvent(r.manual, EVENT_COMMIT);
        const std::string text = ReadAll(recordPath);
        ASSERT_EQ(text.substr(0, header.size()), header) << empty;
        EXPECT_EQ(RecordLines(text).size(), 2u) << empty;
        EXPECT_EQ(text.find("RECORD RESULTS", header.size()), std::string::npos) << empty;
    }
}

class TriggeredRecorder : public Recorder {
  protected:
    // Records in mode 3 until frames have been recorded (or the loop ends by itself).
    void RecordTriggered(double frames) {
        SelectMode(3);
        popups->AnswerConfirm(1);
        Watch([frames] {
            if (g_run.goRunning == 1 && GetCtrlValDouble(g_ui.recorder.frameCounter) >= frames)
                FireEvent(g_ui.recorder.stop, EVENT_COMMIT);
        });
        FireEvent(g_ui.recorder.startTrig, EVENT_COMMIT);
        watches.clear();
    }
};

TEST_F(TriggeredRecorder, EveryFrameTheSensorSentIsRecorded) {
    StartSim();
    ASSERT_TRUE(sim.control(QStringLiteral("in0-period 4")));
    Running during;
    Watch([&] {
        if (g_run.goRunning == 1 && !during.seen) during = Snapshot();
    });
    RecordTriggered(40);
    // Only two requests: cmd 30 with 1, then with 0. All frames between them come unasked.
    EXPECT_EQ(Requests(), (Strings{"cmd=30 par=1 len=0", "cmd=30 par=0 len=0"}));
    const std::vector<Words4> sent = TracedWords(QStringLiteral("FRM cmd=8"));
    // At least 40, because the stop comes after the counter reached 40. Every frame the simulator
    // traced must still be in the file, in order.
    EXPECT_GE(sent.size(), 40u);
    EXPECT_EQ(FileWords(recordPath), sent);
    // The counter counts every frame written, so it equals the traced number.
    EXPECT_EQ(GetCtrlValDouble(g_ui.recorder.frameCounter), static_cast<double>(sent.size()));
    EXPECT_EQ(PopupTexts(kInfo), QStringList{kSaved});
    ASSERT_TRUE(during.seen);
    // While recording, START TRIG is red and dimmed and STOP is enabled. Afterwards it is grey and
    // enabled again.
    EXPECT_EQ(during.startTrigColor, 0xFF0000u);
    EXPECT_TRUE(during.startTrigDimmed);
    EXPECT_FALSE(during.stopDimmed);
    EXPECT_EQ(BackgroundColor(g_ui.recorder.startTrig), 0xE0E0E0u);
    EXPECT_FALSE(IsCtrlDimmed(g_ui.recorder.startTrig));
    EXPECT_TRUE(Reports().empty());
}

// A failed switch-on still switches the output off. A reply with a bad header leaves its data
// part in the stream: the switch-off drops it instead of reading it as a trigger frame and
// reporting the failure a second time.
class TriggeredSwitchOnFailure : public TriggeredRecorder,
                                 public testing::WithParamInterface<const char*> {};

TEST_P(TriggeredSwitchOnFailure, IsReportedOnceAndTheOutputSwitchedOff) {
    StartSim({QString::fromLatin1(GetParam())});
    ASSERT_TRUE(sim.control(QStringLiteral("in0-period 4")));
    // A target of 1 frame: the recording ends by itself after the failed switch-on.
    RecordTriggered(1);
    // Even after the failure, the switch-off request is still sent.
    EXPECT_EQ(Requests(), (Strings{"cmd=30 par=1 len=0", "cmd=30 par=0 len=0"}));
    EXPECT_EQ(Reports().size(), 1u);
    EXPECT_TRUE(RecordLines(ReadAll(recordPath)).empty());
    EXPECT_EQ(PopupTexts(kInfo), QStringList{kSaved});
    EXPECT_FALSE(IsCtrlDimmed(g_ui.recorder.startTrig));
}

// Two faults on the first cmd 30 exchange: an error reply, and a reply whose header CRC is bad.
INSTANTIATE_TEST_SUITE_P(Faults, TriggeredSwitchOnFailure,
                         testing::Values("error1@cmd=30@count=1", "bad-header-crc@cmd=30@count=1"));

TEST_F(TriggeredRecorder, BadFrameEndsTheRecordingWithItsReport) {
    StartSim();
    // The simulator sends unasked frames and corrupts one of them.
    ASSERT_TRUE(sim.control(QStringLiteral("in0-period 10")));
    ASSERT_TRUE(sim.control(QStringLiteral("fault bad-data-crc@cmd=8@every=4@count=1@unasked")));
    // A target of 1000 is never reached, so only the bad frame can end this recording.
    RecordTriggered(1000);
    EXPECT_EQ(Reports(), Strings{"ATTENTION! \nRECEIVED DATA FRAME IS INCORRECT!"});
    // The three good frames before the bad one are in the file; the bad one is not.
    EXPECT_EQ(FileWords(recordPath).size(), 3u);
    const Strings requests = Requests();
    ASSERT_FALSE(requests.empty());
    // The recording ends with the switch-off request, and GO no longer runs.
    EXPECT_EQ(requests.back(), "cmd=30 par=0 len=0");
    EXPECT_EQ(g_run.goRunning, 0);
}

TEST_F(TriggeredRecorder, SerialLineRecordsEveryFrameToo) {
    SimProcess::Options options;
    options.pty = true;
    options.trace = true;
    ASSERT_TRUE(sim.start(options));
    // The same recording over the simulator's pseudo-terminal, with the link set to the serial
    // protocol and that device.
    link.settings.protocol = kProtocolRs232;
    link.settings.serialDevice = sim.ptyPath();
    OpenComPort(link);
    ASSERT_TRUE(ComPortIsOpen(link));
    ASSERT_TRUE(sim.control(QStringLiteral("in0-period 3")));
    RecordTriggered(30);
    const std::vector<Words4> sent = TracedWords(QStringLiteral("FRM cmd=8"));
    EXPECT_GE(sent.size(), 30u);
    // Every frame traced on the serial line is in the file, in order.
    EXPECT_EQ(FileWords(recordPath), sent);
    EXPECT_TRUE(Reports().empty());
}

}  // namespace
