#pragma once
// The STATISTICS window, opened from the teach page: the statistics of each teach row over a
// record file, its lines classified with the teach table as it is shown, sent or not. The
// per-row table (a row with an alarm marked), the clouds' ellipses over the taught circles in
// the colour plane, the X-bar and R charts of a chosen row and axis, and the run-rule points
// and alarm changes. The figures are those kolvex-cli stats prints for the same file and table,
// from the same core. While the window is open it follows GO: each run's frames, classified with
// the table shown when the run started, redrawn every two seconds.

#include <cstdint>

class QWidget;
struct DataFrame;

// Shows the window, building it on first use; it goes with the panels.
void OpenStatisticsWindow();

// The window, or nullptr before it was opened.
QWidget* StatisticsWindow();

// Binds the teach page's STATISTICS button.
void BindStatisticsCallbacks();

// One good frame of GO (index 0 opens a run): taken into the window's statistics while the
// window is shown; nothing otherwise.
void FollowGoFrame(const DataFrame& frame, std::uint64_t index);
