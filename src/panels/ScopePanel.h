#pragma once
// SCOPEP: the scope graphs, cursor readout, display-signal ring and the scan indicator.

class QComboBox;
class QCustomPlot;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

struct ScopePanelUi {
    QCustomPlot* graph = nullptr;         // `CBF_GraphScope`: x 0..128, y 0..4100
    QCustomPlot* digitalGraph = nullptr;  // the two digital signals, y 0..3
    QDoubleSpinBox* deltaX = nullptr;     // `CBF_DispDeltaX` ms
    QSpinBox* deltaY = nullptr;           // `CBF_DispDeltaY` digits
    QComboBox* signal = nullptr;          // `CBF_EditScopeSignal`: 0 all, 1 red, 2 green, 3 blue
    QPushButton* zoom11 = nullptr;        // `CBF_ButtonZoom11`
    QPushButton* close = nullptr;         // `CBF_ButtonCloseSP`
    QLabel* scanIndicator = nullptr;      // visible only while a scan runs
};
