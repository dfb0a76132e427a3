#pragma once
// Page 4 of the main tab control: the data recorder.

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

struct RecorderPageUi {
    QPushButton* selectFile = nullptr;    // `CBF_ButtonSelRecFile`
    QLineEdit* filePath = nullptr;        // `CBF_DispRecFile`
    QLineEdit* sensorId = nullptr;        // identification display
    QComboBox* mode = nullptr;            // `CBF_EditSelectDataRec` 0..3
    QDoubleSpinBox* interval = nullptr;   // `CBF_EditInterval` seconds
    QSpinBox* values = nullptr;           // `CBF_EditRecVal`
    QLabel* recordTimeHeading = nullptr;  // shown with the record-time displays
    QSpinBox* days = nullptr;             // `CBF_DispRecordTime` (four displays)
    QSpinBox* hours = nullptr;
    QSpinBox* minutes = nullptr;
    QDoubleSpinBox* seconds = nullptr;
    QSpinBox* recordedValues = nullptr;      // `CBF_DispRecordedValues`
    QSpinBox* remaining = nullptr;           // `CBF_DispRemaining`
    QDoubleSpinBox* frameCounter = nullptr;  // modes 1 and 3
    QPushButton* start = nullptr;            // `CBF_ButtonStartRecord`
    QPushButton* stop = nullptr;             // `CBF_ButtonStopRecord`
    QPushButton* startTrig = nullptr;        // `CBF_ButtonStartTrigRec`
    QPushButton* manual = nullptr;           // `CBF_ButtonManualRecord`
};
