#pragma once
// Page 5 of the main tab control: white calibration.

class QFrame;
class QProgressBar;
class QPushButton;
class QSpinBox;

struct CalibrationPageUi {
    QSpinBox* cfRed = nullptr;     // `CBF_EditCFR` 0..4096, 1024
    QSpinBox* cfGreen = nullptr;   // `CBF_EditCFG`
    QSpinBox* cfBlue = nullptr;    // `CBF_EditCFB`
    QSpinBox* setValue = nullptr;  // `CBF_EditSetValue`
    QSpinBox* maxDelta = nullptr;  // `CBF_EditMaxDelta`
    // `CBF_DispBarsRAW`: raw values as numbers and bars.
    QSpinBox* rawRed = nullptr;
    QSpinBox* rawGreen = nullptr;
    QSpinBox* rawBlue = nullptr;
    QProgressBar* rawBarRed = nullptr;
    QProgressBar* rawBarGreen = nullptr;
    QProgressBar* rawBarBlue = nullptr;
    QSpinBox* rawDelta = nullptr;  // `CBF_DispRawDelta`
    // `CBF_DispBars`: calibrated values.
    QProgressBar* barRed = nullptr;
    QProgressBar* barGreen = nullptr;
    QProgressBar* barBlue = nullptr;
    QPushButton* sendCF = nullptr;   // `CBF_ButtonSendCF`
    QPushButton* getCF = nullptr;    // `CBF_ButtonGetCF`
    QPushButton* calcCF = nullptr;   // `CBF_ButtonCalcCF`
    QPushButton* selfCal = nullptr;  // `CBF_ButtonStartSelfCalibration`
    QFrame* decoration = nullptr;    // `CBF_DecoCalibrate1`: right double click asks the password
};
