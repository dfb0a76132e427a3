#pragma once
// What the parameter controls do: SEND, GET, the selectors and the callbacks of the parameter
// and group/hold pages. Works on the panels of g_ui; with the block's way to and from the
// controls and the mode rules.

#include <cstdint>

#include "ModeRules.h"
#include "ParameterBlock.h"
#include "ParameterBlockControls.h"

class QWidget;

// Binds every control of the parameter set (parameter page, group/hold page, SEND, GET,
// memory-target and parameter-set selectors, sensor identification field).
void BindParameterCallbacks();

// SEND and GET to and from the selected memory target (RAM, EEPROM or FILE) and parameter
// set of the application state. Each clears its pending flag first; every outcome is reported.
void SendParameters();
void GetParameters();

// What a GET does once g_parameterBlock holds a set the sensor sent: the controls, the mode
// rules and the graphs show it, and it is what the unsent-work marker compares against.
void ShowSensorBlock();
