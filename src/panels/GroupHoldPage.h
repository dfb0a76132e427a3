#pragma once
// Page 2 of the main tab control: the COLOR GROUP switch, the GROUP table and the HOLD table.

class QCheckBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

struct GroupHoldPageUi {
    QCheckBox* colorGroup = nullptr;     // `CBF_EditColorGroups`: 0 off, 1 on
    QTableWidget* groupTable = nullptr;  // `CBF_EditGridGroups`: 64 rows; col 0 GROUP, col 1 colour
    QPushButton* resetGroup = nullptr;   // `CBF_ButtonResetGroupTable`
    // `CBF_EditGridHold`: 65 rows; row 0 HOLD FAIL, row r+1 the hold of teach row r;
    // col 0 HOLD, col 1 colour.
    QTableWidget* holdTable = nullptr;
    QSpinBox* resetHoldValue = nullptr;  // `CBF_EditResetHold`
    QPushButton* resetHold = nullptr;    // `CBF_ButtonResetHoldTable`
    QSpinBox* hold = nullptr;            // `CBF_EditHold`: the resource's hold control (hidden)
};
