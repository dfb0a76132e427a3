#pragma once
// Helpers shared by the live display files.

#include <QWidget>

#include "Controls.h"

// Writes a display only when its value changes: an unchanged display costs no text
// formatting and no repaint.
inline void ShowValue(QWidget* display, int value) {
    if (display && GetCtrlValInt(display) != value) SetCtrlVal(display, value);
}
