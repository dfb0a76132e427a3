// The parameter model: what an edit of each kind of word announces (the word itself and the
// words the mode rules force with it), what stays unsent against the sensor's block, and the
// edits it refuses.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ParameterDescriptors.h"
#include "ParameterModel.h"

namespace {

using Cell = std::pair<std::size_t, std::size_t>;

// Everything a listener heard, in order.
struct Heard {
    std::vector<std::size_t> words;
    std::vector<Cell> cells;
    std::vector<ModeEffect> effects;
    std::vector<std::string> unsent;  // the description at each announcement
};

// A model whose sensor is known to hold the factory block (nothing unsent), with a listener.
class ModelFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        model.RememberSensorBlock(DefaultParameterBlock());
        model.Listen({
            [this](std::size_t w) { heard.words.push_back(w); },
            [this](std::size_t r, std::size_t w) { heard.cells.emplace_back(r, w); },
            [this](const ModeEffect& e) { heard.effects.push_back(e); },
            [this](const BlockDifference& d) { heard.unsent.push_back(DescribeDifference(d)); },
        });
    }

    ParameterModel model;
    Heard heard;
};

struct WordEdit {
    const char* name;
    std::size_t word;
    std::uint16_t value;
    std::vector<std::size_t> announced;  // word order
    std::vector<std::pair<std::size_t, std::uint16_t>> after;
    const char* unsent;
    std::vector<const char*> messages;
};

// Factory block: POWER 500, STAT, BEST HIT, HOLD FAIL 10, INTLIM 0, MAX VEC NO 1, DIRECT LO,
// CONT, EXTERN TEACH OFF, X Y INT 2D, COLOR GROUP 0, LED DC, every GROUP 0.
const WordEdit kWordEdits[] = {
    {"slider", kPwPower, 700, {kPwPower}, {{kPwPower, 700}}, "parameters: POWER", {}},
    {"table cell of the general part",
     kPwHoldFail,
     25,
     {kPwHoldFail},
     {{kPwHoldFail, 25}},
     "parameters: HOLD FAIL",
     {}},
    {"switch",
     kPwColorGroup,
     1,
     {kPwColorGroup},
     {{kPwColorGroup, 1}},
     "parameters: COLOR GROUP",
     {}},
    // A threshold mode allows two colours on the binary outputs only.
    {"ring forcing others",
     kPwEvalMode,
     kEvalThdRedGreen,
     {kPwEvalMode, kPwMaxVecNo, kPwDigOutmode},
     {{kPwEvalMode, kEvalThdRedGreen}, {kPwMaxVecNo, 2}, {kPwDigOutmode, kOutBinary}},
     "parameters: EVALUATION MODE, MAX VEC NO, DIGITAL OUTMODE",
     {}},
    // The light source off turns the transmitter power to 0.
    {"ring forcing the slider",
     kPwLedMode,
     kLedOff,
     {kPwPower, kPwLedMode},
     {{kPwPower, 0}, {kPwLedMode, kLedOff}},
     "parameters: POWER, LED MODE",
     {}},
    // DIRECT LO without colour groups: two colours at most; 5 becomes 2, with the message.
    {"number over its mode's limit",
     kPwMaxVecNo,
     5,
     {kPwMaxVecNo},
     {{kPwMaxVecNo, 2}},
     "parameters: MAX VEC NO",
     {kMsgMaxColTooHigh}},
    // A trigger from EXT1 on takes external teach out; with it off nothing else moves.
    {"ring with a rule that holds",
     kPwTrigger,
     kTrigExt2,
     {kPwTrigger},
     {{kPwTrigger, kTrigExt2}},
     "parameters: TRIGGER",
     {}},
};

