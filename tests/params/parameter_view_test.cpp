// The window's parameter model follows the parameter controls: an operator's change of each
// kind of control (slider, ring, number, switch, a cell of the teach, GROUP and HOLD tables)
// reaches it once, before any callback connected after the binding reads it, and so does a
// quiet write by the program; a new set of panels is followed anew.

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>
#include <functional>
#include <vector>

#include "Controls.h"
#include "Link.h"
#include "ParameterControls.h"
#include "ParameterView.h"
#include "UnsentWork.h"
#include "Wiring.h"
#include "support/ScriptedPanelsFixture.h"

namespace {

// What the model announced while a case ran, and what a late listener of the control read.
struct Seen {
    std::vector<std::size_t> words;
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    int lateReads = 0;
    int lateValue = -1;
};

class ParameterView : public ScriptedPanelsFixture<> {
  protected:
    Link link;
    void SetUp() override {
        ScriptedPanelsFixture::SetUp();
        if (HasFatalFailure()) return;
        WireSubsystems(link);
        BindParameterCallbacks();
        handle = ShownParameters().Listen(
            {[this](std::size_t w) { seen.words.push_back(w); },
             [this](std::size_t r, std::size_t w) { seen.cells.emplace_back(r, w); },
             {},
             {}});
    }
    void TearDown() override {
        ShownParameters().StopListening(handle);
        ScriptedPanelsFixture::TearDown();
    }

