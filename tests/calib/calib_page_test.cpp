// The calibration pages on the real panels against the simulated sensor: CALCULATE with its
// checks and the GO loop after it, self calibration, GET CF, the offset page, the access
// panel and the hardware initial file.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Calib.h"
#include "CalibFile.h"
#include "Controls.h"
#include "Events.h"
#include "Link.h"
#include "Live.h"
#include "PanelControls.h"
#include "PasswordField.h"
#include "Request.h"
#include "RunState.h"
#include "calib/HardwareFileText.h"
#include "support/ScriptedPanelsFixture.h"
#include "support/SimLinkFixture.h"

namespace {

using Strings = std::vector<std::string>;
using Words = std::array<int, 3>;

// The first popup of CALCULATE, titled "SEND POWER", must match this text exactly, including the
// embedded line breaks and the double space before the second one.
constexpr const char* kAskWhiteTarget =
    "Make sure, that the sensor shines on a WHITE target! \nSelect a proper POWER value that "
    "the RAW DATAS are within the dynamic range.  \nRepeat as long as the intensity for the RAW "
    "DATAS is NOT OK.";
// The text of the third popup when the verdict is passed, shown under "CALIBRATION PASSED!".
constexpr const char* kPassedText =
    "Calibration successful! \nCalibration factors were sent to the EEPROM of the sensor. \nGO "
    "mode will be activated. ";
// The text of the third popup when the spread of the raw means is larger than the maximum delta,
// shown under "ATTENTION!".
constexpr const char* kSpreadText =
    "The maximum delta of the raw data values RED,GREEN and BLUE is to high. \nCalibration is "
    "not possible. \nVerify, that the sensor shines on a WHITE target! \nIncrease MAXIMUM DELTA "
    "OF RAW DATAS! ";
// The text of the third popup when a computed factor falls outside the allowed range, also shown
// under "ATTENTION!".
constexpr const char* kRangeText =
    "One of the calibration factor is out of range. \nCalibration is not possible. \nVerify, "
    "that the senor shines on a WHITE target! \nChoose a proper POWER value. ";
// The text of the third popup when none of the requested frames arrived.
constexpr const char* kNoFramesText =
    "No measurement could be taken. \nCalibration is not possible. \nCheck the connection to "
    "the sensor.";

// Reads the three controls as integers in the order given, so a comparison with Words checks red,
// green and blue in that order.
Words Shown(QSpinBox* a, QSpinBox* b, QSpinBox* c) {
    return {GetCtrlValInt(a), GetCtrlValInt(b), GetCtrlValInt(c)};
}
Words Factors() {
    return Shown(g_ui.calib.cfRed, g_ui.calib.cfGreen, g_ui.calib.cfBlue);
}
// The editable offset boxes; they are checked apart from the display boxes because the two triples
// are filled by different steps.
Words OffsetEdits() {
    return Shown(g_ui.offset.editRed, g_ui.offset.editGreen, g_ui.offset.editBlue);
}
// The display-only offset boxes; after a failed read they show the offsets last held, not what the
// edit boxes hold.
Words OffsetDisplays() {
    return Shown(g_ui.offset.dispRed, g_ui.offset.dispGreen, g_ui.offset.dispBlue);
}
void SetWords(QSpinBox* a, QSpinBox* b, QSpinBox* c, const Words& w) {
    SetCtrlVal(a, w[0]);
    SetCtrlVal(b, w[1]);
    SetCtrlVal(c, w[2]);
}

// Builds an expected request list. For example, Repeat("cmd=8 par=0 len=0", 100) gives 100
// identical entries.
Strings Repeat(const std::string& request, int times) {
    return Strings(static_cast<std::size_t>(times), request);
}
// Takes a by value, so the left list is copied and then extended; chains such as Repeat(...) +
// Strings{...} build expected sequences in order.
Strings operator+(Strings a, const Strings& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Colours the CALCULATE button takes, in order.
class ColourLog : public QObject {
  public:
    // Installs itself as an event filter on the button, so it must be created before the button
    // first changes colour.
    explicit ColourLog(QWidget* button) : button_(button) { button->installEventFilter(this); }
    std::vector<std::uint32_t> colours;

  protected:
    // Records the button's background colour at each palette change. Returning false lets the
    // button still handle the event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == button_ && event->type() == QEvent::PaletteChange)
            colours.push_back(BackgroundColor(button_));
        return false;
    }

  private:
    // Not owned; the button belongs to the panel.
    QWidget* button_;
};

class CalibPage : public ScriptedPanelsFixture<SimLinkFixture> {
  protected:
    QTemporaryDir dir;

    // Stops early when the base setup failed fatally, because every later step uses the panels and
    // the link.
    void SetUp() override {
        ScriptedPanelsFixture<SimLinkFixture>::SetUp();
        if (HasFatalFailure()) return;
        BindCalibCallbacks();
        // The GO loop that follows a calibration shows one frame, then stops.
        g_goFrameShownHook = [] { g_run.goRunning = 0; };
        // Points the project folder at the temporary folder; the hardware-file test checks that
        // the file dialog starts there.
        g_app.projectDir = dir.path();
        // The default hardware file path also lies in the temporary folder, so no test writes
        // outside it.
        g_hardwareFilePath = dir.filePath(QString::fromLatin1(kHardwareFileDefaultName));
    }

