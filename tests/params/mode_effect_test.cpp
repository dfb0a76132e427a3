// The mode rules on plain blocks: forced values, dimmed controls, displays and messages.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ModeEffect.h"

namespace {

using Page = ModeEffect::Page;

// One table row: prepare edits a fresh factory block, parameterSet is the selected set handed to
// ApplyModeRulesToBlock, and check then reads both the edited block and the returned ModeEffect.
struct RuleCase {
    const char* name;
    // Only the fields a case is about are set here; every other field keeps the factory value from
    // Base.
    std::function<void(ParameterBlock&)> prepare;
    int parameterSet;
    std::function<void(const ParameterBlock&, const ModeEffect&)> check;
};

// The factory block: BEST HIT, X Y INT 2D, CONT, no external teach, DIRECT LO, one row.
ParameterBlock Base() {
    // Returned by value, so each call gives its own block and an edit made by one case cannot
    // reach the next.
    return DefaultParameterBlock();
}

// Each case asserts both sides of a rule: what is forced in the block and what the ModeEffect
// reports for dimming, displays, messages and the parameter set.
const RuleCase kCases[] = {
    {"LED OFF with DYN1 forces STAT, power 0 and external teach off",
     [](ParameterBlock& b) {
         // LED OFF is combined with DYN1, DYN power mode and power 700 so that the rule has three
         // non-default values to undo.
         b.general[kPwLedMode] = kLedOff;
         b.general[kPwExteach] = kExtDyn1;
         b.general[kPwPowerMode] = kPowerDyn;
         b.general[kPwPower] = 700;
     },
     0,
     [](const ParameterBlock& b, const ModeEffect& e) {
         EXPECT_EQ(b.general[kPwExteach], kExtOff);
         EXPECT_EQ(b.general[kPwPowerMode], kPowerStat);
         // The 700 from prepare must come back as 0, not as the factory slider value.
         EXPECT_EQ(b.general[kPwPower], 0);
         EXPECT_TRUE(e.powerModeDimmed && e.powerDimmed && e.dynWinDimmed);
         // Exteach ends OFF and the trigger stays CONT, so the trigger LED stays hidden; the STAT1
         // case below leaves exteach on and shows it.
         EXPECT_FALSE(e.triggerLedShown);
     }},
    {"STAT1 keeps the slider and dims the window",
     [](ParameterBlock& b) {
         b.general[kPwExteach] = kExtStat1;
         b.general[kPwPowerMode] = kPowerDyn;
     },
     0,
     [](const ParameterBlock& b, const ModeEffect& e) {
         EXPECT_EQ(b.general[kPwPowerMode], kPowerStat);
         // Power is not set in prepare, so STAT1 must leave the factory slider value of 500 as it
         // is.
         EXPECT_EQ(b.general[kPwPower], 500);
         EXPECT_TRUE(e.powerModeDimmed);
         EXPECT_FALSE(e.powerDimmed);
         EXPECT_TRUE(e.dynWinDimmed);
         EXPECT_TRUE(e.triggerLedShown);
     }},
    {"DYN1 dims the slider and keeps the window",
     [](ParameterBlock& b) { b.general[kPwExteach] = kExtDyn1; }, 0,
     [](const ParameterBlock& b, const ModeEffect& e) {
         EXPECT_EQ(b.general[kPwPowerMode], kPowerStat);
         EXPECT_TRUE(e.powerModeDimmed && e.powerDimmed);
         EXPECT_FALSE(e.dynWinDimmed);
     }},
    {"DYN power mode without external teach dims the slider only",
     [](ParameterBlock& b) { b.general[kPwPowerMode] = kPowerDyn; }, 0,
     [](const ParameterBlock& b, const ModeEffect& e) {
         // With exteach still OFF, DYN power mode is not forced back to STAT.
         EXPECT_EQ(b.general[kPwPowerMode], kPowerDyn);
         EXPECT_FALSE(e.powerModeDimmed);
         EXPECT_TRUE(e.powerDimmed);
         EXPECT_FALSE(e.dynWinDimmed);
     }},
    {"external teach on turns an EXT trigger into CONT",
     [](ParameterBlock& b) {
         b.general[kPwExteach] = kExtOn;
         b.general[kPwTrigger] = kTrigExt2;
     },
     0,
     [](const ParameterBlock& b, const ModeEffect& e) {
         // ON keeps only non-EXT triggers, so EXT2 becomes CONT while exteach itself stays ON and
         // editable.
         EXPECT_EQ(b.general[kPwTrigger], kTrigCont);
         EXPECT_EQ(b.general[kPwExteach], kExtOn);
         EXPECT_FALSE(e.exteachDimmed);
     }},
    {"an EXT trigger turns external teach off and set 1 back to 0",
     [](ParameterBlock& b) { b.general[kPwTrigger] = kTrigExt1; }, 1,
     [](const ParameterBlock& b, const ModeEffect& e) {
         EXPECT_EQ(b.general[kPwExteach], kExtOff);
         EXPECT_TRUE(e.exteachDimmed);
         // The chosen set is reported in the effect, not stored in the block.
         EXPECT_EQ(e.parameterSet, 0);
         EXPECT_TRUE(e.parameterSetDimmed);
         EXPECT_TRUE(e.triggerLedShown);
     }},
    {"PARA keeps set 1", [](ParameterBlock& b) { b.general[kPwTrigger] = kTrigPara; }, 1,
     [](const ParameterBlock&, const ModeEffect& e) {
         EXPECT_EQ(e.parameterSet, 1);
         EXPECT_FALSE(e.parameterSetDimmed);
     }},
    {"MAX VEC NO 3 is too many for DIRECT outputs without groups",
     [](ParameterBlock& b) { b.general[kPwMaxVecNo] = 3; }, 0,
     [](const ParameterBlock& b, const ModeEffect& e) {
         // With DIRECT outputs and no colour groups the limit is 2, so 3 is cut to 2 and one
         // message goes to the parameters page.
         EXPECT_EQ(b.general[kPwMaxVecNo], 2);
         ASSERT_EQ(e.messages.size(), 1u);
         EXPECT_EQ(e.messages[0].page, Page::kParameters);
         EXPECT_EQ(e.messages[0].text, kMsgMaxColTooHigh);
         EXPECT_FALSE(e.groupCellsMarked);
     }},
    {"MAX VEC NO 3 is allowed for BINARY outputs",
     [](ParameterBlock& b) {
         // BINARY raises the limit to 3, so the same value passes without a message.
         b.general[kPwMaxVecNo] = 3;
         b.general[kPwDigOutmode] = kOutBinary;
     },
     0,
     [](const ParameterBlock& b, const ModeEffect& e) {
         EXPECT_EQ(b.general[kPwMaxVecNo], 3);
         EXPECT_TRUE(e.messages.empty());
     }},
    {"with groups and DIRECT outputs, group 2 is reset once",
     [](ParameterBlock& b) {
         // Groups on allow 40 vectors; rows 2 and 9 hold groups 2 and 5, both above the two groups
         // (0 and 1) that DIRECT outputs allow.
         b.general[kPwColorGroup] = 1;
         b.general[kPwMaxVecNo] = 40;
         b.row(1, kRwGroup) = 1;
         b.row(2, kRwGroup) = 2;
         b.row(9, kRwGroup) = 5;
     },
     0,
     [](const ParameterBlock& b, const ModeEffect& e) {
         EXPECT_EQ(b.row(1, kRwGroup), 1);
         // Both bad cells are reset to 0 and flagged in groupReset, yet only one message is raised
         // for the two of them.
         EXPECT_EQ(b.row(2, kRwGroup), 0);
         EXPECT_EQ(b.row(9, kRwGroup), 0);
         EXPECT_EQ(b.general[kPwMaxVecNo], 40);
         EXPECT_TRUE(e.groupCellsMarked);
         EXPECT_FALSE(e.groupReset[1]);
         EXPECT_TRUE(e.groupReset[2] && e.groupReset[9]);
         ASSERT_EQ(e.messages.size(), 1u);
         EXPECT_EQ(e.messages[0].page, Page::kGroupHold);
         EXPECT_EQ(e.messages[0].text, kMsgGroupTooHigh);
         EXPECT_TRUE(e.groupDisplayShown);
         // Groups stay enabled here, so the group panel is not closed.
         EXPECT_FALSE(e.closeGroupPanel);
     }},
    {"COL2 forces two rows, BINARY and no groups, with no message",
     [](ParameterBlock& b) {
         // Three settings COL2 does not allow are set first: 5 vectors, DIRECT LO outputs and
         // groups on.
         b.general[kPwEvalMode] = kEvalCol2;
         b.general[kPwMaxVecNo] = 5;
         b.general[kPwColorGroup] = 1;
     },
     0,
     [](const ParameterBlock& b, const ModeEffect& e) {
         // COL2 forces 2 vectors, BINARY and groups off silently; the MAXCOL and group messages
         // seen elsewhere must not appear.
         EXPECT_EQ(b.general[kPwMaxVecNo], 2);
         EXPECT_EQ(b.general[kPwDigOutmode], kOutBinary);
         EXPECT_EQ(b.general[kPwColorGroup], 0);
         EXPECT_TRUE(e.messages.empty());
         EXPECT_FALSE(e.hitDisplaysShown);
         EXPECT_TRUE(e.colorGroupDimmed && e.groupTableDimmed && e.maxVecNoDimmed);
         // COL2 leaves intensity limit, calculation mode and trigger editable, unlike the
         // threshold mode below.
         EXPECT_FALSE(e.intlimDimmed || e.calcModeDimmed || e.triggerDimmed);
         EXPECT_TRUE(e.closeGroupPanel);
         EXPECT_FALSE(e.closeColourPanel);
     }},
    {"a threshold mode forces INTLIM 0 and CONT",
     [](ParameterBlock& b) {
         // Intensity limit 100, PARA trigger, si 3D and set 1 all go in, so the result shows which
         // are forced and which are only dimmed.
         b.general[kPwEvalMode] = kEvalThdRedBlue;
         b.general[kPwIntlim] = 100;
         b.general[kPwTrigger] = kTrigPara;
         b.general[kPwCalcMode] = kCalcSi3d;
     },
     1,
     [](const ParameterBlock& b, const ModeEffect& e) {
         EXPECT_EQ(b.general[kPwIntlim], 0);
         EXPECT_EQ(b.general[kPwTrigger], kTrigCont);
         // The calculation mode keeps its value and is only dimmed, while intensity limit and
         // trigger are overwritten.
         EXPECT_EQ(b.general[kPwCalcMode], kCalcSi3d);
         // The forced CONT trigger also drops set 1 back to 0.
         EXPECT_EQ(e.parameterSet, 0);
         EXPECT_TRUE(e.intlimDimmed && e.calcModeDimmed && e.triggerDimmed);
         EXPECT_TRUE(e.closeColourPanel);
         // -1 means no teach column is hidden in threshold mode.
         EXPECT_EQ(e.hiddenTeachColumn, -1);
     }},
    {"MIN DIST in 2D hides the colour tolerance column",
     [](ParameterBlock& b) { b.general[kPwEvalMode] = kEvalMinDist; }, 0,
     [](const ParameterBlock&, const ModeEffect& e) { EXPECT_EQ(e.hiddenTeachColumn, 2); }},
    {"MIN DIST in 3D hides TOL",
     [](ParameterBlock& b) {
         b.general[kPwEvalMode] = kEvalMinDist;
         b.general[kPwCalcMode] = kCalcXy3d;
     },
     0, [](const ParameterBlock&, const ModeEffect& e) { EXPECT_EQ(e.hiddenTeachColumn, 3); }},
};

// Cases run in one test; SCOPED_TRACE adds the case name to any failure raised inside this pass of
// the loop.
TEST(ModeEffect, RulesOnBlocks) {
    for (const RuleCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ParameterBlock block = Base();
        c.prepare(block);
        // The rules edit the block in place and return what the panels must show.
        const ModeEffect effect = ApplyModeRulesToBlock(block, c.parameterSet);
        c.check(block, effect);
    }
}

// The factory block is a combination the rules allow: nothing changes, nothing is said.
TEST(ModeEffect, AnAllowedBlockStaysAsItIs) {
    ParameterBlock block = Base();
    // A non-zero value in a reserved cell, so the equality check below also proves the rules leave
    // reserved cells untouched.
    block.row(3, kRwReserved) = 0xBEEF;
    const ParameterBlock before = block;
    const ModeEffect effect = ApplyModeRulesToBlock(block, 0);
    // The whole block compares equal, including rows, not only the general fields.
    EXPECT_EQ(block, before);
    EXPECT_TRUE(effect.messages.empty());
    EXPECT_TRUE(effect.hitDisplaysShown);
    EXPECT_FALSE(effect.triggerLedShown);
    // The factory trigger is CONT, so the set selector is dimmed even when nothing is forced.
    EXPECT_TRUE(effect.parameterSetDimmed);
}

}  // namespace
