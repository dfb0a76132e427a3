#pragma once
// The parameter controls: moving the block to and from them, the mode rules that tie them
// together, and what the controls do. Works on the panels of g_ui.

#include <cstdint>

#include "ParameterBlock.h"

class QWidget;

// Copies what every parameter control and table cell shows (the window's parameter model,
// ParameterView.h) into g_parameterBlock. Reserved words stay.
void ControlsToParameterBlock();

// Writes g_parameterBlock into the controls: EXTERN TEACH first and the TRIGGER list rebuilt
// for it, then the general words, then per row group, hold and the five teach values. A
// ring value without an item leaves that ring as it was. The mode rules are not applied.
void ParameterBlockToControls();

// Sets the POWER slider and its numeric readout.
void SetPowerControl(std::uint16_t power);

// Re-applies the eight mode rules (power, evaluation mode with the coordinate captions,
// teach-table captions with the DATAP pages, trigger list, trigger with the trigger LED,
// colour-group display, limits and row colours, teach panel captions) in that order.
void ApplyModeRules();

// The trigger-list rule alone: the TRIGGER ring holds EXT1..PARA only while externTeach is
// OFF (a TRIGGER value of EXT1 or above becomes CONT otherwise).
void ApplyTriggerListRule(std::uint16_t externTeach);

// The mode update of the two teach panels and of the teach page's teach controls; takes
// EVALUATION MODE from its control and CALCULATION MODE from g_parameterBlock.
void ApplyTeachPanelCaptions();

// Rearranges the teach values of every row when the calculation mode changes between the
// two- and the three-dimensional modes; true when it changed anything.
bool ConvertTeachValues(ParameterBlock& block, std::uint16_t previousMode, std::uint16_t newMode);

// Graph work that parameter changes start but the live graphs own, set where the program is
// wired together (any may stay unset): taught regions after a calculation-mode change, taught
// regions and a full refresh after GET and file load, the chart ranges of the mode.
struct GraphActions {
    void (*plotTaughtRegions)() = nullptr;
    void (*refreshGraphs)() = nullptr;
    // The INT page's strip-chart ranges for the calculation mode (s i M or X Y INT).
    void (*applyCoordinateChartRanges)(bool siMode) = nullptr;
    // The marking of overlapping teach rows, after the mode rules changed what is evaluated.
    void (*showOverlaps)() = nullptr;
};
extern GraphActions g_graphActions;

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
