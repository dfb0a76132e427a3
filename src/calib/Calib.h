#pragma once
// The calibration pages: white calibration, offset compensation behind the access panel, and
// the hardware initial file written from the connection page. Works on the panels of g_ui.

// Binds the callbacks of the white calibration page, the offset page and the access panel.
void BindCalibCallbacks();

// Reads the parameter set from RAM, the factors and offsets and the hardware information,
// asks where to save, and writes the hardware initial file; the outcome goes to the
// connection log. Nothing is written when a read fails.
void GenerateHardwareFile();
