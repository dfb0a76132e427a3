#pragma once
// The parameter block and the controls that show it, both ways.

#include <cstdint>

#include "ParameterBlock.h"

// Copies what every parameter control and table cell shows (the window's parameter model,
// ParameterView.h) into g_parameterBlock. Reserved words stay.
void ControlsToParameterBlock();

// Writes g_parameterBlock into the controls: EXTERN TEACH first and the TRIGGER list rebuilt
// for it, then the general words, then per row group, hold and the five teach values. A
// ring value without an item leaves that ring as it was. The mode rules are not applied.
void ParameterBlockToControls();

// Shows power in the window's parameter model, on the POWER slider and in its numeric readout.
void SetPowerControl(std::uint16_t power);
