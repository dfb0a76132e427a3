#pragma once
// Page 7 of the main tab control: scope settings, scan commands, print and comment.

class QComboBox;
class QDoubleSpinBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

struct ScopePageUi {
    QPushButton* getCycleTime = nullptr;  // `CBF_ButtonGetCycleTime`
    QDoubleSpinBox* cycleTime = nullptr;  // ms
    QDoubleSpinBox* scanFreq = nullptr;   // `CBF_DispScanFreq` Hz
    QComboBox* triggerMode = nullptr;     // `CBF_EditTriggerMode` 0..4
    QComboBox* recSignal = nullptr;       // `CBF_EditScopeRecSignal` 0 RGB, 1 coordinates
    QSpinBox* preTrig = nullptr;          // `CBF_EditPreTrigVal` 0..128
    QSpinBox* triggerLevel = nullptr;     // `CBF_EditTriggerLevel`
    QSpinBox* scanRate = nullptr;         // `CBF_EditScanRate`
    QPushButton* scan = nullptr;          // `CBF_ButtonScan`
    QPushButton* breakScan = nullptr;     // `CBF_ButtonBreakScan`
    QPushButton* print = nullptr;         // `CBF_ButtonPrintScopeGraph`
    QPlainTextEdit* comment = nullptr;    // `CBF_EditScopeComment`
};
