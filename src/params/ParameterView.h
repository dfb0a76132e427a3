#pragma once
// The window's parameter model and the controls as its views, bound both ways by the descriptor
// table's words. The model takes every control of the parameter set (the parameter page, COLOR
// GROUP, the teach, GROUP and HOLD tables) however its value was written: by the operator or by
// the program's quiet writes. A word the model takes reaches every control that shows it: after
// an operator's edit of one of them (the typed number beside the POWER slider) the others move
// as the operator's hand would move them, signals on; otherwise they are written quietly.
// Whatever needs a parameter word the window shows reads it here, never from a widget.

#include <array>
#include <cstddef>
#include <cstdint>

#include "ParameterModel.h"

class QWidget;

// The model bound to the current panels' controls (bound at the first call after the panels
// were built): what the controls show, word by word. Reserved row words are the model's own.
// Binding connects to the controls' change signals, which Qt calls in the order they were
// connected: whoever binds a callback to a parameter control calls this first, so the model has
// the operator's value before any callback reads it.
ParameterModel& ShownParameters();
inline std::uint16_t ShownWord(std::size_t word) {
    return ShownParameters().Word(word);
}

// The parameter words the controls show into block, general words and every row's group, hold
// and five teach values; reserved words of block stay.
void TakeShownParameters(ParameterBlock& block);

// The control of each general word, in word order; HOLD FAIL has none (it is the first cell of
// the HOLD table).
std::array<QWidget*, kGeneralWords> GeneralWordControls();

// Shows power in the model and in both of its controls, the slider and the number beside it.
void ShowPower(std::uint16_t power);
