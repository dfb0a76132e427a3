// SEND and GET through their buttons on the real panels against the simulated sensor.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "Connection.h"
#include "ParameterControls.h"
#include "panels_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// A plausible block for the simulator with every shown word away from its default.
ParameterBlock KnownBlock() {
    ParameterBlock block = DefaultParameterBlock();
    block.general[kPwPower] = 321;
    block.general[kPwAverage] = 4;
    block.general[kPwEvalMode] = kEvalFirstHit;
    block.general[kPwHoldFail] = 12;
    block.general[kPwIntlim] = 150;
    block.general[kPwMaxVecNo] = 3;
    block.general[kPwDigOutmode] = kOutBinary;
    block.general[kPwTrigger] = kTrigSelf;
    block.general[kPwCalcMode] = kCalcXy3d;
    block.general[kPwDynWinLo] = 3000;
    block.general[kPwDynWinHi] = 3400;
    block.general[kPwLedMode] = kLedAc;
    block.general[kPwGain] = 3;
    block.general[kPwIntegral] = 7;
    const std::uint16_t row5[7] = {1000, 1100, 1200, 80, 1, 1, 25};
    for (int w = 0; w < 7; ++w)
        block.row(5, w) = row5[w];
    for (std::size_t r = 0; r < kTeachRows; ++r)
        block.row(r, kRwReserved) = 0x5A00 + r;
    return block;
}

TEST_F(PanelsFixture, GetShowsTheSensorsParametersAndAppliesTheModeRules) {
    StartSim();
    ASSERT_EQ(WriteParameterBlock(link, KnownBlock(), 0, false), 1);
    Requests();
    FireEvent(g_ui.main.get, EVENT_COMMIT);

    EXPECT_EQ(Requests(), (Strings{"cmd=2 par=0 len=0", "cmd=2 par=2 len=0", "cmd=2 par=3 len=0"}));
    EXPECT_EQ(GetCtrlValInt(g_ui.param.power), 321);
    EXPECT_EQ(GetCtrlValInt(g_ui.param.powerValue), 321);
    EXPECT_EQ(GetCtrlValInt(g_ui.param.average), 4);
    EXPECT_EQ(GetCtrlValInt(g_ui.param.trigger), kTrigSelf);
    EXPECT_EQ(GetCtrlValInt(g_ui.param.maxVecNo), 3);
    EXPECT_EQ(GetCtrlValInt(g_ui.param.gain), 3);
    EXPECT_EQ(GetCtrlValInt(g_ui.param.calcMode), kCalcXy3d);
    EXPECT_EQ(GetTableCellValInt(g_ui.groupHold.holdTable, 0, 0), 12);
    EXPECT_EQ(GetTableCellValInt(g_ui.groupHold.holdTable, 6, 0), 25);
    EXPECT_EQ(GetTableCellValInt(g_ui.groupHold.groupTable, 5, 0), 1);
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 5, 2), 1200);
    EXPECT_EQ(g_ui.teachTable->horizontalHeaderItem(3)->text(), "TOL");  // rules applied
    EXPECT_EQ(g_parameterBlock, KnownBlock());
    EXPECT_TRUE(Reports().empty());
    EXPECT_FALSE(IsCtrlDimmed(g_ui.main.send));  // undimmed again afterwards
}

TEST_F(PanelsFixture, ConnectionSequenceEndsWithTheSensorsParametersShown) {
    StartSim();
    ASSERT_EQ(WriteParameterBlock(link, KnownBlock(), 0, false), 1);
    Requests();
    SetCtrlVal(g_ui.conn.protocol, kProtocolTcp);
    SetCtrlVal(g_ui.conn.ipAddress, "127.0.0.1");
    SetCtrlVal(g_ui.conn.portNumber, QString::number(sim.port()));
    TryToConnect();

    EXPECT_EQ(Requests(), (Strings{"cmd=7 par=0 len=0", "cmd=2 par=0 len=0", "cmd=2 par=2 len=0",
                                   "cmd=2 par=3 len=0"}));
    EXPECT_EQ(GetCtrlValInt(g_ui.param.power), 321);
    EXPECT_EQ(GetCtrlValInt(g_ui.param.dynWinHi), 3400);
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 5, 0), 1000);
    EXPECT_EQ(g_parameterBlock, KnownBlock());
    EXPECT_FALSE(IsCtrlDimmed(g_ui.conn.accept));
}

