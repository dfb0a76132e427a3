#pragma once
// Page 5 of the main tab control: white calibration.

class QFrame;
class QProgressBar;
class QPushButton;
class QSpinBox;

struct CalibrationPageUi {
    QSpinBox* cfRed = nullptr;  // 0..4096, 1024
    QSpinBox* cfGreen = nullptr;
    QSpinBox* cfBlue = nullptr;
    QSpinBox* setValue = nullptr;
    QSpinBox* maxDelta = nullptr;
    // Raw values as numbers and bars.
    QSpinBox* rawRed = nullptr;
    QSpinBox* rawGreen = nullptr;
    QSpinBox* rawBlue = nullptr;
    QProgressBar* rawBarRed = nullptr;
    QProgressBar* rawBarGreen = nullptr;
    QProgressBar* rawBarBlue = nullptr;
    QSpinBox* rawDelta = nullptr;
    // Calibrated values.
    QProgressBar* barRed = nullptr;
    QProgressBar* barGreen = nullptr;
    QProgressBar* barBlue = nullptr;
    QPushButton* sendCF = nullptr;
    QPushButton* getCF = nullptr;
    QPushButton* calcCF = nullptr;
    QPushButton* selfCal = nullptr;
    QFrame* decoration = nullptr;  // right double click asks the password
};
