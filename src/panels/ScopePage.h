#pragma once
// Page 7 of the main tab control: scope settings, scan commands, print and comment.

class QComboBox;
class QDoubleSpinBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

struct ScopePageUi {
    QPushButton* getCycleTime = nullptr;
    QDoubleSpinBox* cycleTime = nullptr;  // ms
    QDoubleSpinBox* scanFreq = nullptr;   // Hz
    QComboBox* triggerMode = nullptr;     // 0..4
    QComboBox* recSignal = nullptr;       // 0 RGB, 1 coordinates
    QSpinBox* preTrig = nullptr;          // 0..128
    QSpinBox* triggerLevel = nullptr;
    QSpinBox* scanRate = nullptr;
    QPushButton* scan = nullptr;
    QPushButton* breakScan = nullptr;
    QPushButton* print = nullptr;
    QPlainTextEdit* comment = nullptr;
};