TEST_F(PanelsFixture, GetThenSendWithoutEditsLeavesTheSensorsBlockIdentical) {
    StartSim();
    ASSERT_EQ(WriteParameterBlock(link, KnownBlock(), 0, false), 1);
    FireEvent(g_ui.main.get, EVENT_COMMIT);
    FireEvent(g_ui.main.send, EVENT_COMMIT);
    ParameterBlock after;
    ASSERT_EQ(ReadParameterBlock(link, after, 0, false), 1);
    EXPECT_EQ(after, KnownBlock());
    EXPECT_TRUE(Reports().empty());
}

TEST_F(PanelsFixture, FailedGetLeavesTheControlsAlone) {
    StartSim({"bad-data-crc@cmd=2@every=3@count=1"});
    ASSERT_EQ(WriteParameterBlock(link, KnownBlock(), 0, false), 1);
    FireEvent(g_ui.main.get, EVENT_COMMIT);
    EXPECT_EQ(GetCtrlValInt(g_ui.param.power), 500);
    ASSERT_EQ(Reports().size(), 1u);
}

TEST_F(PanelsFixture, EepromSendStoresAfterTheWrites) {
    StartSim();
    FireEvent(g_ui.main.memEeprom, EVENT_VAL_CHANGED);
    EXPECT_EQ(g_app.memoryTarget, kMemEeprom);
    EXPECT_EQ(GetCtrlValInt(g_ui.main.memRam), 0);
    FireEvent(g_ui.main.send, EVENT_COMMIT);
    EXPECT_EQ(Requests(), (Strings{"cmd=1 par=0 len=34", "cmd=1 par=2 len=512",
                                   "cmd=1 par=3 len=512", "cmd=3 par=0 len=0"}));
}

TEST_F(PanelsFixture, FileTargetNeverTouchesTheLink) {
    StartSim();
    SetCtrlVal(g_ui.main.memFile, 1);
    FireEvent(g_ui.main.memFile, EVENT_VAL_CHANGED);
    EXPECT_EQ(g_app.memoryTarget, kMemFile);
    FireEvent(g_ui.main.send, EVENT_COMMIT);  // both dialogs cancelled
    FireEvent(g_ui.main.get, EVENT_COMMIT);
    EXPECT_EQ(Requests(), Strings{});
    EXPECT_EQ(PopupTexts("ATTENTION!"),
              (QStringList{"No file was selected!", "No file was selected!"}));
}

