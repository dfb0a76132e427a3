#pragma once
// Page 4 of the main tab control: the data recorder.

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

struct RecorderPageUi {
    QPushButton* selectFile = nullptr;
    QLineEdit* filePath = nullptr;
    QLineEdit* sensorId = nullptr;       // identification display
    QComboBox* mode = nullptr;           // 0..3
    QDoubleSpinBox* interval = nullptr;  // seconds
    QSpinBox* values = nullptr;
    QLabel* recordTimeHeading = nullptr;  // shown with the record-time displays
    QSpinBox* days = nullptr;             // (four displays)
    QSpinBox* hours = nullptr;
    QSpinBox* minutes = nullptr;
    QDoubleSpinBox* seconds = nullptr;
    QSpinBox* recordedValues = nullptr;
    QSpinBox* remaining = nullptr;
    QDoubleSpinBox* frameCounter = nullptr;  // modes 1 and 3
    QPushButton* start = nullptr;
    QPushButton* stop = nullptr;
    QPushButton* startTrig = nullptr;
    QPushButton* manual = nullptr;
};
