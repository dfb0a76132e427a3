#pragma once
// DATAP: live values, status, output and trigger LEDs, and its tab control with four graph
// pages. Strip charts come with their traces made (graph(0..2) = RED, GREEN, BLUE on the
// RGB charts, graph(0) on each INT chart), x axis 0..100 (101 points per screen).

#include <array>

class Led;
class QCPGraph;
class QCustomPlot;
class QFrame;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

enum DataTabPage : int {
    kDataPageRgb = 0,
    kDataPageInt = 1,
    kDataPage2d = 2,
    kDataPage3d = 3,
    kDataPageCount = 4,
};

struct DataPanelUi {
    QLineEdit* status = nullptr;     // firmware text, "TRY TO CONNECT!", "TIMEOUT!"
    QSpinBox* comPort = nullptr;     // COM port display (RS-232 mode)
    QLineEdit* ipAddress = nullptr;  // IP address display (TCP mode)
    QSpinBox* red = nullptr;
    QSpinBox* green = nullptr;
    QSpinBox* blue = nullptr;
    QSpinBox* x = nullptr;          // (caption X or s)
    QSpinBox* y = nullptr;          // (caption Y or i)
    QSpinBox* intensity = nullptr;  // (caption INT or M)
    QSpinBox* deltaC = nullptr;     // signed
    QSpinBox* col = nullptr;
    QSpinBox* group = nullptr;
    Led* ledTrig = nullptr;
    Led* out0 = nullptr;
    Led* out1 = nullptr;
    QFrame* colorIndicator = nullptr;  // live colour, shown in automatic row-colour mode
    QPushButton* showGraph = nullptr;

    QTabWidget* tab = nullptr;
    std::array<QWidget*, kDataPageCount> pages = {};  // indexed by DataTabPage

    // Page 0, RGB.
    QCustomPlot* rgbChart = nullptr;
    std::array<QSpinBox*, 3> rgbPageValues = {};  // RED, GREEN, BLUE
    // Words 14..19 of the data frame in word order: MIN RED, MIN GREEN, MIN BLUE, MAX RED,
    // MAX GREEN, MAX BLUE.
    std::array<QSpinBox*, 6> minMax = {};

    // Page 1, INT: charts of X, Y, INT (or s, i, M) over time.
    std::array<QCustomPlot*, 3> intCharts = {};
    std::array<QSpinBox*, 3> intPageValues = {};  // RED, GREEN, BLUE

    // Page 2, 2D: colour plane and intensity band graph.
    QCustomPlot* graph2dXy = nullptr;
    QCustomPlot* graph2dInt = nullptr;           // x = intensity, y 0..100
    std::array<QSpinBox*, 3> page2dValues = {};  // RED, GREEN, BLUE

    // Page 3, 3D: the three projections and an RGB strip chart.
    QCustomPlot* graph3dXy = nullptr;  // first / second coordinate
    QCustomPlot* graph3dXi = nullptr;  // first coordinate / intensity
    QCustomPlot* graph3dYi = nullptr;  // second coordinate / intensity
    QCustomPlot* rgbChart3d = nullptr;
};
