#pragma once
// TEACHP1 (mean-value teach) and TEACHP2 (recorded-value teach).

class QComboBox;
class QCustomPlot;
class QPushButton;
class QSpinBox;
class QTableWidget;

inline constexpr int kMeanFrameRows = 100;

struct TeachPanel1Ui {
    QPushButton* capture = nullptr;     // `CBF_ButtonTP1Capture`
    QPushButton* undo = nullptr;        // `CBF_ButtonTP1Undo`
    QPushButton* resetTable = nullptr;  // `CBF_ButtonTP1ResetTable`
    QPushButton* teach = nullptr;       // `CBF_ButtonTP1Teach`
    QPushButton* close = nullptr;       // `CBF_ButtonCloseTeachPanel`
    // `CBF_GridTP1Values`: 100 rows x 6 columns RED, GREEN, BLUE and the three coordinates.
    QTableWidget* values = nullptr;
    QTableWidget* mean = nullptr;     // `CBF_GridTP1Mean`: 1 row x 6 columns
    QSpinBox* counter = nullptr;      // `CBF_DispTP1Counter`
    QSpinBox* maxDeltaXy = nullptr;   // `CBF_DispTP1MaxDeltaXY` (caption "d (X/Y)" ...)
    QSpinBox* maxDeltaInt = nullptr;  // `CBF_DispTP1MaxDeltaInt` (caption "d INT" ...)
    // Tolerance rings: 0 VALUE, 1 max distance, 2 VALUE + max distance, 3 keep the row's.
    QComboBox* ctoWith = nullptr;  // `CBF_EditTP1TeachCtoWith`
    QComboBox* itoWith = nullptr;  // `CBF_EditTP1TeachItoWith`
    QSpinBox* valueCto = nullptr;  // `CBF_EditTP1ValueCto`
    QSpinBox* valueIto = nullptr;  // `CBF_EditTP1ValueIto`
    QSpinBox* red = nullptr;       // live values
    QSpinBox* green = nullptr;
    QSpinBox* blue = nullptr;
};

struct TeachPanel2Ui {
    QPushButton* start = nullptr;      // `CBF_ButtonTP2Start`
    QPushButton* reset = nullptr;      // `CBF_ButtonTP2Reset`
    QPushButton* teach = nullptr;      // `CBF_ButtonTP2Teach`
    QPushButton* close = nullptr;      // `CBF_ButtonCloseTeachPanel`
    QCustomPlot* graphXy = nullptr;    // `CBF_GraphXYTP2`
    QCustomPlot* graphXInt = nullptr;  // `CBF_GraphXIntTP2`
    QCustomPlot* graphYInt = nullptr;  // `CBF_GraphYIntTP2`
    QSpinBox* counter = nullptr;       // `CBF_DispTP2Counter` (up to 60000)
    QSpinBox* c1 = nullptr;            // first coordinate (caption X or s)
    QSpinBox* c2 = nullptr;            // second coordinate (caption Y or i)
    QSpinBox* ci = nullptr;            // intensity (caption INT or M)
};