TEST_F(ModelFixture, AnEditAnnouncesItsWordAndTheWordsTheRulesForce) {
    for (const WordEdit& c : kWordEdits) {
        SCOPED_TRACE(c.name);
        ParameterModel m;
        m.RememberSensorBlock(DefaultParameterBlock());
        Heard h;
        m.Listen({[&](std::size_t w) { h.words.push_back(w); },
                  [&](std::size_t r, std::size_t w) { h.cells.emplace_back(r, w); },
                  [&](const ModeEffect& e) { h.effects.push_back(e); },
                  [&](const BlockDifference& d) { h.unsent.push_back(DescribeDifference(d)); }});

        ASSERT_TRUE(m.SetWord(c.word, c.value));

        EXPECT_EQ(h.words, c.announced);
        EXPECT_TRUE(h.cells.empty());
        for (const auto& [word, value] : c.after)
            EXPECT_EQ(m.Word(word), value) << "word " << word;
        ASSERT_EQ(h.effects.size(), 1u);
        ASSERT_EQ(h.effects[0].messages.size(), c.messages.size());
        for (std::size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(h.effects[0].messages[i].text, c.messages[i]);
        EXPECT_EQ(h.unsent, std::vector<std::string>{c.unsent});
        EXPECT_EQ(DescribeDifference(m.Unsent()), c.unsent);
    }
}

TEST_F(ModelFixture, RefusedEditsChangeAndAnnounceNothing) {
    EXPECT_FALSE(model.SetWord(kPwPower, 1001));
    EXPECT_FALSE(model.SetWord(kPwEvalMode, 7));  // no ring item
    EXPECT_FALSE(model.SetWord(kGeneralWords, 0));
    EXPECT_FALSE(model.SetCell(kTeachRows, kRwValue0, 3));
    EXPECT_FALSE(model.SetCell(0, kRwReserved, 3));  // travels, never edited
    EXPECT_EQ(model.Block(), DefaultParameterBlock());
    EXPECT_TRUE(heard.words.empty());
    EXPECT_TRUE(heard.cells.empty());
    EXPECT_TRUE(heard.effects.empty());
    EXPECT_TRUE(heard.unsent.empty());
}

TEST_F(ModelFixture, ACellEditIsUnsentUntilItReturnsToTheSensorsValue) {
    ASSERT_TRUE(model.SetCell(3, kRwValue0 + 2, 777));
    ASSERT_TRUE(model.SetCell(4, kRwHold, 30));
    ASSERT_TRUE(model.SetCell(9, kRwGroup, 1));  // DIRECT LO without groups: no group rule
    EXPECT_EQ(heard.cells, (std::vector<Cell>{{3, 2}, {4, kRwHold}, {9, kRwGroup}}));
    EXPECT_EQ(heard.unsent.back(), "teach rows: 3-4, 9");
    EXPECT_TRUE(model.HasUnsentWork());

    ASSERT_TRUE(model.SetCell(4, kRwHold, kDefaultHold));
    ASSERT_TRUE(model.SetCell(3, kRwValue0 + 2, kDefaultTeachValue));
    ASSERT_TRUE(model.SetCell(9, kRwGroup, kDefaultGroup));
    EXPECT_EQ(heard.unsent,
              (std::vector<std::string>{"teach rows: 3", "teach rows: 3-4", "teach rows: 3-4, 9",
                                        "teach rows: 3, 9", "teach rows: 9", ""}));
    EXPECT_FALSE(model.HasUnsentWork());
}

TEST_F(ModelFixture, AGroupTheOutputsCannotShowIsResetAndLeavesNothingUnsent) {
    ASSERT_TRUE(model.SetWord(kPwColorGroup, 1));
    model.RememberSensorBlock(model.Block());
    heard = {};

    // DIRECT LO with colour groups: groups 0 and 1 only.
    ASSERT_TRUE(model.SetCell(5, kRwGroup, 2));

    EXPECT_EQ(model.Cell(5, kRwGroup), 0);
    EXPECT_TRUE(heard.cells.empty());
    ASSERT_EQ(heard.effects.size(), 1u);
    EXPECT_TRUE(heard.effects[0].groupReset[5]);
    EXPECT_FALSE(heard.effects[0].groupReset[4]);
    ASSERT_EQ(heard.effects[0].messages.size(), 1u);
    EXPECT_EQ(heard.effects[0].messages[0].text, kMsgGroupTooHigh);
    EXPECT_FALSE(model.HasUnsentWork());
    EXPECT_TRUE(heard.unsent.empty());
}

TEST_F(ModelFixture, NothingIsUnsentWhileTheSensorIsUnknown) {
    model.ForgetSensorBlock();
    ASSERT_TRUE(model.SetWord(kPwGain, 2));
    EXPECT_FALSE(model.HasUnsentWork());

    model.RememberSensorBlock(DefaultParameterBlock());
    EXPECT_EQ(DescribeDifference(model.Unsent()), "parameters: GAIN");
    // Reserved words only travel: a sensor block that differs there alone is the same work.
    ParameterBlock sensor = model.Block();
    sensor.row(7, kRwReserved) = 0x1234;
    model.RememberSensorBlock(sensor);
    EXPECT_FALSE(model.HasUnsentWork());
    EXPECT_EQ(heard.unsent, (std::vector<std::string>{"parameters: GAIN", ""}));
}

TEST_F(ModelFixture, ANewBlockIsShownAsItCameUntilTheRulesRun) {
    ParameterBlock read = DefaultParameterBlock();
    read.general[kPwMaxVecNo] = 5;  // too many for DIRECT LO without groups
    read.row(63, kRwValue0 + 4) = 4000;
    read.row(63, kRwReserved) = 9;

    model.SetBlock(read);

    EXPECT_EQ(heard.words, std::vector<std::size_t>{kPwMaxVecNo});
    EXPECT_EQ(heard.cells, (std::vector<Cell>{{63, 4}, {63, kRwReserved}}));
    EXPECT_TRUE(heard.effects.empty());
    EXPECT_EQ(model.Word(kPwMaxVecNo), 5);

    heard = {};
    const ModeEffect effect = model.RunRules();
    EXPECT_EQ(model.Word(kPwMaxVecNo), 2);
    EXPECT_EQ(heard.words, std::vector<std::size_t>{kPwMaxVecNo});
    ASSERT_EQ(effect.messages.size(), 1u);
    EXPECT_EQ(effect.messages[0].text, kMsgMaxColTooHigh);
}

TEST_F(ModelFixture, OnlyParaKeepsParameterSetOne) {
    model.SetParameterSet(1);
    ASSERT_TRUE(model.SetWord(kPwTrigger, kTrigPara));
    EXPECT_EQ(model.ParameterSet(), 1);
    ASSERT_TRUE(model.SetWord(kPwTrigger, kTrigExt1));
    EXPECT_EQ(model.ParameterSet(), 0);
}

TEST_F(ModelFixture, AListenerThatStoppedHearsNothing) {
    int calls = 0;
    const int handle = model.Listen({[&](std::size_t) { ++calls; }, {}, {}, {}});
    ASSERT_TRUE(model.SetWord(kPwAverage, 4));
    model.StopListening(handle);
    ASSERT_TRUE(model.SetWord(kPwAverage, 5));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(heard.words, (std::vector<std::size_t>{kPwAverage, kPwAverage}));
}

}  // namespace
