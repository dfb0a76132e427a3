#pragma once
// TEACHP1 (mean-value teach) and TEACHP2 (recorded-value teach).

class QComboBox;
class QCustomPlot;
class QPushButton;
class QSpinBox;
class QTableWidget;

inline constexpr int kMeanFrameRows = 100;

struct TeachPanel1Ui {
    QPushButton* capture = nullptr;
    QPushButton* undo = nullptr;
    QPushButton* resetTable = nullptr;
    QPushButton* teach = nullptr;
    QPushButton* close = nullptr;
    // 100 rows x 6 columns RED, GREEN, BLUE and the three coordinates.
    QTableWidget* values = nullptr;
    QTableWidget* mean = nullptr;  // 1 row x 6 columns
    QSpinBox* counter = nullptr;
    QSpinBox* maxDeltaXy = nullptr;   // (caption "d (X/Y)" ...)
    QSpinBox* maxDeltaInt = nullptr;  // (caption "d INT" ...)
    // Tolerance rings: 0 VALUE, 1 max distance, 2 VALUE + max distance, 3 keep the row's.
    QComboBox* ctoWith = nullptr;
    QComboBox* itoWith = nullptr;
    QSpinBox* valueCto = nullptr;
    QSpinBox* valueIto = nullptr;
    QSpinBox* red = nullptr;  // live values
    QSpinBox* green = nullptr;
    QSpinBox* blue = nullptr;
};

struct TeachPanel2Ui {
    QPushButton* start = nullptr;
    QPushButton* reset = nullptr;
    QPushButton* teach = nullptr;
    QPushButton* close = nullptr;
    QCustomPlot* graphXy = nullptr;
    QCustomPlot* graphXInt = nullptr;
    QCustomPlot* graphYInt = nullptr;
    QSpinBox* counter = nullptr;  // (up to 60000)
    QSpinBox* c1 = nullptr;       // first coordinate (caption X or s)
    QSpinBox* c2 = nullptr;       // second coordinate (caption Y or i)
    QSpinBox* ci = nullptr;       // intensity (caption INT or M)
};