    // Clears the hook before the base teardown so no later test runs a GO loop that stops after
    // one frame.
    void TearDown() override {
        g_goFrameShownHook = nullptr;
        ScriptedPanelsFixture<SimLinkFixture>::TearDown();
    }

    // Zero noise makes every frame carry exactly these raw values, so the means, and hence the
    // factors, can be worked out by hand. ASSERT_TRUE in a void helper ends only the helper, not
    // the calling test.
    void Scene(const char* raw) {
        ASSERT_TRUE(sim.control(QStringLiteral("scene exact %1 noise=0").arg(raw)));
    }

    // Fires a commit on the button and runs its callback to the end before returning.
    void Press(QWidget* button) { ASSERT_TRUE(FireEvent(button, EVENT_COMMIT)); }

    // The connection log text; the hardware-file tests check how it ends.
    QString Log() const { return g_ui.conn.log->toPlainText(); }
};

// ---- CALCULATE

struct CalcCase {
    std::string name;
    // A comma-separated triple passed straight to the simulator's "scene exact" control.
    const char* scene;  // raw RED, GREEN, BLUE the simulator measures
    int setValue;
    int maxDelta;
    // The title of the third popup; the first two popups are the same in every case.
    const char* title;  // the popup that ends the calculation
    const char* text;
    // Checked both right after CALCULATE and again after GET CF has read them back from the
    // sensor.
    Words factors;  // in the controls afterwards, and sent
};

// Prints only the name, so a failing case shows its name rather than a dump of the struct.
void PrintTo(const CalcCase& c, std::ostream* os) {
    *os << c.name;
}

class CalibCalculate : public CalibPage, public ::testing::WithParamInterface<CalcCase> {};

// The controls start at 1024 each; a refused calculation leaves them and sends them again.
TEST_P(CalibCalculate, ChecksThenSendsThenRunsGo) {
    // Each case needs a running simulator; the two queued answers go, in order, to the
    // white-target question and to the parameter confirmation.
    const CalcCase& c = GetParam();
    StartSim();
    Scene(c.scene);
    SetCtrlVal(g_ui.calib.setValue, c.setValue);
    SetCtrlVal(g_ui.calib.maxDelta, c.maxDelta);
    popups->AnswerConfirm(1);
    popups->AnswerConfirm(1);
    Press(g_ui.calib.calcCF);

    // Asserted first so that indexing the third call below cannot run past the end of the list.
    ASSERT_GE(popups->calls().size(), 3u);
    EXPECT_EQ(popups->calls()[0].title, QStringLiteral("SEND POWER"));
    EXPECT_EQ(popups->calls()[0].text, QString::fromLatin1(kAskWhiteTarget));
    EXPECT_EQ(popups->calls()[1].title, QStringLiteral("CONFIRM CALCULATION!"));
    EXPECT_EQ(
        popups->calls()[1].text,
        QStringLiteral("Are you sure, that you have selected the right calibration parameters? "));
    EXPECT_EQ(popups->calls()[2].title, QString::fromLatin1(c.title));
    EXPECT_EQ(popups->calls()[2].text, QString::fromLatin1(c.text));
    // Exactly three popups: a refusal shows no second message, and GO shows none either.
    EXPECT_EQ(popups->calls().size(), 3u);
    EXPECT_EQ(Factors(), c.factors);

    const std::string send = "cmd=101 par=0 len=6";
    // Expected requests: 100 frame requests for the measurement, one send of the factors, then one
    // frame request for the single GO frame the hook allows.
    EXPECT_EQ(Requests(), (Repeat("cmd=8 par=0 len=0", 100) + Strings{send, "cmd=8 par=0 len=0"}));
    // The sensor holds what was sent.
    SetWords(g_ui.calib.cfRed, g_ui.calib.cfGreen, g_ui.calib.cfBlue, {0, 0, 0});
    // The controls were zeroed just before, so seeing the case's factors again proves they came
    // back from the sensor.
    Press(g_ui.calib.getCF);
    EXPECT_EQ(Factors(), c.factors);
    // CALCULATE is enabled again once the callback returns.
    EXPECT_FALSE(IsCtrlDimmed(g_ui.calib.calcCF));
    EXPECT_TRUE(Reports().empty());
}

// Passing case: 2000 * 1024 / 1000 = 2048, 2000 * 1024 / 2000 = 1024, and 2000 * 1024 / 4000 =
// 512. The spread 4000 - 1000 = 3000 equals the maximum delta, so it is allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalibCalculate,
    ::testing::Values(CalcCase{"MeansBroughtToSetValue",
                               "1000,2000,4000",
                               2000,
                               3000,
                               "CALIBRATION PASSED!",
                               kPassedText,
                               {2048, 1024, 512}},
                      // 2000 * 1024 / 400 = 5120.
                      CalcCase{"RedAboveRange",
                               "400,2000,2000",
                               2000,
                               4095,
                               "ATTENTION!",
                               kRangeText,
                               {1024, 1024, 1024}},
                      // 4000 * 1024 / 62 = 66064.
                      CalcCase{"QuotientBeyondSixteenBits",
                               "62,62,62",
                               4000,
                               0,
                               "ATTENTION!",
                               kRangeText,
                               {1024, 1024, 1024}},
                      // A black red channel divides as 1: 2 * 1024 / 1, / 1, / 2.
                      CalcCase{"ZeroMeanCountsAsOne",
                               "0,1,2",
                               2,
                               2,
                               "CALIBRATION PASSED!",
                               kPassedText,
                               {2048, 2048, 1024}},
                      // Spread 100 against a maximum delta of 100; 1000 * 1024 / 1100 = 930.
                      CalcCase{"SpreadEqualToMaxDelta",
                               "1000,1100,1000",
                               1000,
                               100,
                               "CALIBRATION PASSED!",
                               kPassedText,
                               {1024, 930, 1024}},
                      CalcCase{"SpreadOneAboveMaxDelta",
                               "1000,1101,1000",
                               1000,
                               100,
                               "ATTENTION!",
                               kSpreadText,
                               {1024, 1024, 1024}}),
    [](const ::testing::TestParamInfo<CalcCase>& info) { return info.param.name; });

