#pragma once
// Page 1 of the main tab control: the general parameters of the parameter block (all but
// HOLD FAIL and COLOR GROUP, which are on the group/hold page).

class QComboBox;
class QSlider;
class QSpinBox;

struct ParameterPageUi {
    QSlider* power = nullptr;         // `CBF_SlidePower` 0..1000
    QSpinBox* powerValue = nullptr;   // `CBF_EditPowerValue`: the slider's value, typed or shown
    QComboBox* powerMode = nullptr;   // `CBF_EditPmode`: STAT 0, DYN 1
    QComboBox* ledMode = nullptr;     // `CBF_EditLedMode`: DC 0, AC 1, OFF 2, PULSE 3
    QComboBox* gain = nullptr;        // `CBF_EditGain`: AMP1..AMP8
    QSpinBox* dynWinLo = nullptr;     // `CBF_EditDynWinLoHi`
    QSpinBox* dynWinHi = nullptr;     // `CBF_EditDynWinLoHi`
    QSpinBox* average = nullptr;      // `CBF_EditAverage`
    QSpinBox* integral = nullptr;     // `CBF_EditIntegral` 0..250
    QSpinBox* maxVecNo = nullptr;     // `CBF_EditMaxVecNo` 0..64
    QComboBox* digOutmode = nullptr;  // `CBF_EditDigOutmode`: DIRECT LO 0, BINARY 1, DIRECT HI 2
    QSpinBox* intlim = nullptr;       // `CBF_EditIntlim`
    QComboBox* evalMode = nullptr;    // `CBF_EditEvalmode` 0..6
    QComboBox* calcMode = nullptr;    // `CBF_EditCalcmode` 0..3
    QComboBox* exteach = nullptr;     // `CBF_EditExteach`: OFF, ON, STAT1, DYN1
    QComboBox* trigger = nullptr;  // `CBF_EditTrigger`: CONT, SELF, EXT1, EXT2, EXT3, TRANS, PARA
};
