#pragma once
// The run record: what every sensor loop tests. It holds no widget and no application setting,
// so any front end can share it; the link never touches it.

#include <cstdint>

struct RunState {
    // The GO loop, the recorder loops, the teach captures and the calibration's closing GO run
    // while it is 1; STOP, a close or a mode change set it to 0, and each loop sets it to 0
    // when a failure its own rules end on ends it.
    std::int16_t goRunning = 0;
    // Counts the operator's STOP presses: a run that does not hold goRunning (the white
    // measurement, which goes on past a damaged frame) watches this to see STOP.
    std::uint32_t stopPresses = 0;
};

extern RunState g_run;
