#pragma once
// The mode rules drawn on the controls: what the selected modes force, dim, show and caption on
// the parameter, group/hold, teach and data pages. Works on the panels of g_ui.

#include <cstdint>

#include "ParameterBlock.h"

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
