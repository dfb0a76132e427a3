#include "ParameterBlockControls.h"

#include <QComboBox>
#include <QTableWidget>
#include <array>

#include "Controls.h"
#include "ModeRules.h"
#include "Panels.h"
#include "ParameterTransfer.h"
#include "ParameterView.h"

namespace {

// A ring shows only values it has an item for; any other value leaves it as it was.
void SetWord(QWidget* control, std::uint16_t value) {
    if (auto* ring = qobject_cast<QComboBox*>(control)) {
        if (ring->findData(static_cast<int>(value)) < 0) return;
    }
    SetCtrlVal(control, static_cast<int>(value));
}

}  // namespace

void SetPowerControl(std::uint16_t power) {
    ShowPower(power);
}

void ControlsToParameterBlock() {
    TakeShownParameters(g_parameterBlock);
}

void ParameterBlockToControls() {
    const GroupHoldPageUi& g = g_ui.groupHold;
    const ParameterBlock& b = g_parameterBlock;
    SetWord(g_ui.param.exteach, b.general[kPwExteach]);
    ApplyTriggerListRule(b.general[kPwExteach]);
    const std::array<QWidget*, kGeneralWords> controls = GeneralWordControls();
    for (std::size_t w = 0; w < kGeneralWords; ++w) {
        if (w == kPwPower)
            SetPowerControl(b.general[w]);
        else if (w == kPwHoldFail)
            SetTableCellVal(g.holdTable, 0, 0, static_cast<int>(b.general[w]));
        else
            SetWord(controls[w], b.general[w]);
    }
    for (int n = 0; n < static_cast<int>(kTeachRows); ++n) {
        SetTableCellVal(g.groupTable, n, 0, static_cast<int>(b.row(n, kRwGroup)));
        SetTableCellVal(g.holdTable, n + 1, 0, static_cast<int>(b.row(n, kRwHold)));
        for (int c = 0; c < static_cast<int>(kTeachValuesPerRow); ++c) {
            SetTableCellVal(g_ui.teachTable, n, c, static_cast<int>(b.row(n, kRwValue0 + c)));
        }
    }
}