TEST_F(CalibPage, CalculateBlinksWhileMeasuringThenGoShowsCalibratedValues) {
    StartSim();
    Scene("1000,2000,4000");
    SetCtrlVal(g_ui.calib.maxDelta, 3000);
    // Created before Press, so every colour change during the measurement is recorded.
    ColourLog log(g_ui.calib.calcCF);
    // The GO loop that follows runs with the command buttons still dimmed.
    static bool dimmedDuringGo;
    // Static, so the captureless hook below can reach it; it is reset on each run of the test.
    dimmedDuringGo = false;
    // Replaces the hook set in SetUp. It records the dimming during the one GO frame and then
    // stops the loop the same way.
    g_goFrameShownHook = [] {
        dimmedDuringGo = IsCtrlDimmed(g_ui.calib.sendCF) && IsCtrlDimmed(g_ui.main.go) &&
                         IsCtrlDimmed(g_ui.main.send);
        g_run.goRunning = 0;
    };
    popups->AnswerConfirm(1);
    popups->AnswerConfirm(1);
    Press(g_ui.calib.calcCF);
    EXPECT_TRUE(dimmedDuringGo);
    // After the callback ends, SEND CF is enabled again.
    EXPECT_FALSE(IsCtrlDimmed(g_ui.calib.sendCF));
    // 100 requests, a change at every fifth: red, grey, red, ... twenty times.
    ASSERT_EQ(log.colours.size(), 20u);
    // Changes alternate, starting with red 0xFF0000, then back to the resting grey 0xE0E0E0 that
    // is also checked after a stop.
    for (std::size_t i = 0; i < log.colours.size(); ++i)
        EXPECT_EQ(log.colours[i], i % 2 == 0 ? 0xFF0000u : 0xE0E0E0u) << "change " << i;
    // The GO frame after the send: raw 1000/2000/4000 times 2048/1024/512 over 1024.
    EXPECT_EQ(Shown(g_ui.calib.rawRed, g_ui.calib.rawGreen, g_ui.calib.rawBlue),
              (Words{1000, 2000, 4000}));
    // The raw delta of the GO frame is 4000 - 1000 = 3000.
    EXPECT_EQ(GetCtrlValInt(g_ui.calib.rawDelta), 3000);
    // Calibrated bars: 1000 * 2048 / 1024 = 2000, 2000 * 1024 / 1024 = 2000, and 4000 * 512 / 1024
    // = 2000.
    EXPECT_EQ((Words{GetCtrlValInt(g_ui.calib.barRed), GetCtrlValInt(g_ui.calib.barGreen),
                     GetCtrlValInt(g_ui.calib.barBlue)}),
              (Words{2000, 2000, 2000}));
}

// Every second data frame is lost: the means are those of the frames that came (1000, 2000,
// 4000), not half of them.
TEST_F(CalibPage, LostFramesDoNotLowerTheMeans) {
    // Every second frame request gets a bad data CRC, 50 times in all, so 50 of the 100 requests
    // bring no frame.
    StartSim({QStringLiteral("bad-data-crc@cmd=8@every=2@count=50")});
    Scene("1000,2000,4000");
    SetCtrlVal(g_ui.calib.maxDelta, 3000);
    popups->AnswerConfirm(1);
    popups->AnswerConfirm(1);
    Press(g_ui.calib.calcCF);
    EXPECT_EQ(PopupTexts(QStringLiteral("CALIBRATION PASSED!")).size(), 1);
    EXPECT_EQ(Factors(), (Words{2048, 1024, 512}));
    // One report for each lost frame.
    EXPECT_EQ(Reports().size(), 50u);
}

// STATUS still reads "TIMEOUT!" from an earlier failure; the measured frames show the link
// works: STATUS names the sensor again during the measurement, with no GO (STOP ends it).
TEST_F(CalibPage, StatusNamesTheSensorOnceMeasuredFramesFlowAgain) {
    // Each frame reply is held back by 50 ms, so the measurement is still running when the 300 ms
    // timer fires STOP.
    StartSim({QStringLiteral("delay-header:50@cmd=8")});
    BindLiveCallbacks();  // STOP
    // Formatting through "%s" copies the text and cuts it to the size of the buffer.
    std::snprintf(link.state.firmwareVersion, sizeof link.state.firmwareVersion, "%s",
                  "CS-3 FW 2.07");
    SetCtrlVal(g_ui.data.status, "TIMEOUT!");
    // Taken as a snapshot: an unchanged counter afterwards shows that no GO loop ran after STOP.
    const std::uint32_t goFramesBefore = g_goFramesShown;
    popups->AnswerConfirm(1);
    popups->AnswerConfirm(1);
    // The timer fires from the event loop inside the link's waits while Press is still running.
    QTimer::singleShot(300, [] { FireEvent(g_ui.main.stop, EVENT_COMMIT); });
    Press(g_ui.calib.calcCF);
    EXPECT_EQ(g_goFramesShown, goFramesBefore);
    // STATUS now shows the firmware text held in the link state instead of the stale "TIMEOUT!".
    EXPECT_EQ(GetCtrlValText(g_ui.data.status), QStringLiteral("CS-3 FW 2.07"));
}

