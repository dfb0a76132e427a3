#pragma once
// Page 6 of the main tab control: table attributes (row colours and specifications) and the
// temperature display.

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

struct AttributesPageUi {
    QCheckBox* colorMode = nullptr;  // 0 manually, 1 automatically
    QSpinBox* row = nullptr;         // 0..63
    QComboBox* color = nullptr;      // item data = 0xRRGGBB
    QPushButton* setRowColor = nullptr;
    QPushButton* save = nullptr;
    QPushButton* load = nullptr;
    QPushButton* reset = nullptr;
    // 64 rows; col 0 row specification (text, at most 99 characters), col 1 colour.
    QTableWidget* table = nullptr;
    QSpinBox* temperature = nullptr;
};
