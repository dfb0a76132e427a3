#pragma once
// The scope page (page 7 of the main tab control) and the scope panel SCOPEP: cycle time, scan
// and break, the plot of the trace store, the display-signal ring, the cursor readout, zoom,
// and the printed report. Works on the panels of g_ui and the scope state of ScopeWire.h.

#include <cstdint>

#include "ScopeMath.h"
#include "ScopeWire.h"

class QPrinter;

// Binds every callback of the scope page and of SCOPEP (and the comment box's length limit).
void BindScopeCallbacks();

// Ends a running scan's wait at its next look at the scanning flag, without a break command
// (the main window is closing).
void StopScopeScan();

// The five settings as the scope page shows them.
DodidSettings ReadDodidSettings();

// Analog graph to X 0..128 and Y 0..10000 (s/i/M recorded) or 0..4100, then the cursor
// readout.
void SetScopeAxes();

// Cursor readout: the digital graph's cursors to the analog graph's x positions, delta X and
// delta Y with their decimal places.
void RefreshCursorReadout();

// Analog graph: traces 0..2 of the store for signal 0, the one trace 1..3 otherwise. Digital
// graph: the two digital arrays.
void PlotAnalogTraces(int signal);
void PlotDigitalTraces();
