#pragma once
// The recorder page: choosing the record file, the four record modes (fixed count,
// continuous, manual, triggered) and the controls each mode shows. Works on the panels of
// g_ui; the file text is in RecorderFile.h, the recordings in RecorderSession.h.

// Binds every callback of the recorder page.
void BindRecorderCallbacks();

// What the recorder page does when it becomes the active page: the controls of the record
// mode, and for the fixed-count mode the record time.
void RecorderPageShown();

// Shows the controls the selected record mode uses and hides the others (the file selection
// and the file path always stay).
void ApplyRecordMode();

// Reads the interval (raised to the minimum, and written back, when below it) and the number
// of values, clears the recorded-values display, shows the remaining values and the time the
// fixed-count recording will take.
void UpdateRecordTime();
