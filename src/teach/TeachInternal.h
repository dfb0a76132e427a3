#pragma once
// Helpers shared by the teach page and the two teach panels.

#include <cstdint>

class QWidget;

// Integer value of a control; 0 when the control is not built.
int ControlValue(const QWidget* control);

// The automatic row colour: the four row cells and the row's entry of the row colour list.
void SetRowColourAutomatically(int row, std::uint32_t rgb);
