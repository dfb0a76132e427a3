#pragma once
// Page 2 of the main tab control: the COLOR GROUP switch, the GROUP table and the HOLD table.

class QCheckBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

struct GroupHoldPageUi {
    QCheckBox* colorGroup = nullptr;     // 0 off, 1 on
    QTableWidget* groupTable = nullptr;  // 64 rows; col 0 GROUP, col 1 colour
    QPushButton* resetGroup = nullptr;
    // 65 rows; row 0 HOLD FAIL, row r+1 the hold of teach row r;
    // col 0 HOLD, col 1 colour.
    QTableWidget* holdTable = nullptr;
    QSpinBox* resetHoldValue = nullptr;
    QPushButton* resetHold = nullptr;
    QSpinBox* hold = nullptr;  // the resource's hold control (hidden)
};