// An error reply to a data-frame request brings back the words of the last good frame; it is
// no measurement. Here those words are raw 0, which counted once would give RED 99000 / 100 =
// 990 and a factor of 2068.
TEST_F(CalibPage, ErrorRepliesAreNoMeasurements) {
    StartSim();
    Scene("0,0,0");
    DataFrame dark;
    // This direct read makes the all-zero frame the last good one, the frame that an error reply
    // hands back.
    ASSERT_EQ(ReadDataFrame(link, dark), FrameRead::kFrame);
    Scene("1000,2000,4000");
    ASSERT_TRUE(sim.control(QStringLiteral("fault error1@cmd=8@count=1")));
    SetCtrlVal(g_ui.calib.maxDelta, 3000);
    popups->AnswerConfirm(1);
    popups->AnswerConfirm(1);
    Press(g_ui.calib.calcCF);
    // The factors match a clean 1000/2000/4000 scene, so the error reply did not count as a frame.
    EXPECT_EQ(Factors(), (Words{2048, 1024, 512}));
    EXPECT_EQ(Reports().size(), 1u);
}

// Nothing arrives: the calculation is refused, the factors in the controls are sent all the
// same, and GO follows.
TEST_F(CalibPage, NoFrameAtAllRefusesTheCalculation) {
    // All 100 frame requests fail the CRC check, so not one frame arrives.
    StartSim({QStringLiteral("bad-data-crc@cmd=8@count=100")});
    popups->AnswerConfirm(1);
    popups->AnswerConfirm(1);
    Press(g_ui.calib.calcCF);
    EXPECT_EQ(PopupTexts(QStringLiteral("ATTENTION!")), QStringList{kNoFramesText});
    EXPECT_EQ(Factors(), (Words{1024, 1024, 1024}));
    // Even with no frame at all, the send and the single GO frame still follow the 100 requests.
    EXPECT_EQ(Requests(), (Repeat("cmd=8 par=0 len=0", 100) +
                           Strings{"cmd=101 par=0 len=6", "cmd=8 par=0 len=0"}));
}

