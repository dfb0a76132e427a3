#include "ModeEffect.h"

namespace {

// Power: which of POWER MODE, the slider and the DYNWIN pair the operator can set.
void PowerRule(std::uint16_t* g, ModeEffect& e) {
    const std::uint16_t ext = g[kPwExteach];
    if (g[kPwLedMode] == kLedOff) {
        e.powerModeDimmed = e.powerDimmed = e.dynWinDimmed = true;
        g[kPwPowerMode] = kPowerStat;
        g[kPwPower] = 0;
        if (ext == kExtDyn1) g[kPwExteach] = kExtOff;
        return;
    }
    if (ext == kExtStat1 || ext == kExtDyn1) {
        e.powerModeDimmed = true;
        g[kPwPowerMode] = kPowerStat;
        e.powerDimmed = ext == kExtDyn1;
    } else {
        e.powerModeDimmed = false;
        e.powerDimmed = false;
    }
    if (ext == kExtDyn1) {
        e.dynWinDimmed = false;
        return;
    }
    const bool dyn = g[kPwPowerMode] == kPowerDyn;
    e.powerDimmed = dyn;
    e.dynWinDimmed = !dyn;
}

// Limits: MAX VEC NO without colour groups, the group numbers with them.
void LimitRule(ParameterBlock& block, ModeEffect& e) {
    std::uint16_t* g = block.general;
    const bool binary = g[kPwDigOutmode] == kOutBinary;
    if (g[kPwColorGroup] == 0) {
        const std::uint16_t limit = binary ? 3 : 2;
        if (g[kPwMaxVecNo] > limit) {
            e.messages.push_back({ModeEffect::Page::kParameters, kMsgMaxColTooHigh});
            g[kPwMaxVecNo] = limit;
        }
        return;
    }
    const std::uint16_t limit = binary ? 2 : 1;
    bool reset = false;
    e.groupCellsMarked = true;
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        e.groupReset[r] = block.row(r, kRwGroup) > limit;
        if (!e.groupReset[r]) continue;
        block.row(r, kRwGroup) = 0;
        reset = true;
    }
    // One message, whatever the number of rows reset.
    if (reset) e.messages.push_back({ModeEffect::Page::kGroupHold, kMsgGroupTooHigh});
}

// Evaluation mode: what the hit, COL2 and threshold modes allow and force.
void EvaluationRule(ParameterBlock& block, ModeEffect& e) {
    std::uint16_t* g = block.general;
    const std::uint16_t eval = g[kPwEvalMode];
    if (eval == kEvalMinDist) e.hiddenTeachColumn = IsThreeDimensional(g[kPwCalcMode]) ? 3 : 2;
    const bool hitModes = eval <= kEvalMinDist;
    const bool thd = IsThresholdMode(eval);
    e.hitDisplaysShown = hitModes;
    if (!hitModes) {
        g[kPwColorGroup] = 0;
        g[kPwMaxVecNo] = 2;
        g[kPwDigOutmode] = kOutBinary;
    }
    if (thd) {
        e.closeColourPanel = true;
        g[kPwIntlim] = 0;
        g[kPwTrigger] = kTrigCont;
    }
    e.colorGroupDimmed = e.groupTableDimmed = e.maxVecNoDimmed = e.digOutmodeDimmed = !hitModes;
    e.intlimDimmed = e.calcModeDimmed = e.triggerDimmed = thd;
    if (!hitModes) LimitRule(block, e);
}

// Trigger list and trigger: EXT1..PARA only without external teach; any trigger but CONT and
// SELF turns external teach off; only PARA offers parameter set 1.
void TriggerRules(std::uint16_t* g, ModeEffect& e) {
    if (g[kPwExteach] != kExtOff && g[kPwTrigger] >= kTrigExt1) g[kPwTrigger] = kTrigCont;
    const std::uint16_t trigger = g[kPwTrigger];
    if (trigger == kTrigCont || trigger == kTrigSelf) {
        e.exteachDimmed = false;
    } else {
        g[kPwExteach] = kExtOff;
        e.exteachDimmed = true;
    }
    e.parameterSetDimmed = trigger != kTrigPara;
    if (trigger != kTrigPara) e.parameterSet = 0;
    e.triggerLedShown = g[kPwExteach] != kExtOff || trigger != kTrigCont;
}

}  // namespace

ModeEffect ApplyModeRulesToBlock(ParameterBlock& block, int parameterSet) {
    ModeEffect e;
    e.parameterSet = parameterSet;
    std::uint16_t* g = block.general;
    PowerRule(g, e);
    EvaluationRule(block, e);
    TriggerRules(g, e);
    e.groupDisplayShown = g[kPwColorGroup] != 0;
    e.closeGroupPanel = g[kPwColorGroup] == 0;
    LimitRule(block, e);
    return e;
}
