#pragma once
// GRAPHP: one graph per signal, the signal selector and the signal values.

#include <array>

class QComboBox;
class QCustomPlot;
class QPushButton;
class QSpinBox;

// Signals of the selector, in item order (the item data holds the same value).
enum GraphSignal : int {
    kSignalRed = 0,
    kSignalGreen = 1,
    kSignalBlue = 2,
    kSignalX = 3,
    kSignalY = 4,
    kSignalInt = 5,
    kSignalTemp = 6,
    kSignalCount = 7,
};

struct GraphPanelUi {
    QComboBox* signal = nullptr;
    // Indexed by GraphSignal; only the selected one is visible.
    std::array<QCustomPlot*, kSignalCount> graphs = {};
    QSpinBox* red = nullptr;
    QSpinBox* green = nullptr;
    QSpinBox* blue = nullptr;
    QSpinBox* x = nullptr;          // caption X or s
    QSpinBox* y = nullptr;          // caption Y or i
    QSpinBox* intensity = nullptr;  // caption INT or M
    QSpinBox* temperature = nullptr;
    QPushButton* close = nullptr;
};