// STOP, or closing the main window, while the frames are measured: the request in progress
// completes, then nothing more is asked or sent, no GO loop starts, no result is shown, the
// factors stay as they were, and the callback returns.
TEST_F(CalibPage, StopOrClosingTheWindowEndsTheCalculation) {
    StartSim({QStringLiteral("delay-header:50@cmd=8")});
    BindLiveCallbacks();      // STOP
    Scene("1000,2000,4000");  // would pass: factors 2048, 1024, 512
    SetCtrlVal(g_ui.calib.maxDelta, 3000);
    // Holds a plain function pointer, so each action must be a captureless lambda that reaches
    // state only through globals.
    struct Row {
        const char* name;
        void (*act)();
    };
    // Closing first would leave the page closing for STOP's row.
    const Row rows[] = {
        {"STOP", [] { ASSERT_TRUE(FireEvent(g_ui.main.stop, EVENT_COMMIT)); }},
        {"close",
         [] {
             // sendEvent delivers the close event synchronously to the main panel, inside the
             // running calculation.
             QCloseEvent close;
             QCoreApplication::sendEvent(g_ui.mainp, &close);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with an empty popup record and its own two confirmations.
        popups->clear();
        popups->AnswerConfirm(1);
        popups->AnswerConfirm(1);
        // The action fires 300 ms into the measurement, while Press is still inside the frame
        // requests.
        QTimer::singleShot(300, row.act);
        Press(g_ui.calib.calcCF);
        // Each call returns the requests since the previous call, so each row sees only its own.
        const Strings requests = Requests();
        EXPECT_FALSE(requests.empty());
        // Fewer than 100 requests, and all of them frame requests: the measurement stopped early
        // and no send followed.
        EXPECT_LT(requests.size(), 100u);
        EXPECT_EQ(requests, Repeat("cmd=8 par=0 len=0", static_cast<int>(requests.size())));
        // Only the two questions appear; no verdict popup is shown.
        EXPECT_EQ(popups->calls().size(), 2u);
        EXPECT_EQ(Factors(), (Words{1024, 1024, 1024}));
        // The blinking button is back to grey, not left on red.
        EXPECT_EQ(BackgroundColor(g_ui.calib.calcCF), 0xE0E0E0u);
        EXPECT_FALSE(IsCtrlDimmed(g_ui.calib.calcCF));
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(CalibPage, CalculateDeclined) {
    StartSim();
    // Not on a white target: nothing at all happens.
    popups->AnswerConfirm(0);
    Press(g_ui.calib.calcCF);
    EXPECT_TRUE(Requests().empty());

    // The parameters not confirmed: the factors are sent as they stand and GO follows.
    popups->clear();
    popups->AnswerConfirm(1);
    popups->AnswerConfirm(0);
    Press(g_ui.calib.calcCF);
    EXPECT_EQ(PopupTexts(QStringLiteral("INFO!")),
              QStringList{QStringLiteral("Please insert the right values and press \n CALCULATE "
                                         "CALIBRATION FACTORS again.")});
    // Only the send of the unchanged factors and the GO frame are requested; no measurement takes
    // place.
    EXPECT_EQ(Requests(), (Strings{"cmd=101 par=0 len=6", "cmd=8 par=0 len=0"}));
}

// ---- Self calibration, GET CF

TEST_F(CalibPage, SelfCalibrationFillsFiveControlsAndStoresNothing) {
    StartSim();
    Scene("1000,2000,4000");
    popups->AnswerConfirm(1);
    // Self calibration is a single cmd=103 request. The sensor's reply fills the three factors
    // plus the set value and the maximum delta.
    Press(g_ui.calib.selfCal);
    EXPECT_EQ(Factors(), (Words{2048, 1024, 512}));
    EXPECT_EQ(GetCtrlValInt(g_ui.calib.setValue), 2000);
    EXPECT_EQ(GetCtrlValInt(g_ui.calib.maxDelta), 400);
    EXPECT_EQ(PopupTexts(QStringLiteral("ATTENTION!")),
              QStringList{QStringLiteral("Confirm calibration factors with SEND CF.")});
    // No cmd=101 follows, so nothing is stored until SEND CF is pressed.
    EXPECT_EQ(Requests(), Strings{"cmd=103 par=0 len=0"});

    // Declined: nothing is asked of the sensor.
    popups->AnswerConfirm(0);
    Press(g_ui.calib.selfCal);
    EXPECT_TRUE(Requests().empty());
}

// Sends known factors and lets the sensor find its offsets, then overwrites every control so that
// only the reply of GET CF can restore them.
TEST_F(CalibPage, GetCfFillsFactorsAndOffsetBoxes) {
    StartSim();
    SetWords(g_ui.calib.cfRed, g_ui.calib.cfGreen, g_ui.calib.cfBlue, {2000, 1500, 1000});
    Press(g_ui.calib.sendCF);
    SetWords(g_ui.calib.cfRed, g_ui.calib.cfGreen, g_ui.calib.cfBlue, {1, 1, 1});
    popups->AnswerConfirm(1);
    Press(g_ui.offset.calc);  // the sensor finds its offsets 38, 31, 44
    SetWords(g_ui.offset.editRed, g_ui.offset.editGreen, g_ui.offset.editBlue, {0, 0, 0});
    SetWords(g_ui.calib.cfRed, g_ui.calib.cfGreen, g_ui.calib.cfBlue, {1, 1, 1});
    // Drops the requests of the preparation.
    Requests();

    Press(g_ui.calib.getCF);
    EXPECT_EQ(Factors(), (Words{2000, 1500, 1000}));
    EXPECT_EQ(OffsetEdits(), (Words{38, 31, 44}));
    // One cmd=102 reply fills both the factors and the offset edit boxes.
    EXPECT_EQ(Requests(), Strings{"cmd=102 par=0 len=0"});
}

TEST_F(CalibPage, FailedGetCfLeavesTheControls) {
    // Every cmd=102 request gets an error reply.
    StartSim({QStringLiteral("error1@cmd=102")});
    SetWords(g_ui.calib.cfRed, g_ui.calib.cfGreen, g_ui.calib.cfBlue, {7, 8, 9});
    Press(g_ui.calib.getCF);
    // The controls keep what they held before the failed read.
    EXPECT_EQ(Factors(), (Words{7, 8, 9}));
    EXPECT_EQ(Reports().size(), 1u);
}

// ---- Offset page

TEST_F(CalibPage, CalculateOffsetAnsweredNoSendsNothing) {
    StartSim();
    popups->AnswerConfirm(0);
    Press(g_ui.offset.calc);
    ASSERT_EQ(popups->calls().size(), 1u);
    EXPECT_EQ(popups->calls()[0].title, QStringLiteral("CALCULATE OFFSET"));
    EXPECT_EQ(popups->calls()[0].text,
              QStringLiteral("Make sure, that the receiver of the sensor is covered!"));
    // Declining the covered-receiver question sends nothing at all.
    EXPECT_TRUE(Requests().empty());
}

TEST_F(CalibPage, CalculateOffsetDetectsReadsAndShows) {
    StartSim();
    popups->AnswerConfirm(1);
    Press(g_ui.offset.calc);
    // Detection is cmd=100 par=1, followed by a read of the result with cmd=102.
    EXPECT_EQ(Requests(), (Strings{"cmd=100 par=1 len=0", "cmd=102 par=0 len=0"}));
    EXPECT_EQ(OffsetDisplays(), (Words{38, 31, 44}));
    EXPECT_EQ(OffsetEdits(), (Words{38, 31, 44}));
}

// The read after the detection fails: the displays show the offsets last held (those of the
// GET OFFSET before), not what they showed.
TEST_F(CalibPage, CalculateOffsetShowsTheHeldOffsetsWhenTheReadFails) {
    StartSim({QStringLiteral("error1@cmd=102@every=2")});
    Press(g_ui.offset.get);  // first 102: answered, offsets 0, 0, 0
    // Nines in the displays would remain if the failed read left them untouched.
    SetWords(g_ui.offset.dispRed, g_ui.offset.dispGreen, g_ui.offset.dispBlue, {9, 9, 9});
    popups->AnswerConfirm(1);
    Press(g_ui.offset.calc);  // second 102: error reply
    EXPECT_EQ(OffsetDisplays(), (Words{0, 0, 0}));
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(CalibPage, SendOffsetReportsImplausibleValues) {
    StartSim();
    // The out-of-range red value is still sent with cmd=101 par=1. The sensor answers with the
    // count of values it reset, and that count appears in the report.
    SetWords(g_ui.offset.editRed, g_ui.offset.editGreen, g_ui.offset.editBlue, {5000, 31, 44});
    Press(g_ui.offset.send);
    EXPECT_EQ(Requests(), Strings{"cmd=101 par=1 len=6"});
    EXPECT_EQ(Reports(), Strings{"INFO!\n1 PARAMETER IN RAM DID NOT PASS PLAUSIBILITY CHECK AND "
                                 "WERE SET TO DEFAULT VALUE!"});
}

// ---- Access panel

class CalibAccess : public ScriptedPanelsFixture<> {
  protected:
    // The access tests need no simulator, since no step talks to the sensor.
    void SetUp() override {
        ScriptedPanelsFixture<>::SetUp();
        if (HasFatalFailure()) return;
        BindCalibCallbacks();
    }
    QLineEdit* Field() const { return g_ui.password.password; }
    bool OffsetPageShown() const { return g_ui.main.tab->isTabVisible(kPageOffset); }
    void OpenAccessPanel() {
        // A right double click on the decoration opens the password panel.
        ASSERT_TRUE(FireEvent(g_ui.calib.decoration, EVENT_RIGHT_DOUBLE_CLICK));
    }
    void Enter(const char* password) {
        // Sets the text and then commits it, which is the only step that checks the password.
        PasswordCtrl_SetValue(Field(), QString::fromLatin1(password));
        ASSERT_TRUE(FireEvent(Field(), EVENT_COMMIT));
    }
};

// A right click shows the control's help under "INFO!" and does nothing else; the decoration
// and the password field have none.
TEST_F(CalibAccess, RightClickShowsEachControlsHelp) {
    // One help text is shared by the factor boxes; cfRed and cfBlue both check it.
    const QString factor = QStringLiteral(
        "Edit Box for the calibration factor.\nDefault value is 1024. \nMinimum value is 0. "
        "\nMaximum value is 4096.");
    const QString rawDelta = QStringLiteral(
        "Displays the delta of the raw values of RED, GREEN and BLUE. \nDelta is the peak to peak "
        "value of the lowest number of RED, GREEN or BLUE \nand the highest number of RED, GREEN "
        "or BLUE of the RAW-DATAS.");
    const struct {
        QWidget* control;
        QString help;
    } cases[] = {
        {g_ui.calib.sendCF, QStringLiteral("Calibration factors for RED,GREEN and BLUE will be "
                                           "send to the EEPROM of the sensor.")},
        {g_ui.calib.getCF, QStringLiteral("Calibration factors for RED,GREEN and BLUE will be "
                                          "read from the sensor.")},
        {g_ui.calib.calcCF,
         QStringLiteral("Calculate the calibration factors for RED, GREEN and BLUE. ")},
        {g_ui.calib.selfCal,
         QStringLiteral(" Sensor calculates the calibration factors for RED, GREEN and BLUE. ")},
        {g_ui.calib.cfRed, factor},
        {g_ui.calib.cfBlue, factor},
        {g_ui.calib.setValue, QStringLiteral("Choose the setvalue for RED,GREEN and BLUE. ")},
        {g_ui.calib.maxDelta,
         QStringLiteral("Choose the maximum DELTA value of RED,GREEN and BLUE. ")},
        {g_ui.calib.rawBarGreen, QStringLiteral("Displays the RAW values of RED, GREEN and BLUE.")},
        {g_ui.calib.rawRed, QStringLiteral("Displays the RAW values of RED, GREEN and BLUE.")},
        {g_ui.calib.rawDelta, rawDelta},
        {g_ui.calib.barBlue, QStringLiteral("Displays the calibrated values of RED, GREEN and "
                                            "BLUE. \nFormula: CALIBRATED DATA = (RAW DATA * CF) "
                                            "/ 1024 ")},
        {g_ui.offset.send, QStringLiteral("Offset values for RED,GREEN and BLUE will be send to "
                                          "the EEPROM of the sensor.")},
        {g_ui.offset.get, QStringLiteral("Offset values for RED,GREEN and BLUE will be read from "
                                         "the sensor.")},
        {g_ui.offset.calc, QStringLiteral("Detect the offset values for RED, GREEN and BLUE. ")},
        {g_ui.offset.close, QStringLiteral("Close PANEL and return to MAIN PANEL. ")},
        {g_ui.offset.editGreen, QStringLiteral("Edit Box for the offset values. ")},
        {g_ui.offset.dispBlue, QStringLiteral("Displays the offset values. ")},
    };
    // Each right click must give exactly one popup, titled "INFO!". The object name is streamed so
    // a failure names the control.
    for (const auto& c : cases) {
        popups->clear();
        ASSERT_TRUE(FireEvent(c.control, EVENT_RIGHT_CLICK))
            << c.control->objectName().toStdString();
        ASSERT_EQ(popups->calls().size(), 1u) << c.control->objectName().toStdString();
        EXPECT_EQ(popups->calls()[0].title, QStringLiteral("INFO!"));
        EXPECT_EQ(popups->calls()[0].text, c.help) << c.control->objectName().toStdString();
    }
    popups->clear();
    // Their return values are not checked; the test only requires that no popup appears.
    FireEvent(g_ui.calib.decoration, EVENT_RIGHT_CLICK);
    FireEvent(g_ui.password.password, EVENT_RIGHT_CLICK);
    EXPECT_TRUE(popups->calls().empty());
}

TEST_F(CalibAccess, RightPasswordOpensTheOffsetPage) {
    EXPECT_FALSE(OffsetPageShown());
    OpenAccessPanel();
    EXPECT_TRUE(g_ui.passwordp->isVisible());
    Enter("varkun");
    EXPECT_TRUE(OffsetPageShown());
    EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), kPageOffset);
    EXPECT_FALSE(g_ui.passwordp->isVisible());
    EXPECT_TRUE(popups->calls().empty());
}

TEST_F(CalibAccess, WrongPasswordsAreRefused) {
    OpenAccessPanel();
    // Different case, a trailing space, a prefix and empty text are all refused, so the match is
    // exact.
    for (const char* wrong : {"VARKUN", "Varkun", "varkun ", "varku", ""}) {
        popups->clear();
        Enter(wrong);
        EXPECT_EQ(PopupTexts(QStringLiteral("ATTENTION!")),
                  QStringList{QStringLiteral("Wrong password. \nPlease try again.")})
            << wrong;
        // After each wrong try the field is emptied for the next one.
        EXPECT_TRUE(PasswordCtrl_GetValue(Field()).isEmpty());
        EXPECT_TRUE(g_ui.passwordp->isVisible());
        EXPECT_FALSE(OffsetPageShown());
    }
}

TEST_F(CalibAccess, CloseBoxUnlocksNothing) {
    OpenAccessPanel();
    // The right password is typed but never committed, so closing the panel does not unlock
    // anything.
    PasswordCtrl_SetValue(Field(), QStringLiteral("varkun"));
    ASSERT_TRUE(FirePanelEvent(g_ui.passwordp, EVENT_CLOSE));
    EXPECT_FALSE(g_ui.passwordp->isVisible());
    EXPECT_FALSE(OffsetPageShown());
}

// CLOSE hides the page again; the next opening of the access panel starts empty, also while
// the page is shown.
TEST_F(CalibAccess, CloseHidesTheOffsetPageUntilThePasswordIsEnteredAgain) {
    OpenAccessPanel();
    Enter("varkun");
    // Reopening while the page is shown also starts with an empty field.
    OpenAccessPanel();
    EXPECT_TRUE(PasswordCtrl_GetValue(Field()).isEmpty());
    ASSERT_TRUE(FirePanelEvent(g_ui.passwordp, EVENT_CLOSE));

    // The parameter page comes to the front directly: no page change is announced on the
    // way (one to the scope page would stop GO and swap the child panel).
    std::vector<int> announced;
    // The connection is kept so it can be cut before announced goes out of scope; otherwise a
    // later tab change would write through a dangling reference.
    const QMetaObject::Connection watch =
        QObject::connect(g_ui.main.tab, &QTabWidget::currentChanged,
                         [&announced](int page) { announced.push_back(page); });
    ASSERT_TRUE(FireEvent(g_ui.offset.close, EVENT_COMMIT));
    QObject::disconnect(watch);
    EXPECT_FALSE(OffsetPageShown());
    // CLOSE lands on the parameter page.
    EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), kPageParameters);
    EXPECT_TRUE(announced.empty());
    OpenAccessPanel();
    Enter("varkun");
    EXPECT_TRUE(OffsetPageShown());
}

// ---- Hardware initial file

// The simulator's hardware information: four identifying words, then a pattern starting at
// 0x00AB.
std::string SimHardwareDigits() {
    // The four identifying words are taken as fixed digits; the loop adds the other 252 words,
    // making 256 words and 1024 digits in all.
    std::string digits = "4B5602071A2B3C4D";
    for (unsigned i = 4; i < 256; ++i) {
        char word[8];
        // Word i - 4 is reduced to 16 bits and printed as four upper-case hex digits; for i = 4 it
        // gives "00AB".
        std::snprintf(word, sizeof word, "%04X", ((i - 4) * 0x9E37u + 0x00ABu) & 0xFFFFu);
        digits += word;
    }
    return digits;
}

TEST_F(CalibPage, HardwareFileHoldsTheSensorsSnapshot) {
    StartSim();
    SetWords(g_ui.calib.cfRed, g_ui.calib.cfGreen, g_ui.calib.cfBlue, {2000, 1500, 1000});
    Press(g_ui.calib.sendCF);
    popups->AnswerConfirm(1);
    Press(g_ui.offset.calc);
    SetWords(g_ui.calib.cfRed, g_ui.calib.cfGreen, g_ui.calib.cfBlue, {1, 1, 1});
    SetWords(g_ui.offset.editRed, g_ui.offset.editGreen, g_ui.offset.editBlue, {0, 0, 0});
    // With an empty firmware text, the file gets an empty quoted FIRMWARE VERSION value.
    link.state.firmwareVersion[0] = '\0';
    // The EEPROM target shows that the parameters are still read from RAM, and that the target is
    // left as it was.
    g_app.memoryTarget = kMemEeprom;
    // Drops the preparation's requests and popups, so the checks below see only the file
    // generation.
    Requests();
    popups->clear();

    const QString path = dir.filePath(QStringLiteral("sub/hw.ini"));
    // The subfolder must exist before the file is written into it.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    popups->AnswerFile(path, kFileSelectNew);
    GenerateHardwareFile();

    // The parameters come from RAM whatever the target, and the target is kept.
    EXPECT_EQ(Requests(), (Strings{"cmd=2 par=0 len=0", "cmd=2 par=2 len=0", "cmd=2 par=3 len=0",
                                   "cmd=102 par=0 len=0", "cmd=194 par=11181 len=0"}));
    EXPECT_EQ(g_app.memoryTarget, kMemEeprom);
    ASSERT_EQ(popups->calls().size(), 1u);
    EXPECT_EQ(popups->calls()[0].kind, PopupKind::FileSelect);
    EXPECT_EQ(popups->calls()[0].title, QStringLiteral("HardwareInitialFile"));
    // The dialog opens in the project folder set in SetUp.
    EXPECT_EQ(QDir(popups->calls()[0].directory), QDir(dir.path()));
    // The chosen path is remembered for the next time.
    EXPECT_EQ(g_hardwareFilePath, path);

    const std::string expected =
        "[GENERAL INFO]\r\n"
        "FILE TYPE: = \"Hardware Initial File\"\r\n"
        "SCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r\n"
        "FIRMWARE VERSION: = \"\"\r\n"
        "\r\n"
        "[HARDWARE INFO]\r\n" +
        DataLines(SimHardwareDigits()) +
        "\r\n"
        "[CALIBRATION FACTOR]\r\n"
        "RED = 2000\r\n"
        "GREEN = 1500\r\n"
        "BLUE = 1000\r\n"
        "\r\n"
        "[OFFSET]\r\n"
        "RED = 38\r\n"
        "GREEN = 31\r\n"
        "BLUE = 44\r\n"
        "\r\n" +
        DefaultParameterSectionsText();
    EXPECT_EQ(ReadAll(path), expected);
    EXPECT_TRUE(Log().endsWith(QStringLiteral("HARDWARE INI FILE HAS BEEN SAVED TO:\n") + path +
                               QStringLiteral("\n\n")));
}

TEST_F(CalibPage, HardwareFileWithNoFileSelected) {
    StartSim();
    const QString before = Log();
    popups->AnswerFile(QString(), kFileSelectCancelled);
    GenerateHardwareFile();
    // Cancelling adds exactly this line to the log and creates no file.
    EXPECT_EQ(Log(), before + QStringLiteral("ATTENTION!   NO FILE WAS SELECTED!\n\n"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(CalibPage, HardwareFileNotWrittenWhenAReadFails) {
    // Each fault gets its own simulator, started fresh on each pass.
    for (const char* fault : {"error1@cmd=2", "error1@cmd=102", "error1@cmd=194"}) {
        SimProcess faulty;
        SimProcess::Options options;
        options.faults = {QString::fromLatin1(fault)};
        ASSERT_TRUE(faulty.start(options));
        // The link is pointed at this simulator and connected, and the connection is asserted
        // before each pass.
        PointLinkAtSim(link, faulty.port());
        ConnectTcpServer(link);
        ASSERT_EQ(link.state.tcpConnected, 1) << fault;
        popups->clear();
        CollectedLinkReports().clear();
        const QString before = Log();
        popups->AnswerFile(dir.filePath(QStringLiteral("hw.ini")), kFileSelectNew);
        GenerateHardwareFile();
        EXPECT_FALSE(Reports().empty()) << fault;
        // The queued file answer was never used, so a failing read ends the generation before the
        // dialog is shown.
        EXPECT_EQ(popups->unusedAnswers(), 1u) << fault << ": no file dialog";
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("hw.ini")))) << fault;
        EXPECT_FALSE(Log().mid(before.size()).contains(QStringLiteral("SAVED"))) << fault;
        // Disconnects before the simulator of this pass is destroyed at the end of the loop body.
        DisconnectTcpServer(link);
    }
}

// The target cannot be written (every temporary name the store writes through is taken): the
// log says so, and the earlier file of that name is untouched.
TEST_F(CalibPage, HardwareFileThatCannotBeWrittenIsNotLoggedAsSaved) {
    StartSim();
    const QString path = dir.filePath(QStringLiteral("hw.ini"));
    {
        // Binary mode writes the "\r\n" bytes as they are, so the byte-for-byte comparison at the
        // end holds.
        std::ofstream old(path.toStdString(), std::ios::binary);
        old << "earlier\r\n";
    }
    // With every temporary name taken, the store cannot start its write, so the target file is
    // never opened for writing.
    TakeEveryTemporaryName(dir.path().toStdString());
    popups->AnswerFile(path, kFileSelectExisting);
    GenerateHardwareFile();
    EXPECT_TRUE(Log().endsWith(QStringLiteral("ATTENTION!   HARDWARE INI FILE COULD NOT BE SAVED "
                                              "TO:\n") +
                               path + QStringLiteral("\n\n")));
    // The failure must not also be logged as a save.
    EXPECT_FALSE(Log().contains(QStringLiteral("HAS BEEN SAVED")));
    EXPECT_EQ(ReadAll(path), "earlier\r\n");
}

}  // namespace