// The memory-target and parameter-set selectors are one group whatever checks a button: a
// click, the accessibility toggle action (what a checkable button offers), toggle() and
// setChecked(). Exactly one stays checked and the target is the checked one; SEND writes to it.
TEST_F(PanelsFixture, SelectorsAreOneGroupForEveryInputPath) {
    StartSim();
    const MainUi& m = g_ui.main;
    auto accessibleAction = [](QAbstractButton* b, const QString& action) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(b);
        ASSERT_NE(face, nullptr);
        ASSERT_NE(face->actionInterface(), nullptr);
        ASSERT_TRUE(face->actionInterface()->actionNames().contains(action));
        face->actionInterface()->doAction(action);
    };
    const std::pair<const char*, std::function<void(QAbstractButton*)>> paths[] = {
        {"mouse click", [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }},
        {"accessibility toggle",
         [&](QAbstractButton* b) {
             accessibleAction(b, QAccessibleActionInterface::toggleAction());
         }},
        {"toggle()", [](QAbstractButton* b) { b->toggle(); }},
        {"setChecked(true)", [](QAbstractButton* b) { b->setChecked(true); }},
    };
    const std::pair<QPushButton*, MemoryTarget> targets[] = {
        {m.memEeprom, kMemEeprom}, {m.memFile, kMemFile}, {m.memRam, kMemRam}};
    for (const auto& [path, activate] : paths) {
        for (const auto& [button, target] : targets) {
            SCOPED_TRACE(std::string(path) + " on " + button->objectName().toStdString());
            activate(button);
            EXPECT_EQ(g_app.memoryTarget, target);
            EXPECT_EQ(
                GetCtrlValInt(m.memRam) + GetCtrlValInt(m.memEeprom) + GetCtrlValInt(m.memFile), 1);
            EXPECT_TRUE(button->isChecked());
            // The checked selector cannot be switched off by toggling it again.
            button->toggle();
            EXPECT_TRUE(button->isChecked());
            EXPECT_EQ(g_app.memoryTarget, target);
        }
    }
    // EEPROM chosen through the accessibility action: SEND stores into the EEPROM.
    accessibleAction(m.memEeprom, QAccessibleActionInterface::toggleAction());
    Requests();
    FireEvent(m.send, EVENT_COMMIT);
    EXPECT_EQ(Requests(), (Strings{"cmd=1 par=0 len=34", "cmd=1 par=2 len=512",
                                   "cmd=1 par=3 len=512", "cmd=3 par=0 len=0"}));

    // The parameter sets, usable with TRIGGER PARA.
    SetCtrlVal(g_ui.param.trigger, kTrigPara);
    ApplyModeRules();
    ASSERT_TRUE(m.paraSet1->isEnabled());
    accessibleAction(m.paraSet1, QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(m.paraSet1->isChecked());
    EXPECT_FALSE(m.paraSet0->isChecked());
    EXPECT_EQ(g_app.parameterSet, 1);
    m.paraSet0->toggle();
    EXPECT_FALSE(m.paraSet1->isChecked());
    EXPECT_EQ(g_app.parameterSet, 0);
}

TEST_F(PanelsFixture, SendAndGetWaitForTheGoLoopWhileItRuns) {
    StartSim();
    g_run.goRunning = 1;
    FireEvent(g_ui.main.send, EVENT_COMMIT);
    FireEvent(g_ui.main.get, EVENT_COMMIT);
    EXPECT_EQ(g_app.sendPending, 1);
    EXPECT_EQ(g_app.getPending, 1);
    EXPECT_EQ(Requests(), Strings{});
    // The loop's call of each clears its flag first.
    g_run.goRunning = 0;
    SendParameters();
    GetParameters();
    EXPECT_EQ(g_app.sendPending, 0);
    EXPECT_EQ(g_app.getPending, 0);
}

std::vector<int> g_sliderEvents;

int RecordSliderEvent(QWidget*, QWidget*, int event, void*, int, int) {
    g_sliderEvents.push_back(event);
    return 0;
}

// The number beside the POWER slider takes a typed value: committing it moves the slider and
// runs the slider's callback as a move of the slider would; a move of the slider shows in the
// number without a second run of the callback.
TEST_F(PanelsFixture, TypedPowerMovesTheSliderAndRunsItsCallback) {
    QSpinBox* field = g_ui.param.powerValue;
    QSlider* slider = g_ui.param.power;
    EXPECT_FALSE(field->isReadOnly());
    EXPECT_TRUE(field->isEnabled());
    BindControl(g_ui.main.pages[kPageParameters], slider, &RecordSliderEvent);
    g_sliderEvents.clear();

    field->setValue(750);  // typed and confirmed, as the binder sees it
    EXPECT_EQ(slider->value(), 750);
    EXPECT_EQ(g_sliderEvents, (std::vector<int>{EVENT_VAL_CHANGED, EVENT_COMMIT}));

    g_sliderEvents.clear();
    slider->setValue(300);  // a key step on the slider
    EXPECT_EQ(field->value(), 300);
    EXPECT_EQ(g_sliderEvents, (std::vector<int>{EVENT_VAL_CHANGED, EVENT_COMMIT}));

    ControlsToParameterBlock();
    EXPECT_EQ(g_parameterBlock.general[kPwPower], 300);
}

}  // namespace
