#pragma once
// The three top-level panels besides MAINP: the two big displays and the access panel.

class QLCDNumber;
class QLineEdit;
class QLabel;

struct BigDisplayUi {
    QLCDNumber* display = nullptr;  // COL on COLBIGP, GROUP on GRPBIGP
    QLabel* sensorId = nullptr;     // identification display
};

struct PasswordPanelUi {
    QLineEdit* password = nullptr;  // masked, at most 20 characters
};