    Seen seen;
    int handle = 0;
};

int CountOf(const std::vector<std::size_t>& words, std::size_t word) {
    return static_cast<int>(std::count(words.begin(), words.end(), word));
}

struct WordCase {
    const char* name;
    std::size_t word;
    int value;
    // Connects a late listener to the control's own change signal, then changes the control as
    // the operator's hand would (its signals on).
    std::function<void(std::function<void()> late, int value)> operate;
};

const WordCase kWordCases[] = {
    {"slider", kPwPower, 640,
     [](std::function<void()> late, int v) {
         QObject::connect(g_ui.param.power, &QAbstractSlider::valueChanged, late);
         g_ui.param.power->setValue(v);
     }},
    {"ring", kPwGain, 3,
     [](std::function<void()> late, int v) {
         QObject::connect(g_ui.param.gain, &QComboBox::currentIndexChanged, late);
         g_ui.param.gain->setCurrentIndex(g_ui.param.gain->findData(v));
     }},
    {"number", kPwAverage, 7,
     [](std::function<void()> late, int v) {
         QObject::connect(g_ui.param.average, &QSpinBox::valueChanged, late);
         g_ui.param.average->setValue(v);
     }},
    {"switch", kPwColorGroup, 1,
     [](std::function<void()> late, int v) {
         QCheckBox* box = g_ui.groupHold.colorGroup;
         QObject::connect(box, &QAbstractButton::toggled, late);
         box->setChecked(v != 0);
     }},
    {"first cell of the HOLD table", kPwHoldFail, 44,
     [](std::function<void()> late, int v) {
         QObject::connect(g_ui.groupHold.holdTable, &QTableWidget::itemChanged, late);
         g_ui.groupHold.holdTable->item(0, 0)->setText(QString::number(v));
     }},
};

TEST_F(ParameterView, AnOperatorsChangeOfAWordReachesTheModelOnceAndFirst) {
    for (const WordCase& c : kWordCases) {
        SCOPED_TRACE(c.name);
        seen = {};
        ASSERT_NE(ShownWord(c.word), c.value);
        c.operate(
            [this, word = c.word] {
                ++seen.lateReads;
                seen.lateValue = ShownWord(word);
            },
            c.value);
        EXPECT_EQ(ShownWord(c.word), c.value);
        EXPECT_EQ(CountOf(seen.words, c.word), 1);
        EXPECT_EQ(seen.lateReads, 1);
        EXPECT_EQ(seen.lateValue, c.value);
    }
}

struct CellCase {
    const char* name;
    QTableWidget* GroupHoldPageUi::*table;  // null: the teach table
    int tableRow;
    int tableColumn;
    std::size_t row;
    std::size_t rowWord;
    int value;
};

const CellCase kCellCases[] = {
    {"teach value", nullptr, 5, 3, 5, kRwValue0 + 3, 1234},
    {"last teach value", nullptr, 63, 4, 63, kRwValue0 + 4, 4000},
    {"group", &GroupHoldPageUi::groupTable, 7, 0, 7, kRwGroup, 1},
    {"hold (row 8 of the HOLD table is teach row 7)", &GroupHoldPageUi::holdTable, 8, 0, 7, kRwHold,
     20},
};

QTableWidget* TableOf(const CellCase& c) {
    return c.table ? g_ui.groupHold.*c.table : g_ui.teachTable;
}

TEST_F(ParameterView, AnOperatorsCellEditReachesTheModelOnceAndFirst) {
    for (const CellCase& c : kCellCases) {
        SCOPED_TRACE(c.name);
        seen = {};
        QTableWidget* table = TableOf(c);
        ASSERT_NE(ShownParameters().Cell(c.row, c.rowWord), c.value);
        const QMetaObject::Connection late =
            QObject::connect(table, &QTableWidget::itemChanged, [&, this] {
                ++seen.lateReads;
                seen.lateValue = ShownParameters().Cell(c.row, c.rowWord);
            });
        table->item(c.tableRow, c.tableColumn)->setText(QString::number(c.value));
        QObject::disconnect(late);
        EXPECT_EQ(ShownParameters().Cell(c.row, c.rowWord), c.value);
        EXPECT_EQ(
            std::count(seen.cells.begin(), seen.cells.end(), std::make_pair(c.row, c.rowWord)), 1);
        EXPECT_EQ(seen.lateReads, 1);
        EXPECT_EQ(seen.lateValue, c.value);
    }
}

// The program writes with the controls' signals blocked; the model hears it all the same.
TEST_F(ParameterView, QuietWritesReachTheModel) {
    SetCtrlVal(g_ui.param.calcMode, static_cast<int>(kCalcSi3d));
    SetCtrlVal(g_ui.param.dynWinLo, 1234);
    SetTableCellVal(g_ui.teachTable, 40, 2, 777);
    SetTableCellVal(g_ui.groupHold.holdTable, 0, 0, 3);
    EXPECT_EQ(ShownWord(kPwCalcMode), kCalcSi3d);
    EXPECT_EQ(ShownWord(kPwDynWinLo), 1234);
    EXPECT_EQ(ShownParameters().Cell(40, kRwValue0 + 2), 777);
    EXPECT_EQ(ShownWord(kPwHoldFail), 3);
    EXPECT_EQ(CountOf(seen.words, kPwCalcMode), 1);

    ParameterBlock taken = DefaultParameterBlock();
    taken.row(40, kRwReserved) = 99;
    TakeShownParameters(taken);
    EXPECT_EQ(taken.general[kPwCalcMode], kCalcSi3d);
    EXPECT_EQ(taken.row(40, kRwValue0 + 2), 777);
    EXPECT_EQ(taken.row(40, kRwReserved), 99);  // reserved words are the caller's
}

QString SendCaption() {
    return g_ui.main.send->text();
}

struct ModelCase {
    const char* name;
    std::size_t word;
    int value;
    std::function<bool()> shown;  // every control of the word shows value
};

const ModelCase kModelCases[] = {
    {"slider and its number", kPwPower, 640,
     [] { return g_ui.param.power->value() == 640 && g_ui.param.powerValue->value() == 640; }},
    {"ring", kPwGain, 3, [] { return GetCtrlValInt(g_ui.param.gain) == 3; }},
    {"number", kPwAverage, 7, [] { return g_ui.param.average->value() == 7; }},
    {"switch", kPwColorGroup, 1, [] { return g_ui.groupHold.colorGroup->isChecked(); }},
};

// The model is the truth: a word it takes from the program is shown by every control of the
// word, once announced, and turns the SEND button's unsent marker on.
TEST_F(ParameterView, AChangeOfTheModelReachesItsControlsAndTheMarker) {
    for (const ModelCase& c : kModelCases) {
        SCOPED_TRACE(c.name);
        RememberSensorBlock(ShownParameters().Block());
        ASSERT_EQ(SendCaption(), QStringLiteral("SEND"));
        seen = {};
        ASSERT_FALSE(c.shown());
        EXPECT_TRUE(ShownParameters().SetWord(c.word, static_cast<std::uint16_t>(c.value)));
        EXPECT_TRUE(c.shown());
        EXPECT_EQ(CountOf(seen.words, c.word), 1);
        EXPECT_EQ(SendCaption(), QStringLiteral("SEND *"));
    }
}

// Words the mode rules force after a change of the model reach their controls: EXTERN TEACH
// DYN1 keeps POWER MODE on STAT; LED MODE OFF then takes DYN1 back and the power to 0.
TEST_F(ParameterView, WordsTheRulesForceReachTheirControls) {
    ParameterModel& model = ShownParameters();
    ASSERT_TRUE(model.SetWord(kPwPower, 500));
    ASSERT_TRUE(model.SetWord(kPwPowerMode, kPowerDyn));
    ASSERT_EQ(GetCtrlValInt(g_ui.param.powerMode), kPowerDyn);

    EXPECT_TRUE(model.SetWord(kPwExteach, kExtDyn1));
    EXPECT_EQ(GetCtrlValInt(g_ui.param.exteach), kExtDyn1);
    EXPECT_EQ(GetCtrlValInt(g_ui.param.powerMode), kPowerStat);
    EXPECT_EQ(g_ui.param.power->value(), 500);

    EXPECT_TRUE(model.SetWord(kPwLedMode, kLedOff));
    EXPECT_EQ(GetCtrlValInt(g_ui.param.ledMode), kLedOff);
    EXPECT_EQ(GetCtrlValInt(g_ui.param.exteach), kExtOff);
    EXPECT_EQ(g_ui.param.power->value(), 0);
    EXPECT_EQ(g_ui.param.powerValue->value(), 0);
}

// Panels built anew start from their own controls, not from what the last panels showed.
TEST_F(ParameterView, NewPanelsAreFollowedFromTheirOwnValues) {
    SetTableCellVal(g_ui.teachTable, 2, 0, 3333);
    SetCtrlVal(g_ui.param.average, 9);
    ASSERT_EQ(ShownParameters().Cell(2, kRwValue0), 3333);
    ShownParameters().StopListening(handle);
    DiscardPanels();
    ASSERT_EQ(LoadPanels(), 0);
    BindParameterCallbacks();
    handle = ShownParameters().Listen({});

    EXPECT_EQ(ShownParameters().Cell(2, kRwValue0), GetTableCellValInt(g_ui.teachTable, 2, 0));
    EXPECT_EQ(ShownWord(kPwAverage), GetCtrlValInt(g_ui.param.average));
    SetCtrlVal(g_ui.param.average, 11);
    EXPECT_EQ(ShownWord(kPwAverage), 11);
}

}  // namespace
