#pragma once
// Page 8 of the main tab control: offset compensation (service use, behind the password).

class QPushButton;
class QSpinBox;

struct OffsetPageUi {
    QSpinBox* editRed = nullptr;    // `CBF_EditRedOffset`
    QSpinBox* editGreen = nullptr;  // `CBF_EditGreenOffset`
    QSpinBox* editBlue = nullptr;   // `CBF_EditBlueOffset`
    QSpinBox* dispRed = nullptr;    // `CBF_DispRedOffset`
    QSpinBox* dispGreen = nullptr;  // `CBF_DispGreenOffset`
    QSpinBox* dispBlue = nullptr;   // `CBF_DispBlueOffset`
    QPushButton* send = nullptr;    // `CBF_ButtonSendOffset`
    QPushButton* get = nullptr;     // `CBF_ButtonGetOffset`
    QPushButton* calc = nullptr;    // `CBF_ButtonCalcOffset`
    QPushButton* close = nullptr;   // `CBF_ButtonCloseOffsetCompensation`
};
