#pragma once
// Page 6 of the main tab control: table attributes (row colours and specifications) and the
// temperature display.

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

struct AttributesPageUi {
    QCheckBox* colorMode = nullptr;      // `CBF_EditSetColor`: 0 manually, 1 automatically
    QSpinBox* row = nullptr;             // `CBF_EditRow` 0..63
    QComboBox* color = nullptr;          // `CBF_EditColorNumericRow`: item data = 0xRRGGBB
    QPushButton* setRowColor = nullptr;  // `CBF_ButtonSetRowColor`
    QPushButton* save = nullptr;         // `CBF_ButtonSaveArray`
    QPushButton* load = nullptr;         // `CBF_ButtonGetArray`
    QPushButton* reset = nullptr;        // `CBF_ButtonTableAttrReset`
    // 64 rows; col 0 row specification (text, at most 99 characters), col 1 colour.
    QTableWidget* table = nullptr;
    QSpinBox* temperature = nullptr;  // `CBF_DispTemp`
};
