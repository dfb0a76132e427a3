#pragma once
// Page 1 of the main tab control: the general parameters of the parameter block (all but
// HOLD FAIL and COLOR GROUP, which are on the group/hold page).

class QComboBox;
class QSlider;
class QSpinBox;

struct ParameterPageUi {
    QSlider* power = nullptr;        // 0..1000
    QSpinBox* powerValue = nullptr;  // the slider's value, typed or shown
    QComboBox* powerMode = nullptr;  // STAT 0, DYN 1
    QComboBox* ledMode = nullptr;    // DC 0, AC 1, OFF 2, PULSE 3
    QComboBox* gain = nullptr;       // AMP1..AMP8
    QSpinBox* dynWinLo = nullptr;
    QSpinBox* dynWinHi = nullptr;
    QSpinBox* average = nullptr;
    QSpinBox* integral = nullptr;     // 0..250
    QSpinBox* maxVecNo = nullptr;     // 0..64
    QComboBox* digOutmode = nullptr;  // DIRECT LO 0, BINARY 1, DIRECT HI 2
    QSpinBox* intlim = nullptr;
    QComboBox* evalMode = nullptr;  // 0..6
    QComboBox* calcMode = nullptr;  // 0..3
    QComboBox* exteach = nullptr;   // OFF, ON, STAT1, DYN1
    QComboBox* trigger = nullptr;   // CONT, SELF, EXT1, EXT2, EXT3, TRANS, PARA
};
