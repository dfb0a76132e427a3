#pragma once
// SCOPEP: the scope graphs, cursor readout, display-signal ring and the scan indicator.

class QComboBox;
class QCustomPlot;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

struct ScopePanelUi {
    QCustomPlot* graph = nullptr;         // x 0..128, y 0..4100
    QCustomPlot* digitalGraph = nullptr;  // the two digital signals, y 0..3
    QDoubleSpinBox* deltaX = nullptr;     // ms
    QSpinBox* deltaY = nullptr;           // digits
    QComboBox* signal = nullptr;          // 0 all, 1 red, 2 green, 3 blue
    QPushButton* zoom11 = nullptr;
    QPushButton* close = nullptr;
    QLabel* scanIndicator = nullptr;  // visible only while a scan runs
};
