#pragma once
// Page 8 of the main tab control: offset compensation (service use, behind the password).

class QPushButton;
class QSpinBox;

struct OffsetPageUi {
    QSpinBox* editRed = nullptr;
    QSpinBox* editGreen = nullptr;
    QSpinBox* editBlue = nullptr;
    QSpinBox* dispRed = nullptr;
    QSpinBox* dispGreen = nullptr;
    QSpinBox* dispBlue = nullptr;
    QPushButton* send = nullptr;
    QPushButton* get = nullptr;
    QPushButton* calc = nullptr;
    QPushButton* close = nullptr;
};
